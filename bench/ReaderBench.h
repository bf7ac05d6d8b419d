#pragma once
// What the reader's benchmarks share: a simulated bus as a process of its own, at the line speed;
// the rows' times; the reader's CPU time.
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDirectory.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// vevozi-sim playing the modules at `addresses` on one line, pacing its replies at `baud`.
class SimulatedBusProcess {
public:
    SimulatedBusProcess(const std::string& addresses, uint32_t baud)
        : sim_({VEVOZI_SIM_BINARY, "--link", link_, "--pace", "--baud", std::to_string(baud), "--address", addresses})
    {
        ready_ = sim_.WaitForOutput("Ctrl-C stops", StartWithin);
    }
    ~SimulatedBusProcess()
    {
        sim_.Signal(SIGTERM);
        (void)sim_.Finish(StopWithin);
    }
    SimulatedBusProcess(const SimulatedBusProcess&) = delete;
    SimulatedBusProcess& operator=(const SimulatedBusProcess&) = delete;

    bool Ready() const { return ready_; }
    const std::string& Link() const { return link_; }

private:
    static constexpr std::chrono::milliseconds StartWithin{10000};
    static constexpr std::chrono::milliseconds StopWithin{5000};

    TempDirectory dir_;
    const std::string link_ = dir_ / "COM1";
    ChildProcess sim_;
    bool ready_ = false;
};

// A row's time, "2024-05-01T10:34:56.789Z", in seconds since the epoch.
inline double IsoSeconds(const std::string& t)
{
    std::tm tm{};
    if (::strptime(t.c_str(), "%Y-%m-%dT%H:%M:%S", &tm) == nullptr)
        return 0;
    return static_cast<double>(::timegm(&tm)) + std::atoi(t.c_str() + 20) / 1000.0;
}

// The value below which `share` (0 to 1) of `v` lie; 0 for none.
inline double Percentile(std::vector<double> v, double share)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(share * static_cast<double>(v.size())))];
}

inline double Median(std::vector<double> v)
{
    return Percentile(std::move(v), 0.5);
}

// CPU time of process `pid` so far, in seconds (utime and stime from /proc/PID/stat: clock
// ticks, 10 ms).
inline double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::stoull(field);   // field 14 utime, 15 stime
    return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The same to the nanosecond: the time each of its threads has run (the first field of
// /proc/PID/task/TID/schedstat), added up over the threads running now.
inline double ProcessCpuSecondsExact(pid_t pid)
{
    double total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (schedstat >> ns)
            total += static_cast<double>(ns) / 1e9;
    }
    return total;
}
