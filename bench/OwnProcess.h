#pragma once
// This process's own use of the machine, for the benchmarks' figures.
#include <ctime>
#include <fstream>
#include <string>

// CPU time used so far, all threads, in seconds.
inline double CpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A memory figure the kernel keeps for this process ("VmRSS:", resident now; "VmHWM:", its
// high-water mark), in MB; 0 when it is not there.
inline double MemoryMb(const std::string& field)
{
    constexpr double KbPerMb = 1024;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, field.size(), field) == 0)
            return std::stod(line.substr(field.size())) / KbPerMb;
    }
    return 0;
}
