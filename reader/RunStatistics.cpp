#include "reader/RunStatistics.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr double Percent = 100.0;

// "1 read", "2 reads"
std::string Counted(uint64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}
} // namespace

void RunStatistics::Record(bool answered, Clock::time_point start)
{
    if (answered) {
        if (failedInARow_ > 0)
            EndOutage(start);
        ++answered_;
        failedInARow_ = 0;
        return;
    }
    if (failedInARow_ == 0)
        outageStart_ = start;
    ++failed_;
    ++failedInARow_;
}

void RunStatistics::Finish(Clock::time_point end)
{
    if (failedInARow_ > 0)
        EndOutage(end);
}

void RunStatistics::EndOutage(Clock::time_point at)
{
    longestOutage_ = std::max(longestOutage_, at - outageStart_);
}

std::string RunStatistics::SummaryPart() const
{
    const double loss = Reads() == 0 ? 0.0 : Percent * static_cast<double>(failed_) / static_cast<double>(Reads());
    const double outageSeconds = std::chrono::duration<double>(longestOutage_).count();
    char figures[64];
    std::snprintf(figures, sizeof figures, " failed (%.1f %% loss), longest outage %.1f s, ", loss, outageSeconds);
    return Counted(Reads(), "read", "reads") + ", " + std::to_string(answered_) + " answered, " +
           std::to_string(failed_) + figures + Counted(skipped_, "slot", "slots") + " skipped";
}
