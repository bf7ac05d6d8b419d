/*
 * Turns vevozi-read's argument list into ReaderSettings without opening anything. The Options
 * table pairs each flag with a lambda that checks its value and writes it into a
 * ReaderCommandLine. That struct holds the settings plus what can only be checked once every
 * option is in: the --name pairs, the --config path and the --listen text. ParseReaderArguments
 * runs Parse, then ApplyNames, ApplyListen and, with MQTT, CheckMqttSettings, stopping at the
 * first error. When --config is given, Parse feeds the file's settings through the same lambdas
 * into a fresh command line and then applies the arguments again over them, so the command line
 * wins. The same table also writes the option part of ReaderUsage.
 */
#include "reader/ReaderArguments.h"

#include "cli/ArgumentNumber.h"
#include "cli/NumberList.h"
#include "cli/OptionTable.h"
#include "modbus/ModbusProtocol.h"
#include "reader/ReaderConfig.h"
#include "readings/BusModule.h"
#include "transport/ComPortName.h"

#include <algorithm>
#include <array>

namespace {
// Used by Interval when --interval was not given, so --count alone reads at this period.
constexpr unsigned DefaultIntervalMs = 500;  // the window's read period
// Upper bound for --port; it fits the uint8_t port field, so the parse cannot overflow it.
constexpr unsigned long MaxPort = 255;
// One day: 24 × 3600 × 1000 = 86,400,000 ms, the bound the --interval help text names.
constexpr unsigned long MaxIntervalMs = 24UL * 3600 * 1000;
// Bounds --count; it stays below the 32-bit unsigned limit of the count field.
constexpr unsigned long MaxCount = 1000000000;
// Bounds --max-failures; 0 is allowed there and means never stop.
constexpr unsigned long MaxFailuresInARow = 1000000000;
// The rates the serial port supports.
constexpr std::array<unsigned long, 8> BaudRates{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// What the port options say on the system at hand.
#ifdef _WIN32
constexpr const char* PortHelp = "COM port number, 1 to 255 (default 1): COM<N>, or the device\n"
                                 "in VEVOZI_COM<N> when that is set";
constexpr const char* DeviceHelp = "use this serial device for the port instead (e.g. COM20)";
constexpr const char* ListPortsHelp = "list the COM ports present with their names (the registry's\n"
                                      "SERIALCOMM key, the system's device list)";
#else
constexpr const char* PortHelp = "COM port number, 1 to 255 (default 1): the device in\n"
                                 "VEVOZI_COM<N> when that is set, else /dev/ttyUSB<N-1>";
constexpr const char* DeviceHelp = "use this serial device for the port instead (e.g. /dev/ttyS0)";
constexpr const char* ListPortsHelp = "list the serial devices present (ttyUSB, ttyACM, real ttyS and\n"
                                      "the pseudo-terminals VEVOZI_COM<n> names) and the COMn that\n"
                                      "reaches each";
#endif

// Options of which at most one may be given.
constexpr std::array<const char*, 4> Jobs{"--help", "--version", "--list-ports", "--scan"};
// Checked by Conflict like Jobs; giving none leaves the Text format.
constexpr std::array<const char*, 3> Formats{"--csv", "--json", "--influx"};

// A name given with --name, applied once every option is in (--address may come after it).
struct NamedAddress {
    // Checked against the Modbus module address range before it is stored.
    uint8_t address;
    std::string name;
};

// Collects one parse: the settings, plus the pieces that are checked or applied only after every
// option is read.
struct ReaderCommandLine {
    ReaderSettings settings;
    std::vector<NamedAddress> names;
    // Empty when --config was not given; Parse reads a file only when this is set.
    std::string configFile;
#if VEVOZI_WITH_METRICS
    std::string listen;   // --listen as given, checked once every option is in (ApplyListen)
#endif
};

// Counts how many of the given option names appear among the arguments; a name repeated still
// counts once, so a repeated option is left to ApplyOptions to report.
template <typename Names>
std::size_t CountGiven(const std::vector<std::string>& args, const Names& names)
{
    // Matches whole arguments only, so "--csv" counts but "--csvx" does not.
    return static_cast<std::size_t>(std::count_if(names.begin(), names.end(), [&](const char* name) {
        return std::find(args.begin(), args.end(), name) != args.end();
    }));
}

// Runs after the options parsed, so that a repeated one says so instead.
std::string Conflict(const std::vector<std::string>& args)
{
    // For example "--scan --help" gives 2 here and is refused, while "--help --help" gives 1.
    if (CountGiven(args, Jobs) > 1)
        return "--help, --version, --list-ports and --scan exclude each other";
    if (CountGiven(args, Formats) > 1)
        return "--csv, --json and --influx exclude each other";
    return {};
}

// Never fails; when an option is repeated, the last one applied wins.
bool Set(ReaderMode mode, ReaderCommandLine& c)
{
    c.settings.mode = mode;
    return true;
}

bool Set(OutputFormat format, ReaderCommandLine& c)
{
    c.settings.format = format;
    return true;
}

// "3=kitchen"
bool AddName(const std::string& value, ReaderCommandLine& c)
{
    // Splits at the first '='. For "3=kitchen", "3" must parse as a module address and "kitchen"
    // must pass CheckModuleId, which returns a non-empty message when it refuses a name.
    const std::size_t equals = value.find('=');
    if (equals == std::string::npos)
        return false;
    // Value-initialised so the address is 0 until the parse fills it.
    NamedAddress named{};
    const std::string name = value.substr(equals + 1);
    if (!ParseDecimalInto(value.substr(0, equals), modbus::MinModuleAddress, modbus::MaxModuleAddress, named.address) ||
        !CheckModuleId(name).empty())
        return false;
    named.name = name;
    // Only collected here. ApplyNames matches them to modules after all options, because a later
    // --address replaces the module list.
    c.names.push_back(named);
    return true;
}

using Option = CommandOption<ReaderCommandLine>;
using Value = const std::string&;
// One entry per option, in help order. Each lambda returns false for an unacceptable value.
// ApplyOptions, FindOption (for the file's settings) and OptionHelp all read this same table, so
// an option exists only where this array has it.
const Option Options[] = {
    {"--port", true, [](Value v, ReaderCommandLine& c) { return ParseDecimalInto(v, 1, MaxPort, c.settings.port); },
     "N", PortHelp},
    {"--device", true,
     [](Value v, ReaderCommandLine& c) {
         // Stored even when empty, but the false return makes an empty --device an error.
         c.settings.device = v;
         return !v.empty();
     },
     "PATH", DeviceHelp},
    {"--baud", true,
     [](Value v, ReaderCommandLine& c) {
         // The range check only stops oversized input. SetBaudRate then accepts just the listed
         // rates: "9601" parses but is refused there, and "200000" fails the range.
         const auto n = ParseDecimalNumber(v, 1, BaudRates.back());
         return n && SetBaudRate(*n, c.settings);
     },
     "N", "1200, 2400, 4800, 9600 (default), 19200, 38400, 57600 or 115200"},
    {"--address", true, [](Value v, ReaderCommandLine& c) { return SetAddressList(v, c.settings); }, "LIST",
     "read the modules on a bus at these addresses, each in turn\n"
     "every slot: decimal 1 to 247, commas and ranges (1,3,5-8);\n"
     "default: the one module on the line, at 0xF8"},
    {"--name", true, AddName, "ADDRESS=NAME",
     "call the module at ADDRESS NAME (letters, digits, _ and -) in\n"
     "rows, messages and the summary; may be given for each module",
     true},
    {"--config", true,
     [](Value v, ReaderCommandLine& c) {
         // An empty path is refused the same way as an empty --device.
         c.configFile = v;
         return !v.empty();
     },
     "FILE",
     "take the settings from FILE (TOML; see below); options given\n"
     "on the command line take the place of the file's"},
    {"--interval", true,
     [](Value v, ReaderCommandLine& c) { return ParseDecimalInto(v, 1, MaxIntervalMs, c.settings.intervalMs); },
     "MS",
     "read every MS milliseconds (1 to 86400000), start to start,\n"
     "until stopped (Ctrl-C, SIGTERM, SIGHUP) or --count reads; a\n"
     "round of modules that takes longer is read back to back"},
    {"--count", true, [](Value v, ReaderCommandLine& c) { return ParseDecimalInto(v, 1, MaxCount, c.settings.count); },
     "N", "read N times (every 500 ms unless --interval is given)"},
    {"--max-failures", true,
     [](Value v, ReaderCommandLine& c) { return ParseDecimalInto(v, 0, MaxFailuresInARow, c.settings.maxFailures); },
     "N",
     "stop with exit status 1 once every module failed N reads in\n"
     "a row (default 0: never)"},
    {"--csv", false, [](Value, ReaderCommandLine& c) { return Set(OutputFormat::Csv, c); }, "",
     "CSV: a header row, then one row per read in fixed units:\n"
     "time,voltage_v,current_a,power_w,energy_wh,frequency_hz,\n"
     "power_factor,alarm,error,error_kind; with --address the\n"
     "address (and name) after the time"},
    {"--json", false, [](Value, ReaderCommandLine& c) { return Set(OutputFormat::Json, c); }, "",
     "JSON Lines: one object per read, with the CSV's names as keys"},
    {"--influx", false, [](Value, ReaderCommandLine& c) { return Set(OutputFormat::Influx, c); }, "",
     "InfluxDB line protocol: one line per read, measurement\n"
     "vevozi, tags address, name and port, the CSV's names as\n"
     "fields, the time in ns; a failed read in measurement\n"
     "vevozi_failure, its kind a tag, its words the field error"},
#if VEVOZI_WITH_METRICS
    {"--listen", true,
     [](Value v, ReaderCommandLine& c) {
         // Kept as text; ApplyListen parses it once every option is in.
         c.listen = v;
         return !v.empty();
     },
     "ADDR:PORT",
     "also serve the readings to Prometheus at /metrics on\n"
     "ADDR:PORT; PORT alone is 127.0.0.1:PORT, this machine only\n"
     "(0.0.0.0:PORT or [::]:PORT: every interface); reads until\n"
     "stopped unless --count is given"},
#endif
    {"--trace", false,
     [](Value, ReaderCommandLine& c) {
         c.settings.trace = true;
         return true;
     },
     "", "every frame sent and received on stderr, one line each"},
#if VEVOZI_WITH_MQTT
    {"--mqtt", true, [](Value v, ReaderCommandLine& c) { return SetMqttUrl(v, c.settings.mqtt); }, "URL",
     "also publish every reading to the MQTT broker at URL,\n"
     "mqtt://host or mqtt://host:port (default port 1883), or\n"
     "over TLS mqtts://host or mqtts://host:port (default 8883),\n"
     "the broker's certificate and name checked"},
    {"--mqtt-id", true, [](Value v, ReaderCommandLine& c) { return SetMqttId(v, c.settings.mqtt); }, "ID",
     "the reader's name there (letters, digits, _ and -); default:\n"
     "the port's /dev/serial/by-id name, else the host name and the\n"
     "COM number (or the --device name); the modules of a bus\n"
     "publish under their --name, else under ID_<address in hex>"},
    {"--mqtt-prefix", true, [](Value v, ReaderCommandLine& c) { return SetMqttPrefix(v, c.settings.mqtt); }, "P",
     "topics P/ID/state and P/ID/availability (default vevozi)"},
    {"--mqtt-user", true, [](Value v, ReaderCommandLine& c) { return SetMqttUser(v, c.settings.mqtt); }, "U",
     "log in to the broker as U"},
    {"--mqtt-password-file", true,
     [](Value v, ReaderCommandLine& c) { return SetMqttPasswordFile(v, c.settings.mqtt); }, "FILE",
     "the password for --mqtt-user: the first line of FILE, a file\n"
     "that not every user can read"},
    {"--mqtt-cafile", true, [](Value v, ReaderCommandLine& c) { return SetMqttCaFile(v, c.settings.mqtt); }, "FILE",
     "trust the CAs in FILE (PEM) for mqtts:// instead of the\n"
     "system's"},
    {"--mqtt-cert", true, [](Value v, ReaderCommandLine& c) { return SetMqttCertFile(v, c.settings.mqtt); }, "FILE",
     "log in to an mqtts:// broker with the client certificate in\n"
     "FILE (PEM), together with --mqtt-key"},
    {"--mqtt-key", true, [](Value v, ReaderCommandLine& c) { return SetMqttKeyFile(v, c.settings.mqtt); }, "FILE",
     "the client certificate's private key (PEM)"},
    {"--mqtt-queue", true, [](Value v, ReaderCommandLine& c) { return SetMqttQueue(v, c.settings.mqtt); }, "N",
     "keep up to N readings while the broker is away (1 to\n"
     "1000000, default 10000); beyond that the oldest are dropped"},
    {"--no-discovery", false, [](Value, ReaderCommandLine& c) { return SetNoDiscovery(c.settings.mqtt); }, "",
     "publish no Home Assistant discovery configs"},
#endif
    {"--list-ports", false, [](Value, ReaderCommandLine& c) { return Set(ReaderMode::ListPorts, c); }, "",
     ListPortsHelp},
    {"--scan", false, [](Value, ReaderCommandLine& c) { return Set(ReaderMode::Scan, c); }, "",
     "send one measurement read at --baud to each listed device at\n"
     "once and tell where a module answered; with --address, ask\n"
     "each of those addresses on the one port (--port, --device)\n"
     "and list the modules that answer with their parameters"},
    {"--version", false, [](Value, ReaderCommandLine& c) { return Set(ReaderMode::Version, c); }, "",
     "the program's version"},
    {"--help", false, [](Value, ReaderCommandLine& c) { return Set(ReaderMode::Help, c); }, "", "this text"},
};

// The --name options on the modules they name.
std::string ApplyNames(ReaderCommandLine& c)
{
    // Runs after Parse, so the module list is final, whether it came from --address, from
    // [[module]] in the file, or both.
    std::vector<BusModule>& modules = c.settings.modules;
    for (std::size_t i = 0; i < c.names.size(); ++i) {
        const NamedAddress& named = c.names[i];
        const std::string address = std::to_string(named.address);
        // Compares only with earlier --name entries. For example "--name 3=a --name 3=b" fails on
        // the second one.
        for (std::size_t j = 0; j < i; ++j)
            if (c.names[j].address == named.address)
                return "--name gives address " + address + " two names";
        // The address must already be a listed module. With no modules (the single module at
        // 0xF8), every --name is refused.
        const auto module = std::find_if(modules.begin(), modules.end(),
                                         [&](const BusModule& m) { return m.address == named.address; });
        if (module == modules.end())
            return "--name " + address + "=" + named.name + ": no module at address " + address +
                   " (--address lists the modules)";
        // Replaces any name the file gave this module.
        module->name = named.name;
    }
    // Runs after every --name is applied, so it also catches a --name that repeats another
    // module's file name. Unnamed modules are skipped.
    for (std::size_t i = 0; i < modules.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (!modules[i].name.empty() && modules[i].name == modules[j].name)
                return "the name " + modules[i].name + " is given to two modules";
    return {};
}

// --listen's address, with what is wrong with it.
std::string ApplyListen([[maybe_unused]] ReaderCommandLine& c)
{
#if VEVOZI_WITH_METRICS
    // No --listen given: settings.listen stays empty and the run does not serve.
    if (c.listen.empty())
        return {};
    const ParsedListenAddress parsed = ParseListenAddress(c.listen);
    if (!parsed.error.empty())
        return "--listen " + parsed.error;
    // Stored only once parsed without error.
    c.settings.listen = parsed.address;
#endif
    return {};
}

// What --help says of the Prometheus endpoint where there is one.
#if VEVOZI_WITH_METRICS
constexpr const char* ServingUsage = "With --listen it serves the newest readings to Prometheus as well.\n";
constexpr const char* ServingNote = "/metrics leaves out a module's values while its last read failed, keeping its\n"
                                    "counters and the time of its last good read.\n";
constexpr const char* ServingFailure =
    "--max-failures was reached, stdout could not be written, or --listen could not\n"
    "listen; 2 for a bad command line or configuration file";
#else
constexpr const char* ServingUsage = "";
constexpr const char* ServingNote = "";
constexpr const char* ServingFailure =
    "--max-failures was reached, or stdout could not be written; 2 for a bad command line\n"
    "or configuration file";
#endif

// The file's settings through the options they stand for, so that they are checked alike.
std::string ApplyConfig(const ReaderConfig& config, ReaderCommandLine& c)
{
    if (!config.error.empty())
        return config.error;
    // The modules are set before the options, so a command-line --address applied later finds them
    // and keeps their names and areas.
    c.settings.modules = config.modules;
    for (const ConfigOption& setting : config.options) {
        // Each setting carries the flag it stands for, such as "--baud", and goes through that
        // option's own lambda, so the file gets the same range checks as the command line.
        const Option* option = FindOption(Options, setting.option);
        // The message leads with the file and line (setting.place), then the quoted value and the
        // dotted key.
        if (option == nullptr || !option->apply(setting.value, c))
            return setting.place + ": " + QuotedArgument(setting.value) + " is no value for " + setting.key;
    }
    return {};
}

std::string Parse(const std::vector<std::string>& args, ReaderCommandLine& c)
{
    // The first pass catches bad arguments and finds --config.
    std::string error = ApplyOptions(args, Options, c);
    if (error.empty())
        error = Conflict(args);
    // Without --config, the first pass is the result.
    if (!error.empty() || c.configFile.empty())
        return error;
    // The file first, then the command line over it.
    ReaderCommandLine overFile;
    error = ApplyConfig(ReadReaderConfig(c.configFile), overFile);
    if (!error.empty())
        return error;
    // The arguments again, over the file. A flag given on both sides takes the command line's
    // value, and --address rebuilds the module list from the file's modules.
    error = ApplyOptions(args, Options, overFile);
    // Replaces c even when the second pass failed; the error is returned regardless.
    c = std::move(overFile);
    return error;
}
} // namespace

bool SetBaudRate(unsigned long baud, ReaderSettings& s)
{
    // Only an exact listed rate is accepted. Otherwise the settings are left as they were.
    const bool known = std::find(BaudRates.begin(), BaudRates.end(), baud) != BaudRates.end();
    if (known)
        s.baudRate = static_cast<uint32_t>(baud);
    return known;
}

bool SetAddressList(const std::string& list, ReaderSettings& s)
{
    // Yields no list when the text is malformed or an address falls outside the Modbus range.
    const auto addresses = ParseNumberList(list, modbus::MinModuleAddress, modbus::MaxModuleAddress);
    if (!addresses)
        return false;
    std::vector<BusModule> modules;
    // Builds a new list, so on failure s.modules is untouched.
    for (unsigned long a : *addresses) {
        const auto same = [a](const BusModule& m) { return m.address == a; };
        // An address listed twice is refused: "1,1" and "1-3,2" both fail.
        if (std::any_of(modules.begin(), modules.end(), same))
            return false;
        // A module the file named keeps its name and area.
        const auto known = std::find_if(s.modules.begin(), s.modules.end(), same);
        // Addresses the file did not declare get a bare module with no name or area. File modules
        // not listed here are dropped.
        modules.push_back(known != s.modules.end() ? *known : BusModule{static_cast<uint8_t>(a), {}, {}});
    }
    s.modules = std::move(modules);
    return true;
}

unsigned ReaderSettings::Reads() const
{
    // --count wins. For example "--interval 1000 --count 5" reads 5 times.
    if (count)
        return *count;
    // With no count, --interval or --listen mean ReadUntilStopped (0). Otherwise a single read.
    return intervalMs || Serves() ? ReadUntilStopped : 1;
}

bool ReaderSettings::Serves() const
{
#if VEVOZI_WITH_METRICS
    return listen.has_value();
#else
    return false;
#endif
}

std::chrono::milliseconds ReaderSettings::Interval() const
{
    // For example "--count 10" alone reads ten times, 500 ms apart.
    return std::chrono::milliseconds(intervalMs.value_or(DefaultIntervalMs));
}

ParsedReaderArguments ParseReaderArguments(const std::vector<std::string>& args)
{
    ReaderCommandLine c;
    ParsedReaderArguments parsed;
    // Each later step runs only while no error has been found, so the message describes the first
    // problem.
    parsed.error = Parse(args, c);
    if (parsed.error.empty())
        parsed.error = ApplyNames(c);
    if (parsed.error.empty())
        parsed.error = ApplyListen(c);
#if VEVOZI_WITH_MQTT
    if (parsed.error.empty())
        parsed.error = CheckMqttSettings(c.settings.mqtt);
#endif
    // The settings are handed back even when error is set; callers go by error.
    parsed.settings = std::move(c.settings);
    return parsed;
}

PortName ReaderPort(const ReaderSettings& settings)
{
    // No --device: the COM number alone decides the port.
    if (settings.device.empty())
        return ComPortName(settings.port);
    // A device named COM<n> (Windows) is COM<n>, whatever --port says.
    const int com = ComNumberOf(settings.device);
    // When ComNumberOf finds a positive COM number in the device, that number replaces --port. For
    // example device "COM20" with the default port 1 gives 20; otherwise --port is kept.
    return PortName{com > 0 ? com : settings.port, settings.device};
}

std::string ReaderUsage()
{
    // The option list comes from OptionHelp(Options), so help follows the compiled-in options. The
    // MQTT and metrics parts change with the build flags.
    return "Usage: vevozi-read [options]\n"
           "\n"
           "Reads the energy-meter module's measurements: voltage, current, power, energy,\n"
           "frequency, power factor and the power alarm. Without options it reads once and\n"
           "prints them as the vevozi window shows them. With --interval it reads on a fixed\n"
           "period until stopped, riding out failed reads and unplugged adapters, and ends with\n"
           "a summary line on stderr. With --address it reads several modules on one bus, each\n"
           "at its own address, one after the other in every slot, and counts each apart.\n" +
           std::string(ServingUsage) +
           "\n"
           "Options:\n" +
           OptionHelp(Options) +
           "\n"
           "Times are ISO-8601 UTC with milliseconds. A failed read is a row too, with its\n"
           "values empty (CSV) or absent (JSON) and the error in words; stderr says the same.\n" +
           ServingNote + "\n" +
           ReaderConfigUsage() +
           "\n"
           "Exit status: 0 when every read succeeded, when stopped by a signal, or when stdout\n"
           "was closed (| head); 1 when the port did not open, a read of a --count run failed,\n" +
           ServingFailure +
#if VEVOZI_WITH_MQTT
           "; 3 with --mqtt when nothing of the above went\n"
           "wrong but not every reading reached the broker (never reached, the login refused,\n"
           "readings dropped from a full queue or left over at the end, or the --mqtt-id in use\n"
           "by another reader, which ends the run).\n";
#else
           ".\n"
           "\n"
           "This build does not publish to MQTT (--mqtt): libmosquitto is not available for\n"
           "its system.\n";
#endif
}
