#pragma once
// A reading run: in each slot of a fixed-period schedule, one measurement read of the module,
// or of each module of a bus in turn (a round), each reading handed to every sink, failed
// reads too, until the count is reached, a stop is asked for, every module failed too many
// reads in a row or an output gave out. A failed read never ends the run by itself, and one
// module's trouble stays its own: it costs the others at most its reply time-out.
// Runs on the calling thread; the stop wait is the only place it waits between reads.
#include "reader/MeterLine.h"
#include "reader/ReadingSink.h"
#include "reader/RunStatistics.h"
#include "reader/SlotSchedule.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

constexpr unsigned UnlimitedSlots = 0;
constexpr unsigned NoFailureLimit = 0;

struct RunLimits {
    unsigned slots = 1;                      // slots to read; UnlimitedSlots: until stopped
    std::chrono::milliseconds period{500};   // from one round's start to the next one's
    unsigned maxFailuresInARow = NoFailureLimit;   // the run ends once every module reached it
    SlotSchedule::Pace pace = SlotSchedule::Pace::FixedSlots;   // BackToBack: rounds known not to fit
};

enum class RunEnd {
    CountReached,
    Stopped,          // a stop signal
    TooManyFailures,  // every module failed maxFailuresInARow reads in a row
    OutputClosed,     // a sink's reader went away
    OutputFailed,     // a sink's output failed; RunOutcome::error says how
    Refused,          // a sink's destination refused the readings for good; RunOutcome::error says why
};

struct RunOutcome {
    RunEnd end = RunEnd::CountReached;
    std::string error;
};

class ReadingRun {
public:
    using Clock = SlotSchedule::Clock;
    // Waits until `until`; true as soon as a stop is asked for (also one that came earlier).
    using StopWait = std::function<bool(Clock::time_point until)>;
    // Takes one line (or a line and its hint) for stderr, without the newline.
    using Report = std::function<void(const std::string& text)>;

    // Everything passed must outlive the run. `modules`: the modules of a bus, read in this
    // order, each at its address and named in its readings; empty: the one module on the line,
    // asked at 0xF8, its readings naming none.
    ReadingRun(MeterLine& line, std::vector<BusModule> modules, std::vector<ReadingSink*> sinks, StopWait wait,
               Report report);

    RunOutcome Run(const RunLimits& limits);

    const RunStatistics& Statistics() const { return statistics_; }
    // "vevozi-read: " and the statistics' part, then each sink's part, joined by ", ". On a bus
    // a line for each module comes first: "vevozi-read: kitchen (address 3): 10 reads, ...";
    // one module of a bus is named on the run's line instead.
    std::string SummaryLine() const;

private:
    Reading ReadOnce(std::size_t module);
    // Reads every module once; true when the run ends.
    bool ReadRound(RunOutcome& outcome);
    void ReportRead(const Reading& reading);
    // Hands the reading to every sink; the end it makes the run take, if any.
    bool Deliver(const Reading& reading, RunOutcome& outcome);
    bool Begin(RunOutcome& outcome);

    MeterLine& line_;
    std::vector<BusModule> modules_;
    bool onBus_;
    std::vector<ReadingSink*> sinks_;
    StopWait wait_;
    Report report_;
    RunStatistics statistics_;
    bool portWasLost_ = false;   // an open failed since the port last opened
};

// A failed read as stderr tells it, one line:
//   "2024-05-01T10:34:56.789Z COM7 (/dev/ttyUSB6): Failed to read! no reply or reply too short"
// with the module after the port on a bus ("COM7 (/dev/ttyUSB6) kitchen (address 3): ...").
// `detail` (e.g. why the port did not open) follows after ": " when not empty.
std::string FailedReadLine(const Reading& reading, const PortName& port, const std::string& detail);
