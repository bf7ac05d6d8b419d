#include "reader/ReaderArguments.h"

#include "cli/ArgumentNumber.h"
#include "cli/OptionTable.h"
#include "transport/ComPortName.h"

#include <algorithm>
#include <array>

namespace {
constexpr unsigned DefaultIntervalMs = 500;  // the window's read period
constexpr unsigned long MaxPort = 255;
constexpr unsigned long MaxIntervalMs = 24UL * 3600 * 1000;
constexpr unsigned long MaxCount = 1000000000;
constexpr unsigned long MaxFailuresInARow = 1000000000;
// The rates the serial port supports.
constexpr std::array<unsigned long, 8> BaudRates{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// Options of which at most one may be given.
constexpr std::array<const char*, 4> Jobs{"--help", "--version", "--list-ports", "--scan"};
constexpr std::array<const char*, 2> Formats{"--csv", "--json"};

template <typename Names>
std::size_t CountGiven(const std::vector<std::string>& args, const Names& names)
{
    return static_cast<std::size_t>(std::count_if(names.begin(), names.end(), [&](const char* name) {
        return std::find(args.begin(), args.end(), name) != args.end();
    }));
}

// Runs after the options parsed, so that a repeated one says so instead.
std::string Conflict(const std::vector<std::string>& args)
{
    if (CountGiven(args, Jobs) > 1)
        return "--help, --version, --list-ports and --scan exclude each other";
    if (CountGiven(args, Formats) > 1)
        return "--csv and --json exclude each other";
    return {};
}

bool Set(ReaderMode mode, ReaderSettings& s)
{
    s.mode = mode;
    return true;
}

bool Set(OutputFormat format, ReaderSettings& s)
{
    s.format = format;
    return true;
}

using Option = CommandOption<ReaderSettings>;
const std::array<Option, 23> Options{{
    {"--help", false, [](const std::string&, ReaderSettings& s) { return Set(ReaderMode::Help, s); }},
    {"--version", false, [](const std::string&, ReaderSettings& s) { return Set(ReaderMode::Version, s); }},
    {"--list-ports", false,
     [](const std::string&, ReaderSettings& s) { return Set(ReaderMode::ListPorts, s); }},
    {"--scan", false, [](const std::string&, ReaderSettings& s) { return Set(ReaderMode::Scan, s); }},
    {"--port", true, [](const std::string& v, ReaderSettings& s) {
         return ParseArgumentInto(v, 1, MaxPort, s.port);
     }},
    {"--device", true, [](const std::string& v, ReaderSettings& s) {
         s.device = v;
         return !v.empty();
     }},
    {"--baud", true, [](const std::string& v, ReaderSettings& s) {
         const auto n = ParseArgumentNumber(v, 1, BaudRates.back());
         const bool known = n && std::find(BaudRates.begin(), BaudRates.end(), *n) != BaudRates.end();
         if (known)
             s.baudRate = static_cast<uint32_t>(*n);
         return known;
     }},
    {"--interval", true, [](const std::string& v, ReaderSettings& s) {
         return ParseArgumentInto(v, 1, MaxIntervalMs, s.intervalMs);
     }},
    {"--count", true, [](const std::string& v, ReaderSettings& s) { return ParseArgumentInto(v, 1, MaxCount, s.count); }},
    {"--max-failures", true, [](const std::string& v, ReaderSettings& s) {
         return ParseArgumentInto(v, 0, MaxFailuresInARow, s.maxFailures);
     }},
    {"--csv", false, [](const std::string&, ReaderSettings& s) { return Set(OutputFormat::Csv, s); }},
    {"--json", false, [](const std::string&, ReaderSettings& s) { return Set(OutputFormat::Json, s); }},
    {"--trace", false, [](const std::string&, ReaderSettings& s) {
         s.trace = true;
         return true;
     }},
    {"--mqtt", true, [](const std::string& v, ReaderSettings& s) { return SetMqttUrl(v, s.mqtt); }},
    {"--mqtt-id", true, [](const std::string& v, ReaderSettings& s) { return SetMqttId(v, s.mqtt); }},
    {"--mqtt-prefix", true, [](const std::string& v, ReaderSettings& s) { return SetMqttPrefix(v, s.mqtt); }},
    {"--mqtt-user", true, [](const std::string& v, ReaderSettings& s) { return SetMqttUser(v, s.mqtt); }},
    {"--mqtt-password-file", true,
     [](const std::string& v, ReaderSettings& s) { return SetMqttPasswordFile(v, s.mqtt); }},
    {"--mqtt-cafile", true, [](const std::string& v, ReaderSettings& s) { return SetMqttCaFile(v, s.mqtt); }},
    {"--mqtt-cert", true, [](const std::string& v, ReaderSettings& s) { return SetMqttCertFile(v, s.mqtt); }},
    {"--mqtt-key", true, [](const std::string& v, ReaderSettings& s) { return SetMqttKeyFile(v, s.mqtt); }},
    {"--mqtt-queue", true, [](const std::string& v, ReaderSettings& s) { return SetMqttQueue(v, s.mqtt); }},
    {"--no-discovery", false, [](const std::string&, ReaderSettings& s) { return SetNoDiscovery(s.mqtt); }},
}};

} // namespace

unsigned ReaderSettings::Reads() const
{
    if (count)
        return *count;
    return intervalMs ? ReadUntilStopped : 1;
}

std::chrono::milliseconds ReaderSettings::Interval() const
{
    return std::chrono::milliseconds(intervalMs.value_or(DefaultIntervalMs));
}

ParsedReaderArguments ParseReaderArguments(const std::vector<std::string>& args)
{
    ParsedReaderArguments parsed;
    parsed.error = ApplyOptions(args, Options, parsed.settings);
    if (parsed.error.empty())
        parsed.error = Conflict(args);
    if (parsed.error.empty())
        parsed.error = CheckMqttSettings(parsed.settings.mqtt);
    return parsed;
}

PortName ReaderPort(const ReaderSettings& settings)
{
    return settings.device.empty() ? ComPortName(settings.port) : PortName{settings.port, settings.device};
}

std::string ReaderUsage()
{
    return "Usage: vevozi-read [options]\n"
           "\n"
           "Reads the energy-meter module's measurements: voltage, current, power, energy,\n"
           "frequency, power factor and the power alarm. Without options it reads once and\n"
           "prints them as the vevozi window shows them. With --interval it reads on a fixed\n"
           "period until stopped, riding out failed reads and unplugged adapters, and ends with\n"
           "a summary line on stderr.\n"
           "\n"
           "Options:\n"
           "  --port N            COM port number, 1 to 255 (default 1): the device in\n"
           "                      VEVOZI_COM<N> when that is set, else /dev/ttyUSB<N-1>\n"
           "  --device PATH       use this serial device for the port instead (e.g. /dev/ttyS0)\n"
           "  --baud N            1200, 2400, 4800, 9600 (default), 19200, 38400, 57600 or 115200\n"
           "  --interval MS       read every MS milliseconds (1 to 86400000), start to start,\n"
           "                      until stopped (Ctrl-C, SIGTERM, SIGHUP) or --count reads\n"
           "  --count N           read N times (every 500 ms unless --interval is given)\n"
           "  --max-failures N    stop with exit status 1 after N failed reads in a row\n"
           "                      (default 0: never)\n"
           "  --csv               CSV: a header row, then one row per read in fixed units:\n"
           "                      time,voltage_v,current_a,power_w,energy_wh,frequency_hz,\n"
           "                      power_factor,alarm,error\n"
           "  --json              JSON Lines: one object per read, with the CSV's names as keys\n"
           "  --trace             every frame sent and received on stderr, one line each\n" +
           MqttUsage() +
           "  --list-ports        list the serial devices present (ttyUSB, ttyACM, real ttyS and\n"
           "                      the pseudo-terminals VEVOZI_COM<n> names) and the COMn that\n"
           "                      reaches each\n"
           "  --scan              send one measurement read at --baud to each listed device at\n"
           "                      once and tell where a module answered\n"
           "  --version           the program's version\n"
           "  --help              this text\n"
           "\n"
           "Times are ISO-8601 UTC with milliseconds. A failed read is a row too, with its\n"
           "values empty (CSV) or absent (JSON) and the error in words; stderr says the same.\n"
           "\n"
           "Exit status: 0 when every read succeeded, when stopped by a signal, or when stdout\n"
           "was closed (| head); 1 when the port did not open, a read of a --count run failed,\n"
           "--max-failures was reached, or stdout could not be written; 2 for a bad command line;\n"
           "3 with --mqtt when nothing of the above went wrong but not every reading reached the\n"
           "broker (never reached, the login refused, readings dropped from a full queue or left\n"
           "over at the end, or the --mqtt-id in use by another reader, which ends the run).\n";
}
