/*
 * Spawns a program with stdout and stderr on two pipes, merging extra environment entries over the
 * test's own, and collects its output. Pump is the only reader of the pipes: WaitForOutputCount
 * and Finish call it in 20 ms slices, appending to out_ and err_. Finish drains both pipes, then
 * reaps the child or kills it at the deadline, and clears pid_. The destructor kills and reaps any
 * child that Finish never reached.
 */
#include "tests/tools/ChildProcess.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;
constexpr int PumpSliceMs = 20;

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> merged(extra);
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // The name keeps its '=', so an extra "PATH=/x" replaces PATH but not PATHEXT.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& x : extra)
            replaced = replaced || x.compare(0, name.size(), name) == 0;
        if (!replaced)
            merged.push_back(entry);
    }
    return merged;
}

// The pointers are valid only while `strings` lives unchanged; posix_spawn needs them non-const
// and null-terminated.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}
} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
{
    int out[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0)
        return;
    outPipe_ = UniqueFd(out[0]);
    const UniqueFd outWrite(out[1]);  // the child's copy; ours must go for the end of output to show
    int err[2] = {-1, -1};
    if (::pipe2(err, O_CLOEXEC) != 0)
        return;
    errPipe_ = UniqueFd(err[0]);
    const UniqueFd errWrite(err[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies dup2 makes on descriptors 1 and 2 survive exec, while the O_CLOEXEC pipe ends
    // close there.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<std::string> args(argv);
    std::vector<std::string> env = MergedEnvironment(environment);
    std::vector<char*> argp = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    // This is posix_spawn, not posix_spawnp, so argv[0] must be a path. On failure, pid_ stays -1
    // and Started() is false.
    if (::posix_spawn(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void ChildProcess::Pump(int timeoutMs)
{
    pollfd fds[2] = {{outPipe_.Get(), POLLIN, 0}, {errPipe_.Get(), POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0)
        return;
    UniqueFd* pipes[2] = {&outPipe_, &errPipe_};
    std::string* texts[2] = {&out_, &err_};
    for (int i = 0; i < 2; ++i) {
        // POLLHUP counts too: once every writer is gone, read returns 0 and the pipe is reset,
        // marking its end of output.
        if (!(fds[i].revents & (POLLIN | POLLHUP)))
            continue;
        char chunk[4096];
        const ssize_t n = ::read(pipes[i]->Get(), chunk, sizeof chunk);
        if (n > 0)
            texts[i]->append(chunk, static_cast<std::size_t>(n));
        else
            pipes[i]->Reset();  // end of output
    }
}

bool ChildProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds within)
{
    return WaitForOutputCount(text, 1, within);
}

bool ChildProcess::WaitForOutputCount(const std::string& text, std::size_t times, std::chrono::milliseconds within)
{
    const auto occurrences = [&] {
        std::size_t n = 0;
        // Counts non-overlapping matches in stdout only, so "ab" occurs 3 times in "ababab".
        for (std::size_t at = out_.find(text); at != std::string::npos; at = out_.find(text, at + text.size()))
            ++n;
        return n;
    };
    const auto deadline = Clock::now() + within;
    while (occurrences() < times) {
        // With both pipes ended, no more output can come.
        if (Clock::now() >= deadline || (!outPipe_.Valid() && !errPipe_.Valid()))
            return false;
        Pump(PumpSliceMs);
    }
    return true;
}

void ChildProcess::Signal(int signal)
{
    if (pid_ > 0)
        ::kill(pid_, signal);
}

ProcessResult ChildProcess::Finish(std::chrono::milliseconds within)
{
    ProcessResult result;
    if (pid_ <= 0)
        return result;
    const auto deadline = Clock::now() + within;
    while ((outPipe_.Valid() || errPipe_.Valid()) && Clock::now() < deadline)
        Pump(PumpSliceMs);
    int status = 0;
    pid_t done = 0;
    // Polled every 20 ms against the same deadline, which the draining above may already have used
    // up.
    while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < deadline)
        ::usleep(PumpSliceMs * 1000);
    // If the child was not reaped in time (done is 0) or waitpid failed, it is killed and reaped.
    // exited stays false because done is not positive.
    if (done != pid_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    result.exited = done > 0 && WIFEXITED(status);
    result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
    result.out = out_;
    result.err = err_;
    return result;
}

ProcessResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                      std::chrono::milliseconds within)
{
    // A failed spawn gives the default result: not exited, exit code -1, and no output.
    ChildProcess child(argv, environment);
    return child.Finish(within);
}
