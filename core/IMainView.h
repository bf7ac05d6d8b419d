#pragma once
// What a worker may do with the main window. Every call may come from the worker's own
// thread; the window hands it to its own thread in the order given and, where the user must
// answer, blocks the worker until the user has.
#include "core/InternalTexts.h"
#include "core/ParameterValues.h"
#include "core/Readouts.h"
#include "readings/Reading.h"

#include <string>

// How measuring ended.
enum class MeasuringEnd {
    Stopped,      // the flag was cleared
    OpenFailed,   // "Failed to open COM-Port!"
    GaveUp,       // "Failed to read!" after the third failed read in a row
};

class IMainView {
public:
    virtual ~IMainView() = default;
    // The six readouts: each given update, in Quantity order.
    virtual void ShowReadouts(const ReadoutUpdates& updates) = 0;
    // A message box titled with the application's name; returns once the user pressed OK.
    virtual void ShowMessage(const std::string& text) = 0;
    // The same box for a failure, with its cause as the box's details ("Show Details...") and
    // on stderr: `details` holds one fact a line (the port, the system's reason, the hint, the
    // status of each try).
    virtual void ShowFailure(const std::string& text, const std::string& details) = 0;
    // Each read while measuring, answered or failed, in the order taken; never waits for the
    // window (the trend and the recording take it on the window's thread).
    virtual void ReadingTaken(const Reading& reading) = 0;
    // Measuring has ended (the port closed), before its failure, if any, is shown; never
    // waits for the window.
    virtual void MeasuringEnded(MeasuringEnd end) = 0;
    // The parameter settings dialog; true and the edited values on OK.
    virtual bool EditParameters(ParameterValues& values) = 0;
    // The internal parameters dialog; true and the edited texts on OK.
    virtual bool EditInternalParameters(InternalTexts& texts) = 0;
};
