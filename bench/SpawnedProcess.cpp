/*
 * Starts a program with posix_spawn, optionally with given descriptors duplicated onto its stdout
 * and stderr, and keeps its pid in pid_, which is -1 when spawning failed or once the child is
 * reaped. Running only peeks at its state; Wait polls until the child ends or the time runs out,
 * and otherwise kills and reaps it, as the destructor does.
 */
#include "bench/SpawnedProcess.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {
constexpr std::chrono::milliseconds ReapPoll{50};

// An end by a signal gives NotExited, the same value as a timeout.
int ExitCodeOf(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : SpawnedProcess::NotExited;
}
} // namespace

SpawnedProcess::SpawnedProcess(const std::vector<std::string>& argv)
    : SpawnedProcess(argv, NoRedirect, NoRedirect)
{
}

SpawnedProcess::SpawnedProcess(const std::vector<std::string>& argv, int stdoutFd, int stderrFd)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd != NoRedirect)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    if (stderrFd != NoRedirect)
        posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
    pid_t pid = -1;
    // args[0] is taken as a path, without a PATH search; on failure pid_ stays -1 and Started
    // reports false.
    if (::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0)
        pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
}

bool SpawnedProcess::Running() const
{
    // Looks without reaping, so that Wait still gets the exit status.
    siginfo_t info{};
    // With WNOHANG, waitid returns 0 and leaves si_pid 0 while no end is pending, so a zero si_pid
    // means still running.
    return pid_ > 0 && ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

void SpawnedProcess::Signal(int signal) const
{
    if (pid_ > 0)
        ::kill(pid_, signal);
}

SpawnedProcess::~SpawnedProcess()
{
    Kill();
}

void SpawnedProcess::Kill()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // Cleared so that a later Kill or the destructor does nothing.
    pid_ = -1;
}

int SpawnedProcess::Wait(std::chrono::milliseconds within)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return ExitCodeOf(status);
        }
        // A waitpid error ends the polling; Kill then still signals and waits on the pid.
        if (done < 0)
            break;
        std::this_thread::sleep_for(ReapPoll);
    }
    Kill();
    return NotExited;
}
