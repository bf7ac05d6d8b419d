#pragma once
// A worker's hold on the port: opened with the Port settings at the start, closed on every
// way out of the flow.
#include "app/IMainView.h"
#include "app/PortSettings.h"
#include "modbus/CModBusRtu.h"

class OpenPortSession {
public:
    OpenPortSession(CModBusRtu& master, const PortSettings& settings, IMainView& view);
    ~OpenPortSession();
    OpenPortSession(const OpenPortSession&) = delete;
    OpenPortSession& operator=(const OpenPortSession&) = delete;

    bool IsOpen() const { return opened_; }

private:
    CModBusRtu& master_;
    bool opened_;
};
