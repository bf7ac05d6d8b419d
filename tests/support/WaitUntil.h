#pragma once
// A test waiting for what another thread or process makes happen: the condition is looked at
// again every millisecond until it holds, or the deadline has passed. The deadline only bounds a
// test that fails; make it generous, far beyond what the event takes on a loaded machine.
// (Widget tests wait with QTest::qWaitFor instead, which keeps the window's events going.)
#include <chrono>
#include <thread>

template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds within)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));   // the look's interval
    }
    return true;
}
