// vevozi-read: the module's measurements on the command line, scaled as the window shows them.
#include "modbus/CModBusRtu.h"
#include "tools/common/StopSignals.h"
#include "tools/reader/ReaderArguments.h"
#include "tools/reader/ReadingFormat.h"
#include "transport/ComPortName.h"
#include "transport/PortFailureText.h"

#include <cstdlib>
#include <iostream>

namespace {
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

bool OpenPort(CModBusRtu& modbus, const ReaderSettings& settings)
{
    // A device path reaches the port through the same COM rule the window uses.
    if (!settings.device.empty())
        ::setenv(ComPortEnvironmentName(settings.port).c_str(), settings.device.c_str(), 1);
    if (modbus.OpenPort(settings.port, settings.baudRate))
        return true;
    std::cerr << "Failed to open COM-Port! " << DescribePortFailure(settings.port, modbus.Port().LastFailure())
              << '\n';
    return false;
}

void Print(const ScaledReading& reading, const ReaderSettings& settings, bool first)
{
    if (settings.csv) {
        std::cout << FormatReadingCsv(reading, std::chrono::system_clock::now());
    } else {
        if (!first)
            std::cout << '\n';
        std::cout << FormatReadingText(reading);
    }
    std::cout.flush();  // rows as they come, also into a pipe
}

int ReadMeasurements(CModBusRtu& modbus, const ReaderSettings& settings, StopSignals& stopSignals)
{
    if (settings.csv)
        std::cout << CsvHeader();
    const unsigned reads = settings.Reads();
    for (unsigned n = 0; reads == ReadUntilStopped || n < reads; ++n) {
        const auto pause = n == 0 ? std::chrono::milliseconds(0) : settings.Interval();
        if (stopSignals.WaitFor(pause))
            break;
        MeasurementRecord record{};
        const int status = modbus.ReadMeasurement(record);
        if (status != modbus::StatusOk) {
            std::cerr << "Failed to read! " << ModbusStatusText(status) << '\n';
            return ExitFailed;
        }
        Print(ScaleReading(DecodeMeasurement(record)), settings, n == 0);
    }
    return EXIT_SUCCESS;
}
} // namespace

int main(int argc, char** argv)
{
    StopSignals stopSignals;
    const ParsedReaderArguments parsed = ParseReaderArguments({argv + 1, argv + argc});
    if (!parsed.error.empty()) {
        std::cerr << "vevozi-read: " << parsed.error << "\n(try --help)\n";
        return ExitUsage;
    }
    const ReaderSettings& settings = parsed.settings;
    if (settings.help) {
        std::cout << ReaderUsage();
        return EXIT_SUCCESS;
    }
    CModBusRtu modbus;
    if (!OpenPort(modbus, settings))
        return ExitFailed;
    const int result = ReadMeasurements(modbus, settings, stopSignals);
    modbus.Port().Close();
    return result;
}
