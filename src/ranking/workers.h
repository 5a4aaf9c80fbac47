// Running one piece of work on several threads.
#pragma once

#include <atomic>
#include <functional>

namespace tindel::detail {

// Runs work on `threads` threads at once (the calling thread is one of them) and returns when
// all have returned. stop, handed to work, turns true once any of them has thrown: work should
// then return soon. The first exception thrown is rethrown here.
void runWorkers(unsigned threads, const std::function<void(const std::atomic<bool>& stop)>& work);

}  // namespace tindel::detail
