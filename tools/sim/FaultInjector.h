#pragma once
// Holds the fault in force and turns a good reply into what the faulty module puts on the line.
#include "tools/sim/Fault.h"
#include "tools/sim/RtuFrame.h"

#include <chrono>

// What goes on the line for one request, and how long after it.
struct LineReply {
    Frame bytes;
    std::chrono::milliseconds delay{0};
};

class FaultInjector {
public:
    // A fault limited to 0 replies is no fault.
    void Set(const Fault& fault);
    void Clear() { fault_ = Fault{}; }

    // The fault that applies to one reply to `function`, counted down when it is limited;
    // FaultKind::None when none does.
    Fault Take(uint8_t function);

private:
    Fault fault_;
};

// Whether the module refuses the request instead of carrying it out (Exception, BadException).
bool Refuses(const Fault& fault);

// `reply` as `fault` spoils it. For a refusal `reply` is the module's exception reply; only
// BadException changes it.
LineReply Spoil(const Fault& fault, Frame reply);
