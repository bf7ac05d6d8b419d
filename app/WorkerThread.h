#pragma once
// The one worker thread of the main window. The window never waits for a running job (the
// job reaches back into the window and may be waiting for it); it only joins a job that has
// already handed its ending steps to the window, and the last one when it is destroyed.
#include <functional>
#include <thread>

class WorkerThread {
public:
    WorkerThread() = default;
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // False when the system cannot start a thread; nothing runs then.
    bool Start(std::function<void()> job);

private:
    void Join();
    std::thread thread_;
};
