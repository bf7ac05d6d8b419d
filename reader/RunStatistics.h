#pragma once
// What a reading run met, for its summary: for each module its reads, answers, failures, the
// loss and the longest outage, and for the run the slots passed over. Pure: the caller passes
// each read's monotonic start time.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One module's reads.
class ModuleStatistics {
public:
    using Clock = std::chrono::steady_clock;

    // One read that started at `start`; `answered` false for a failed one.
    void Record(bool answered, Clock::time_point start);
    // The run ended at `end`: an outage still going on lasted until then.
    void Finish(Clock::time_point end);

    uint64_t Reads() const { return answered_ + failed_; }
    uint64_t Answered() const { return answered_; }
    uint64_t Failed() const { return failed_; }
    unsigned FailedInARow() const { return failedInARow_; }
    // From the start of the first failed read of a row to the start of the next answered read.
    Clock::duration LongestOutage() const { return longestOutage_; }

    // "1200 reads, 1196 answered, 4 failed (0.3 % loss), longest outage 2.6 s"
    std::string SummaryPart() const;

private:
    void EndOutage(Clock::time_point at);

    uint64_t answered_ = 0;
    uint64_t failed_ = 0;
    unsigned failedInARow_ = 0;
    Clock::time_point outageStart_{};
    Clock::duration longestOutage_{0};
};

// Every module's reads, and the slots the run passed over.
class RunStatistics {
public:
    using Clock = ModuleStatistics::Clock;

    explicit RunStatistics(std::size_t modules = 1) : modules_(modules) {}

    // A read of module `module` (0 .. Modules() - 1).
    void Record(std::size_t module, bool answered, Clock::time_point start);
    void Finish(Clock::time_point end);
    void SetSkippedSlots(uint64_t skipped) { skipped_ = skipped; }

    std::size_t Modules() const { return modules_.size(); }
    const ModuleStatistics& Module(std::size_t module) const { return modules_[module]; }
    // All modules' reads together.
    uint64_t Reads() const;
    uint64_t Answered() const;
    uint64_t Failed() const;
    // Whether every module failed at least `reads` reads in a row, up to now.
    bool EveryModuleFailedInARow(unsigned reads) const;
    uint64_t SkippedSlots() const { return skipped_; }

    // One module: "1200 reads, 1196 answered, 4 failed (0.3 % loss), longest outage 2.6 s,
    // 3 slots skipped"; several: "2400 reads of 2 modules, 2392 answered, 8 failed (0.3 % loss),
    // 3 slots skipped" (each module's outages are its own: ModuleStatistics::SummaryPart).
    std::string SummaryPart() const;

private:
    std::vector<ModuleStatistics> modules_;
    uint64_t skipped_ = 0;
};
