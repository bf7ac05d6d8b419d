/*
 * Counts reads for each module and turns the counts into summary text. Record keeps the answered,
 * failed and failed-in-a-row counts, opens an outage at the first failure of a row and closes it
 * at the next answer or in Finish. RunStatistics routes each read to its module by index and sums
 * across modules; its SummaryPart shows one module's full line, outage included, or totals for
 * several.
 */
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

// ", 1196 answered, 4 failed (0.3 % loss)"
std::string AnswersPart(uint64_t answered, uint64_t failed)
{
    const uint64_t reads = answered + failed;
    // Zero reads gives 0.0 % instead of dividing by zero; 4 failed of 1200 gives 100 * 4 / 1200 =
    // 0.33, printed "0.3 %".
    const double loss = reads == 0 ? 0.0 : Percent * static_cast<double>(failed) / static_cast<double>(reads);
    char figures[32];
    std::snprintf(figures, sizeof figures, " failed (%.1f %% loss)", loss);
    return ", " + std::to_string(answered) + " answered, " + std::to_string(failed) + figures;
}
} // namespace

void ModuleStatistics::Record(bool answered, Clock::time_point start)
{
    if (answered) {
        // An outage is measured up to the start of the answered read, not its end.
        if (failedInARow_ > 0)
            EndOutage(start);
        ++answered_;
        failedInARow_ = 0;
        return;
    }
    // Only the first failure of a row sets the start, so five failures in a row make one outage.
    if (failedInARow_ == 0)
        outageStart_ = start;
    ++failed_;
    ++failedInARow_;
}

void ModuleStatistics::Finish(Clock::time_point end)
{
    if (failedInARow_ > 0)
        EndOutage(end);
}

void ModuleStatistics::EndOutage(Clock::time_point at)
{
    // Only the longest outage is kept: a 2.6 s outage followed by a 1 s one leaves 2.6 s.
    longestOutage_ = std::max(longestOutage_, at - outageStart_);
}

std::string ModuleStatistics::SummaryPart() const
{
    char outage[48];
    // duration<double> gives seconds with a fraction.
    std::snprintf(outage, sizeof outage, ", longest outage %.1f s", std::chrono::duration<double>(longestOutage_).count());
    return Counted(Reads(), "read", "reads") + AnswersPart(answered_, failed_) + outage;
}

void RunStatistics::Record(std::size_t module, bool answered, Clock::time_point start)
{
    // module must be below Modules(); operator[] does no bounds check.
    modules_[module].Record(answered, start);
}

void RunStatistics::Finish(Clock::time_point end)
{
    for (ModuleStatistics& m : modules_)
        m.Finish(end);
}

uint64_t RunStatistics::Reads() const
{
    return Answered() + Failed();
}

uint64_t RunStatistics::Answered() const
{
    uint64_t n = 0;
    for (const ModuleStatistics& m : modules_)
        n += m.Answered();
    return n;
}

uint64_t RunStatistics::Failed() const
{
    uint64_t n = 0;
    for (const ModuleStatistics& m : modules_)
        n += m.Failed();
    return n;
}

bool RunStatistics::EveryModuleFailedInARow(unsigned reads) const
{
    // One answer resets that module's row, so a single answering module keeps this false.
    return std::all_of(modules_.begin(), modules_.end(),
                       [reads](const ModuleStatistics& m) { return m.FailedInARow() >= reads; });
}

std::string RunStatistics::SummaryPart() const
{
    const std::string skipped = ", " + Counted(skipped_, "slot", "slots") + " skipped";
    // A single module shows its own line with the outage; several show totals, without the
    // outages.
    if (modules_.size() == 1)
        return modules_.front().SummaryPart() + skipped;
    return Counted(Reads(), "read", "reads") + " of " + std::to_string(modules_.size()) + " modules" +
           AnswersPart(Answered(), Failed()) + skipped;
}
