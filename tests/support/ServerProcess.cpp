#include "tests/support/ServerProcess.h"

#include "tests/support/LoopbackHttp.h"
#include "tests/support/WaitUntil.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>

namespace {
// Both servers answer within a second of their start, also under a sanitizer on a busy machine;
// this only bounds one that never comes up.
constexpr std::chrono::milliseconds ReadyWithin{30000};
// They end within milliseconds of SIGTERM; a hung one is killed after this.
constexpr std::chrono::milliseconds StopWithin{10000};
} // namespace

bool ServerProcess::Start(const std::vector<std::string>& argv, const ReadyCheck& ready)
{
    if (Running())
        return true;
    const UniqueFd log(::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!log.Valid())
        return false;
    process_ = std::make_unique<ChildProcess>(argv, std::vector<std::string>{}, ChildOutput{log.Get(), log.Get()});
    bool answered = false;
    if (process_->Started())
        WaitUntil([&] {
            answered = HttpGet(ready.port, ready.path).status == ready.status;
            return answered || !process_->Running();
        }, ReadyWithin);
    if (!answered)
        Stop();
    return answered;
}

void ServerProcess::Stop()
{
    if (!process_)
        return;
    process_->Signal(SIGTERM);
    process_->Finish(StopWithin);
    process_.reset();
}

std::string ServerProcess::Log() const
{
    std::ifstream in(logPath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
