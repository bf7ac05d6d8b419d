#pragma once
// A program run as a process of its own, the way a technician or a service manager runs it,
// for tests and benchmarks. Its standard output and error are captured here, or go to
// descriptors of the caller's. It gets SIGTERM when the thread that started it ends (also by a
// crash or a sanitizer's abort), so that no child outlives its test; the destructor kills and
// reaps one that still runs, by its own pid only.
#include "platform/UniqueFd.h"

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

struct ProcessResult {
    bool exited = false;     // ended by itself, with exitCode; false: ended by a signal, or killed
    bool timedOut = false;   // still running when the time ran out, so it was killed
    int exitCode = -1;
    std::string out;         // what it wrote, when captured
    std::string err;
};

// Where the child's standard output and error go: captured here, to this descriptor, or
// nowhere: closed, as `>&-` starts a program.
struct ChildOutput {
    static constexpr int Captured = -1;
    static constexpr int Closed = -2;
    int out = Captured;
    int err = Captured;
};

class ChildProcess {
public:
    // `environment` entries "NAME=value" are added to (or replace) this process's environment.
    explicit ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                          ChildOutput output = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // Not ended yet (looks without reaping, so that Finish still gets the exit status).
    bool Running() const;
    void Signal(int signal) const;

    // Reads the captured output until stdout holds `text`; false when the time ran out first or
    // the child closed its output.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds within);
    // The same for `text` appearing `times` times (e.g. that many rows).
    bool WaitForOutputCount(const std::string& text, std::size_t times, std::chrono::milliseconds within);
    const std::string& OutputSoFar() const { return out_; }

    // Waits for the end, taking the rest of the captured output; a child still running after
    // `within` is killed.
    ProcessResult Finish(std::chrono::milliseconds within);

private:
    // Moves what the child wrote into out_/err_, waiting up to `timeoutMs` for some; also wakes
    // when the child ends.
    void Pump(int timeoutMs);
    void Kill();

    pid_t pid_ = -1;
    UniqueFd ended_;   // a pidfd: readable once the child has ended
    UniqueFd outPipe_;
    UniqueFd errPipe_;
    std::string out_;
    std::string err_;
};

// Runs a program to its end, its output captured.
ProcessResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                      std::chrono::milliseconds within);
