#pragma once
// Where the readings of a run go: stdout in a format, and any other output (a broker ...).
// The run hands every slot's Reading, answered or failed, to each sink in turn, on the run's
// own thread, in slot order; a sink that needs another thread keeps it to itself.
#include "readings/Reading.h"

#include <string>

// What became of a reading (or a header) handed to a sink.
enum class SinkStatus {
    Taken,        // written, or queued for a later write
    OutputClosed, // the reader of the output went away (a closed pipe): end the run quietly
    OutputFailed, // the output failed (a full disk): end the run, telling why
    Stopped,      // a stop came while the output would not take the reading: end the run as stopped
    Refused,      // the destination takes no more for good (the MQTT id is in use, already told)
};

struct SinkResult {
    SinkStatus status = SinkStatus::Taken;
    std::string error;   // OutputFailed, Refused: what failed, in words, one line
};

class ReadingSink {
public:
    virtual ~ReadingSink() = default;

    // Before the first reading (a header, a connection); nothing by default.
    virtual SinkResult Begin() { return {}; }
    virtual SinkResult Take(const Reading& reading) = 0;
    // After the last reading, also when the run ends early: the moment to flush what is queued.
    virtual void End() {}
    // This sink's part of the run's summary line (e.g. "12 published, 0 dropped");
    // empty when it has nothing to add. Called after End.
    virtual std::string SummaryPart() const { return {}; }
};
