/*
 * Runs each job on its own std::thread, first joining the previous one; the destructor joins the
 * last.
 */
#include "app/WorkerThread.h"

#include <system_error>

WorkerThread::~WorkerThread()
{
    Join();
}

void WorkerThread::Join()
{
    if (thread_.joinable())
        thread_.join();
}

bool WorkerThread::Start(std::function<void()> job)
{
    Join();
    try {
        thread_ = std::thread(std::move(job));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}
