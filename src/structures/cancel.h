// A request to stop a long call, made from another thread (the Python module's, on Ctrl-C) and
// read by the call between pieces of its work. Passed in, never kept: no call reads any state
// but its arguments.
#pragma once

#include <atomic>
#include <exception>

namespace tindel::detail {

// No flag (the default) is a call that is never stopped.
struct Cancel {
    const std::atomic<bool>* flag = nullptr;
    bool requested() const { return flag != nullptr && flag->load(std::memory_order_relaxed); }
};

// Thrown where a stopped call leaves off; everything it built is released on the way out.
struct Cancelled : std::exception {
    const char* what() const noexcept override { return "the call was stopped"; }
};

inline void stopIfRequested(const Cancel& cancel) {
    if (cancel.requested()) throw Cancelled();
}

}  // namespace tindel::detail
