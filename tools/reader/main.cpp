// vevozi-read: the module's measurements on the command line, as the window shows them or in
// fixed units for machines, once or on a fixed period for as long as it is left running.
#include "Version.h"
#include "modbus/CModBusRtu.h"
#include "modbus/FrameTrace.h"
#include "platform/PreciseWakeups.h"
#include "platform/StandardDescriptors.h"
#include "platform/StopSignals.h"
#include "platform/WriteSignals.h"
#include "reader/BusScan.h"
#include "reader/BusTiming.h"
#include "reader/MeterLine.h"
#if VEVOZI_WITH_METRICS
#include "reader/MetricsSink.h"
#endif
#if VEVOZI_WITH_MQTT
#include "reader/MqttSink.h"
#endif
#include "reader/OutputStream.h"
#include "reader/PortScan.h"
#include "reader/ReaderArguments.h"
#include "reader/ReadingFormat.h"
#include "reader/ReadingRun.h"
#include "reader/SerialPortList.h"
#include "reader/StdoutSink.h"
#include "transport/ComPortName.h"
#include "transport/PortFailureText.h"

#include <cstdlib>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace {
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr int ExitUndelivered = 3;   // --mqtt given, and not every reading reached the broker
constexpr const char* ProgramPrefix = "vevozi-read: ";
constexpr int MaxComPort = 255;
// Move the roots the device list and the scan read, so that tests can lay out trees of their
// own; the lock folders as a colon-separated list.
constexpr const char* SysRootVariable = "VEVOZI_SYS_ROOT";
constexpr const char* DevRootVariable = "VEVOZI_DEV_ROOT";
constexpr const char* ProcRootVariable = "VEVOZI_PROC_ROOT";
constexpr const char* LockDirsVariable = "VEVOZI_LOCK_DIRS";

// Readable once a stop was asked for, so that no write to a blocked output holds up the end.
int stopFd = -1;

// stderr a message at a time, each in one write so that trace and report lines never mix.
void ToStderr(const std::string& text)
{
    OutputStream err(STDERR_FILENO, "standard error", stopFd);
    (void)err.Write(text + '\n');
}

// The whole of a job's output; its exit status when stdout would not take it, else `status`.
int ToStdout(const std::string& text, int status)
{
    OutputStream out(STDOUT_FILENO, "standard output", stopFd);
    const SinkResult result = out.Write(text);
    if (result.status == SinkStatus::OutputFailed) {
        ToStderr(ProgramPrefix + result.error);
        return ExitFailed;
    }
    return status;
}

SystemRoots Roots()
{
    SystemRoots roots;
    for (const auto& [variable, root] : {std::pair{SysRootVariable, &roots.sys}, {DevRootVariable, &roots.dev},
                                         {ProcRootVariable, &roots.proc}})
        if (const char* value = std::getenv(variable))
            *root = value;
    if (const char* dirs = std::getenv(LockDirsVariable)) {
        roots.lockDirs.clear();
        std::istringstream list(dirs);
        for (std::string dir; std::getline(list, dir, ':');)
            roots.lockDirs.push_back(dir);
    }
    return roots;
}

std::vector<SerialDevice> DevicesPresent(const SystemRoots& roots)
{
    std::vector<std::string> named;
    for (int n = 1; n <= MaxComPort; ++n)
        if (const char* path = std::getenv(ComPortEnvironmentName(n).c_str()); path != nullptr && *path != '\0')
            named.push_back(path);
    return ListSerialDevices(roots, named, ComPortDevicePath);
}

int ListPorts()
{
    const std::vector<SerialDevice> devices = DevicesPresent(Roots());
    if (devices.empty())
        ToStderr(std::string(ProgramPrefix) + "no serial devices found");
    std::string lines;
    for (const SerialDevice& device : devices)
        lines += FormatSerialDevice(device) + '\n';
    return ToStdout(lines, EXIT_SUCCESS);
}

