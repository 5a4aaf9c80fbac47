// Long calls that Ctrl-C stops. The computation runs on a thread of its own while the calling
// thread, without the GIL, waits for it and every 20 ms takes the GIL to run Python's signal
// handlers (PyErr_CheckSignals). When one raises (SIGINT: KeyboardInterrupt), the computation is
// asked to stop (tindel::detail::Cancel), which it does at its next check, releasing what it
// built; its thread is joined and the handler's exception is raised. Work too small to need
// stopping runs on the calling thread alone, without a thread of its own.
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "structures/cancel.h"

namespace tindel::python {

// Pairs of symbols (m * n, summed over a call's pairs) below which a call runs on the calling
// thread: a few milliseconds at most, and a thread would cost more than the work.
constexpr double smallWork = 1 << 16;

// work(cancel)'s result, computed without the GIL; stopped by a signal whose handler raises, whose
// exception is then raised here. Needs the GIL.
template <typename Work>
auto interruptible(double cells, Work work) -> decltype(work(detail::Cancel{})) {
    using Result = decltype(work(detail::Cancel{}));
    if (cells <= smallWork) {
        const pybind11::gil_scoped_release unlocked;
        return work(detail::Cancel{});
    }
    std::atomic<bool> stop{false};
    std::optional<Result> result;
    std::exception_ptr failure;
    std::mutex lock;
    std::condition_variable finished;
    bool done = false, interrupted = false;
    {
        const pybind11::gil_scoped_release unlocked;
        std::thread worker([&] {
            try {
                result.emplace(work(detail::Cancel{&stop}));
            } catch (...) {
                failure = std::current_exception();
            }
            const std::lock_guard<std::mutex> hold(lock);
            done = true;
            finished.notify_one();
        });
        std::unique_lock<std::mutex> hold(lock);
        while (!finished.wait_for(hold, std::chrono::milliseconds(20), [&] { return done; })) {
            if (interrupted) continue;
            hold.unlock();
            {
                const pybind11::gil_scoped_acquire locked;
                // The handler's exception stays set for the raise below.
                interrupted = PyErr_CheckSignals() != 0;
            }
            if (interrupted) stop = true;
            hold.lock();
        }
        hold.unlock();
        worker.join();
    }
    if (interrupted) throw pybind11::error_already_set();
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
}

}  // namespace tindel::python
