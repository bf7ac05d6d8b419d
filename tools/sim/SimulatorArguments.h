#pragma once
// The vevozi-sim command line, parsed into settings without touching anything.
#include "tools/sim/Fault.h"
#include "tools/sim/ModuleSimulator.h"
#include "tools/sim/SimulatedModule.h"

#include <string>
#include <vector>

constexpr const char* DefaultSimulatorLink = "/tmp/vevozi-sim/COM1";

struct SimulatorSettings {
    SimulatorOptions options{DefaultSimulatorLink};  // --address: options.addresses
    Fault fault;
    std::optional<uint8_t> faultAddress;  // the one module that plays the fault; empty: every one
    AlarmMode alarm = AlarmMode::ByPower;
    bool help = false;
    bool version = false;
};

struct ParsedSimulatorArguments {
    SimulatorSettings settings;
    std::string error;  // empty when the command line was good
};

ParsedSimulatorArguments ParseSimulatorArguments(const std::vector<std::string>& args);
// "silent", "short", "badcrc", "exception:CODE", "delay:MS", "noise:N", "function:CODE",
// "bytecount:N" or "badexception:CODE" into `fault`.
bool ParseFaultKind(const std::string& text, Fault& fault);
std::string SimulatorUsage();