// 0 when a module answered somewhere.
int Scan(const ReaderSettings& settings)
{
    const SystemRoots roots = Roots();
    const std::vector<SerialDevice> devices = DevicesPresent(roots);
    if (devices.empty()) {
        ToStderr(std::string(ProgramPrefix) + "no serial devices found");
        return ExitFailed;
    }
    bool answered = false;
    std::string lines;
    for (const ProbeResult& result : ScanDevices(devices, settings.baudRate, roots)) {
        answered = answered || result.result.Ok();
        lines += FormatProbeResult(result) + '\n';
    }
    return ToStdout(lines, answered ? EXIT_SUCCESS : ExitFailed);
}

// --scan --address: 0 when a module answered at any of the addresses.
int ScanBusAddresses(const ReaderSettings& settings, StopSignals& stopSignals)
{
    CModBusRtu modbus;
    FrameTrace trace([](const TracedFrame& frame) { ToStderr(FormatTraceLine(frame)); });
    if (settings.trace)
        modbus.SetTrace(&trace);
    ApplyBusTiming(modbus, settings.baudRate);
    std::vector<uint8_t> addresses;
    for (const BusModule& module : settings.modules)
        addresses.push_back(module.address);
    const PortName port = ReaderPort(settings);
    const BusScanResult scan = ScanBus(modbus, port.devicePath, settings.baudRate, addresses,
                                       [&] { return stopSignals.WaitFor(std::chrono::milliseconds(0)); });
    if (!scan.opened) {
        ToStderr("Failed to open COM-Port! " + DescribePortFailure(port, scan.failure));
        return ExitFailed;
    }
    std::string lines;
    bool answered = false;
    for (const AddressProbe& probe : scan.probes) {
        answered = answered || probe.result.Ok();
        lines += FormatAddressProbe(probe) + '\n';
    }
    const int status = ToStdout(lines, answered ? EXIT_SUCCESS : ExitFailed);
    if (scan.failure.kind != PortErrorKind::None)
        ToStderr(std::string(ProgramPrefix) + PortLocation(port) + ": " + scan.failure.text);
    ToStderr(BusScanSummary(scan, settings.baudRate));
    return scan.failure.kind != PortErrorKind::None ? ExitFailed : status;
}

int ExitStatus(const RunOutcome& outcome, const RunStatistics& statistics, const ReaderSettings& settings)
{
    switch (outcome.end) {
    case RunEnd::TooManyFailures:
    case RunEnd::OutputFailed:
        return ExitFailed;
    case RunEnd::OutputClosed:
        return EXIT_SUCCESS;
    case RunEnd::Refused:
        return ExitUndelivered;
    case RunEnd::CountReached:
    case RunEnd::Stopped:
        break;
    }
    // A counted run (also the one-shot read) says whether every read succeeded; a run until
    // stopped rode out its failures by design.
    const bool counted = settings.Reads() != ReadUntilStopped;
    return counted && statistics.Failed() > 0 ? ExitFailed : EXIT_SUCCESS;
}

