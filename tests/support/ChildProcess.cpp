/*
 * Starts a program with fork and execve, its stdout and stderr sent to pipes of ours, to a
 * caller's descriptor, or closed, and follows it through a pidfd where the kernel gives one. Pump
 * is the one place that reads: it moves pipe data into out_ and err_ and notices the child's end,
 * and both WaitForOutputCount and Finish loop on it until their deadline. The child is reaped only
 * by Finish or Kill, so Running looks without reaping and Finish can still get the exit status;
 * after either of them, pid_ is -1 and Kill and Signal do nothing.
 */
#include "tests/support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;
// The status a shell gives for a command it could not run; the child exits with it when its setup
// or execve fails, so a test sees it as exitCode.
constexpr int ExecFailed = 127;
// The longest single wait in Pump when there is no pidfd, so an ended child shows within about
// this many milliseconds.
constexpr int NoPidfdSliceMs = 10;

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> merged(extra);
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // The name keeps its '=', so "PATH=" matches only "PATH=..." and not "PATHEXT=...".
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& x : extra)
            replaced = replaced || x.compare(0, name.size(), name) == 0;
        if (!replaced)
            merged.push_back(entry);
    }
    return merged;
}

// The pointers point into `strings`, which must stay alive and unchanged until execve; the
// trailing nullptr ends the array as execve needs.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A pipe for one captured stream: our end to read, the child's end to write.
bool CapturePipe(UniqueFd& ours, UniqueFd& childs)
{
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    ours = UniqueFd(fds[0]);
    childs = UniqueFd(fds[1]);
    return true;
}

// In the child, after the fork: `target` becomes `fd`, or is closed.
bool Place(int fd, int target)
{
    // Closing a descriptor that is already closed counts as done.
    if (fd == ChildOutput::Closed)
        return ::close(target) == 0 || errno == EBADF;
    return ::dup2(fd, target) >= 0;
}

int Milliseconds(Clock::duration d)
{
    // Rounded up, so a remaining 0.4 ms waits 1 ms instead of 0, which would make poll return at
    // once and the loop spin until the deadline.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(d).count());
}
} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                           ChildOutput output)
{
    // The child's ends of the pipes; ours must close, or the end of its output never shows.
    UniqueFd outWrite;
    UniqueFd errWrite;
    if (output.out == ChildOutput::Captured && !CapturePipe(outPipe_, outWrite))
        return;
    if (output.err == ChildOutput::Captured && !CapturePipe(errPipe_, errWrite))
        return;
    // A captured stream uses the pipe's write end; otherwise the caller's descriptor, or Closed,
    // goes through to Place as it is.
    const int outFd = outWrite.Valid() ? outWrite.Get() : output.out;
    const int errFd = errWrite.Valid() ? errWrite.Get() : output.err;

    // Everything the child needs is made before the fork: after it, only calls that are safe
    // there, then exec.
    std::vector<std::string> args(argv);
    std::vector<std::string> env = MergedEnvironment(environment);
    std::vector<char*> argp = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // dup2 clears close-on-exec on the new stdout and stderr, so they survive exec while the
        // pipes' other descriptors close. If the parent had already ended before prctl took
        // effect, no signal would ever come, which getppid no longer returning `parent` shows, so
        // the child gives up.
        if (!Place(outFd, STDOUT_FILENO) || !Place(errFd, STDERR_FILENO) ||
            ::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent)
            ::_exit(ExecFailed);
        ::execve(argp[0], argp.data(), envp.data());
        ::_exit(ExecFailed);
    }
    if (pid < 0)
        return;
    pid_ = pid;
    // Invalid on a kernel without pidfd_open; Pump then falls back to short polls.
    ended_ = UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
}

ChildProcess::~ChildProcess()
{
    Kill();
}

void ChildProcess::Kill()
{
    // Nothing to do before a start, or after Finish or an earlier Kill.
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

bool ChildProcess::Running() const
{
    siginfo_t info{};
    // WNOWAIT leaves the child reapable; with WNOHANG, si_pid stays 0 while it has not ended.
    return pid_ > 0 && ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

void ChildProcess::Signal(int signal) const
{
    if (pid_ > 0)
        ::kill(pid_, signal);
}

void ChildProcess::Pump(int timeoutMs)
{
    // Without a pidfd (a kernel before 5.3) the child's end shows only by looking again.
    if (!ended_.Valid() && timeoutMs > NoPidfdSliceMs)
        timeoutMs = NoPidfdSliceMs;
    pollfd fds[3] = {{outPipe_.Get(), POLLIN, 0}, {errPipe_.Get(), POLLIN, 0}, {ended_.Get(), POLLIN, 0}};
    // On a time-out or an error nothing is read; callers check their deadline and call again.
    if (::poll(fds, 3, timeoutMs) <= 0)
        return;
    if (fds[2].revents & POLLIN)
        ended_.Reset();   // told once; Running() says it from now on
    UniqueFd* pipes[2] = {&outPipe_, &errPipe_};
    std::string* texts[2] = {&out_, &err_};
    for (int i = 0; i < 2; ++i) {
        // POLLHUP with no data left makes read return 0, which resets our end; that closed pipe is
        // how callers learn the output has ended.
        if (!(fds[i].revents & (POLLIN | POLLHUP)))
            continue;
        char chunk[4096];
        const ssize_t n = ::read(pipes[i]->Get(), chunk, sizeof chunk);
        if (n > 0)
            texts[i]->append(chunk, static_cast<std::size_t>(n));
        else
            pipes[i]->Reset();   // end of output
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
        // Counts without overlap: "aa" in "aaaa" counts 2.
        for (std::size_t at = out_.find(text); at != std::string::npos; at = out_.find(text, at + text.size()))
            ++n;
        return n;
    };
    const auto deadline = Clock::now() + within;
    while (occurrences() < times) {
        const auto left = deadline - Clock::now();
        // Gives up only once both pipes are closed, since no more output can arrive then.
        if (left <= Clock::duration::zero() || (!outPipe_.Valid() && !errPipe_.Valid()))
            return false;
        Pump(Milliseconds(left));
    }
    return true;
}

ProcessResult ChildProcess::Finish(std::chrono::milliseconds within)
{
    ProcessResult result;
    if (pid_ <= 0)
        return result;
    // The output's end and the child's end, each waited for on its descriptor.
    const auto deadline = Clock::now() + within;
    // Ends when both pipes have closed and the child has ended, or at the deadline.
    while (outPipe_.Valid() || errPipe_.Valid() || Running()) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            break;
        Pump(Milliseconds(left));
    }
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    // A child not yet ended here cannot be reaped, so it counts as timed out, and Kill takes it
    // down and reaps it.
    result.timedOut = done != pid_;
    if (result.timedOut)
        Kill();
    pid_ = -1;
    // A child ended by a signal gives exited false with exitCode -1.
    result.exited = !result.timedOut && WIFEXITED(status);
    result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
    result.out = out_;
    result.err = err_;
    return result;
}

ProcessResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                      std::chrono::milliseconds within)
{
    // Both streams are captured by default; a child that never started gives a default
    // ProcessResult, exited and timedOut both false.
    ChildProcess child(argv, environment);
    return child.Finish(within);
}
