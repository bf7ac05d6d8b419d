#pragma once
// What a publisher told its status sink, from its own thread, for a test to wait on.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class StatusLines {
public:
    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
        added_.notify_all();
    }
    // Waits until a line holds `text`; false when the time ran out first.
    bool WaitFor(const std::string& text, std::chrono::milliseconds within)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return added_.wait_for(lock, within, [&] {
            for (const std::string& line : lines_)
                if (line.find(text) != std::string::npos)
                    return true;
            return false;
        });
    }
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable added_;
    std::vector<std::string> lines_;
};
