#pragma once
// A program started as a process of its own, with this process's environment. The destructor
// ends and reaps it if it still runs, by its own pid only.
#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

class SpawnedProcess {
public:
    static constexpr int NotExited = -1;

    explicit SpawnedProcess(const std::vector<std::string>& argv);
    // With its stdout and stderr on these descriptors (NoRedirect: this process's own).
    static constexpr int NoRedirect = -1;
    SpawnedProcess(const std::vector<std::string>& argv, int stdoutFd, int stderrFd);
    ~SpawnedProcess();
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // Still running (not yet ended, or ended but not yet waited for by Wait).
    bool Running() const;
    void Signal(int signal) const;
    // Waits for the end: its exit code, or NotExited when it was killed after `within` or ended
    // by a signal.
    int Wait(std::chrono::milliseconds within);

private:
    void Kill();
    pid_t pid_ = -1;
};
