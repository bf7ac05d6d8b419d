#pragma once
// A tool run as its own process, the way a technician runs it, with its output captured.
// The destructor kills and reaps a child that is still running, by its own pid only.
#include "tools/sim/UniqueFd.h"

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

struct ProcessResult {
    bool exited = false;  // false: it had to be killed, or ended by a signal
    int exitCode = -1;
    std::string out;
    std::string err;
};

class ChildProcess {
public:
    // `environment` entries "NAME=value" are added to (or replace) the test's own environment.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    // Reads the child's output until stdout holds `text`; false when the time ran out first.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds within);
    // Reads the child's output until stdout holds `text` `times` times (e.g. that many rows).
    bool WaitForOutputCount(const std::string& text, std::size_t times, std::chrono::milliseconds within);
    const std::string& OutputSoFar() const { return out_; }
    void Signal(int signal);
    // Waits for the end; a child still running after `within` is killed.
    ProcessResult Finish(std::chrono::milliseconds within);

private:
    // Moves whatever the child wrote into out_/err_, waiting up to timeoutMs for some.
    void Pump(int timeoutMs);

    pid_t pid_ = -1;
    UniqueFd outPipe_;
    UniqueFd errPipe_;
    std::string out_;
    std::string err_;
};

// Runs a tool to its end.
ProcessResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                      std::chrono::milliseconds within);
