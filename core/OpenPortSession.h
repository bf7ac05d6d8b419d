#pragma once
// A worker's hold on the port: opened with the Port settings at the start, closed on every
// way out of the flow (also when the flow throws).
#include "core/PortSettings.h"
#include "modbus/CModBusRtu.h"

#include <string>

class OpenPortSession {
public:
    OpenPortSession(CModBusRtu& master, const LineSettings& line);
    ~OpenPortSession();
    OpenPortSession(const OpenPortSession&) = delete;
    OpenPortSession& operator=(const OpenPortSession&) = delete;

    bool IsOpen() const { return opened_; }
    // Why the port did not open: the COM port and its device, the system's reason, the hint.
    const std::string& FailureDetails() const { return failure_; }

private:
    CModBusRtu& master_;
    bool opened_;
    std::string failure_;
};
