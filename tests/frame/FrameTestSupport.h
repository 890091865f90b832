// Helpers shared by the frame tests that wait on other threads.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace pxtest {

// Polls the condition every millisecond until it holds (true) or ms milliseconds have passed
// (false). Threads under test get a generous default, so a slow or instrumented build does not
// fail where a fast one passes.
inline bool waitFor(const std::function<bool()>& condition, int ms = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace pxtest