int ReadMeasurements(const ReaderSettings& settings, StopSignals& stopSignals)
{
    CModBusRtu modbus;
    FrameTrace trace([](const TracedFrame& frame) { ToStderr(FormatTraceLine(frame)); });
    if (settings.trace)
        modbus.SetTrace(&trace);
#if VEVOZI_WITH_MQTT
    std::optional<MqttSink> mqttSink;
    if (settings.mqtt.Enabled()) {
        const MqttSinkSetup setup = MqttOptionsFor(settings);
        if (!setup.error.empty()) {
            ToStderr(ProgramPrefix + setup.error);
            return ExitFailed;
        }
        mqttSink.emplace(setup.options, [](const std::string& line) { ToStderr(ProgramPrefix + line); });
    }
#endif
    SlotSchedule::Pace pace = SlotSchedule::Pace::FixedSlots;
    if (!settings.modules.empty()) {
        // A module of the bus that is not there costs its reply's time on the line, not a second.
        ApplyBusTiming(modbus, settings.baudRate);
        const std::string tooLong = RoundTooLongLine(settings.modules.size(), settings.baudRate, settings.Interval());
        if (!tooLong.empty() && settings.Reads() != 1) {
            ToStderr(tooLong);
            pace = SlotSchedule::Pace::BackToBack;
        }
    }
    MeterLine line(modbus, ReaderPort(settings), settings.baudRate);
    if (!line.Open()) {
        ToStderr("Failed to open COM-Port! " + DescribePortFailure(line.Port(), line.OpenFailure()));
        return ExitFailed;
    }

    OutputStream out(STDOUT_FILENO, "standard output", stopFd);
    const std::string& device = line.Port().devicePath;
    StdoutSink stdoutSink(settings.format, out, ModuleColumnsFor(settings.modules), device);
#if VEVOZI_WITH_METRICS
    std::optional<MetricsSink> metricsSink;
    if (settings.listen)
        metricsSink.emplace(MetricsServerSettings{*settings.listen, {}}, settings.modules, device);
#endif
    const auto wait = [&](ReadingRun::Clock::time_point until) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - ReadingRun::Clock::now());
        return stopSignals.WaitFor(std::max(left, std::chrono::milliseconds(0)));
    };
    std::vector<ReadingSink*> sinks;
    // First those that may refuse to begin (the MQTT id in use, the port to listen on taken),
    // before any header is out.
#if VEVOZI_WITH_MQTT
    if (mqttSink)
        sinks.push_back(&*mqttSink);
#endif
#if VEVOZI_WITH_METRICS
    if (metricsSink)
        sinks.push_back(&*metricsSink);
#endif
    sinks.push_back(&stdoutSink);
    ReadingRun run(line, settings.modules, sinks, wait, ToStderr);
    const RunOutcome outcome =
        run.Run(RunLimits{settings.Reads(), settings.Interval(), settings.maxFailures, pace});
    modbus.Port().Close();
    if (outcome.end == RunEnd::OutputFailed)
        ToStderr(ProgramPrefix + outcome.error);
    if (settings.Repeats())
        ToStderr(run.SummaryLine());
    const int status = ExitStatus(outcome, run.Statistics(), settings);
#if VEVOZI_WITH_MQTT
    // A failed read or output goes first: it says more than the readings that went with it.
    if (status == EXIT_SUCCESS && mqttSink && !mqttSink->DeliveredAll())
        return ExitUndelivered;
#endif
    return status;
}
} // namespace

int main(int argc, char** argv)
{
    // Before anything is opened, so that no port or file becomes stdout or stderr.
    if (!OpenStandardDescriptors())
        return ExitFailed;
    // Before any thread, so that every thread inherits the blocked stop signals.
    StopSignals stopSignals;
    stopFd = stopSignals.Fd();
    LetWritesFailInstead();
    // The slots and the driver's time-outs keep to the millisecond (Windows: not to 15.6 ms).
    const PreciseWakeups precise;
    const ParsedReaderArguments parsed = ParseReaderArguments({argv + 1, argv + argc});
    if (!parsed.error.empty()) {
        ToStderr(ProgramPrefix + parsed.error + " (try --help)");
        return ExitUsage;
    }
    const ReaderSettings& settings = parsed.settings;
    switch (settings.mode) {
    case ReaderMode::Help:
        return ToStdout(ReaderUsage(), EXIT_SUCCESS);
    case ReaderMode::Version:
        return ToStdout(std::string("vevozi-read ") + VevoziVersion + "\n", EXIT_SUCCESS);
    case ReaderMode::ListPorts:
        return ListPorts();
    case ReaderMode::Scan:
        return settings.modules.empty() ? Scan(settings) : ScanBusAddresses(settings, stopSignals);
    case ReaderMode::Read:
        break;
    }
    return ReadMeasurements(settings, stopSignals);
}
