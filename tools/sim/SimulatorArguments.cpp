/*
 * Parses the vevozi-sim command line into SimulatorSettings without side effects. Each entry of
 * the Options table pairs a flag with a lambda that parses its value into the settings, and the
 * table is handed to ApplyOptions together with the arguments. ParseFaultKind splits a --fault
 * text into name and value and looks the name up in FaultNames, which gives each kind how its
 * value is written and its bounds. ParseSimulatorArguments then checks combinations that no single
 * option can see, and SimulatorUsage builds the help text.
 */
#include "tools/sim/SimulatorArguments.h"

#include "cli/ArgumentNumber.h"
#include "cli/NumberList.h"
#include "cli/OptionTable.h"

#include <algorithm>
#include <array>

namespace {
constexpr unsigned long MaxBaud = 1000000;
constexpr unsigned long MaxDelayMs = 60000;
constexpr unsigned long MaxNoiseBytes = 256;
constexpr unsigned long MaxByte = 0xFF;
// Worked size: 1 address byte + 1 function byte + 1 byte-count byte + 250 data bytes + 2 CRC bytes
// gives 255 bytes.
constexpr unsigned long MaxByteCount = 250;   // the reply stays within the RTU limit of 256 bytes
constexpr unsigned long MaxReplies = 1000000;

// --fault KIND: a plain name, or NAME:VALUE for the kinds that take a number.
// What follows a fault's name: nothing, a count or time (decimal), or a code of the protocol
// (decimal or 0x hexadecimal, as codes are written).
enum class FaultValue { None, Decimal, Code };

// One row per --fault kind: the name typed, the FaultKind it selects, how its value is written,
// and the bounds handed to that value's parser; for kinds without a value the bounds go unused.
struct FaultName {
    const char* name;
    FaultKind kind;
    FaultValue value;
    unsigned long min;
    unsigned long max;
};
// The size 9 must equal the number of rows. The names are distinct, so the first match in
// ParseFaultKind is the only one.
constexpr std::array<FaultName, 9> FaultNames{{
    {"silent", FaultKind::Silent, FaultValue::None, 0, 0},
    {"short", FaultKind::ShortReply, FaultValue::None, 0, 0},
    {"badcrc", FaultKind::BadCrc, FaultValue::None, 0, 0},
    {"exception", FaultKind::Exception, FaultValue::Code, 1, MaxByte},
    {"delay", FaultKind::Delay, FaultValue::Decimal, 0, MaxDelayMs},
    {"noise", FaultKind::Noise, FaultValue::Decimal, 1, MaxNoiseBytes},
    {"function", FaultKind::WrongFunction, FaultValue::Code, 0, MaxByte},
    {"bytecount", FaultKind::WrongByteCount, FaultValue::Decimal, 0, MaxByteCount},
    {"badexception", FaultKind::BadException, FaultValue::Code, 1, MaxByte},
}};

using Option = CommandOption<SimulatorSettings>;
// Entries marked true are the ones whose lambda reads its value; those marked false ignore it and
// only set a switch.
const std::array<Option, 11> Options{{
    {"--help", false, [](const std::string&, SimulatorSettings& s) {
         s.help = true;
         return true;
     }},
    {"--version", false, [](const std::string&, SimulatorSettings& s) {
         s.version = true;
         return true;
     }},
    {"--link", true, [](const std::string& v, SimulatorSettings& s) {
         s.options.linkPath = v;
         return true;
     }},
    {"--baud", true, [](const std::string& v, SimulatorSettings& s) {
         return ParseDecimalInto(v, 1, MaxBaud, s.options.baudRate);
     }},
    {"--pace", false, [](const std::string&, SimulatorSettings& s) {
         s.options.paceLine = true;
         return true;
     }},
    {"--address", true, [](const std::string& v, SimulatorSettings& s) {
         // Takes a list such as 1,3,5-8, each address within the module range; duplicates and the
         // like are checked afterwards by AddressListError.
         return ParseNumberListInto(v, modbus::MinModuleAddress, modbus::MaxModuleAddress, s.options.addresses);
     }},
    {"--fault", true, [](const std::string& v, SimulatorSettings& s) { return ParseFaultKind(v, s.fault); }},
    {"--fault-count", true, [](const std::string& v, SimulatorSettings& s) {
         // The lower bound of 1 makes a nonzero replies mean the option was given, which the check
         // in ParseSimulatorArguments relies on.
         return ParseDecimalInto(v, 1, MaxReplies, s.fault.replies);
     }},
    {"--fault-function", true, [](const std::string& v, SimulatorSettings& s) {
         // Parsed as a code, so both 0x10 and 16 are accepted; the lower bound of 1 makes zero
         // mean "not given".
         return ParseArgumentInto(v, 1, MaxByte, s.fault.onlyFunction);
     }},
    {"--fault-address", true, [](const std::string& v, SimulatorSettings& s) {
         // The optional is filled only on success, so it stays empty, meaning every module, unless
         // a valid address was given.
         const auto address = ParseDecimalNumber(v, modbus::MinModuleAddress, modbus::MaxModuleAddress);
         if (address)
             s.faultAddress = static_cast<uint8_t>(*address);
         return address.has_value();
     }},
    {"--alarm", true, [](const std::string& v, SimulatorSettings& s) {
         if (v == "on")
             s.alarm = AlarmMode::ForcedOn;
         else if (v == "off")
             s.alarm = AlarmMode::ForcedOff;
         else if (v == "auto")
             s.alarm = AlarmMode::ByPower;
         else
             return false;
         return true;
     }},
}};
} // namespace

bool ParseFaultKind(const std::string& text, Fault& fault)
{
    // Without a colon, find gives npos, and substr(0, npos) takes the whole text as the name.
    const std::size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    for (const FaultName& f : FaultNames) {
        const bool takesValue = f.value != FaultValue::None;
        // A name matches only when a colon is present exactly when the kind takes a value, so
        // "delay" alone and "silent:3" both fail.
        if (name != f.name || takesValue != (colon != std::string::npos))
            continue;
        fault.kind = f.kind;
        // When colon is npos, colon + 1 wraps to 0 and value is the whole text, but only the None
        // case gets there, and it never reads value.
        const std::string value = text.substr(colon + 1);
        switch (f.value) {
        case FaultValue::None: return true;
        // For example, "noise:300" gives false because 300 exceeds MaxNoiseBytes (256). fault.kind
        // has already been set at that point.
        case FaultValue::Decimal: return ParseDecimalInto(value, f.min, f.max, fault.value);
        // For example, "exception:0x03" is read as a code within 1..255.
        case FaultValue::Code: return ParseArgumentInto(value, f.min, f.max, fault.value);
        }
        // Reached only for a FaultValue other than the three handled above.
        return false;
    }
    return false;
}

ParsedSimulatorArguments ParseSimulatorArguments(const std::vector<std::string>& args)
{
    ParsedSimulatorArguments parsed;
    // A non-empty error from the per-option pass returns at once, so the cross-checks below run
    // only on settings that parsed.
    parsed.error = ApplyOptions(args, Options, parsed.settings);
    if (!parsed.error.empty())
        return parsed;
    const SimulatorSettings& s = parsed.settings;
    const std::vector<uint8_t>& addresses = s.options.addresses;
    // The checks run in order and only the first failure is reported. Zero or empty values count
    // as "not given", which is sound because their parsers refuse zero.
    if (s.fault.kind == FaultKind::None && (s.fault.replies || s.fault.onlyFunction || s.faultAddress))
        parsed.error = "--fault-count, --fault-function and --fault-address need a --fault";
    else if (const std::string wrong = AddressListError(addresses); !wrong.empty())
        parsed.error = "--address: " + wrong;
    else if (s.faultAddress && std::find(addresses.begin(), addresses.end(), *s.faultAddress) == addresses.end())
        parsed.error = "--fault-address " + std::to_string(*s.faultAddress) + " is no address of --address";
    return parsed;
}

std::string SimulatorUsage()
{
    // The std::string around the first literal makes the following + splice in
    // DefaultSimulatorLink, which is a const char*.
    return std::string(
        "Usage: vevozi-sim [options]\n"
        "\n"
        "Plays the energy-meter module on a pseudo-terminal, so that vevozi and vevozi-read\n"
        "can be used and practised with without a module on the bench. The module answers at\n"
        "address 0xF8 and at its own address, with readings that drift like a real load.\n"
        "With a list of addresses it plays an RS-485 bus: one module at each address on one\n"
        "line, each answering at its own address with its own readings (its energy counter\n"
        "starts at (address - 1) x 100 kWh), parameters and energy. At 0xF8 they all answer at\n"
        "once and the host gets their replies overlaid, the bytes OR-ed as a line with\n"
        "fail-safe bias delivers them: a reply that fails its CRC. An address that no module\n"
        "has gets no reply. Writing a module's address moves it there; an address another\n"
        "module has is refused with exception 3, and the simulator says why.\n"
        "It runs until Ctrl-C (or SIGTERM, SIGHUP, SIGQUIT), then removes its link.\n"
        "\n"
        "Options:\n"
        "  --link PATH          where to publish the line (default ") + DefaultSimulatorLink + ")\n"
        "                       an empty PATH publishes no link, only the /dev/pts device;\n"
        "                       a PATH another simulator serves, or any file or link there\n"
        "                       but a stale one to a vanished /dev/pts terminal, is refused\n"
        "  --baud N             line speed for --pace (default 9600)\n"
        "  --pace               answer at the real line speed (10 bits per byte)\n"
        "  --address LIST       the module's own address, 1 to 247 (default 1), or a bus\n"
        "                       of modules at the addresses listed, e.g. 1,3,5-8 (decimal)\n"
        "  --alarm on|off|auto  force the power alarm on or off; auto (default): on while the\n"
        "                       power is above the alarm power parameter (2300 W at start)\n"
        "  --fault KIND         misbehave on purpose, KIND one of:\n"
        "                         silent             no reply\n"
        "                         short              reply one byte short\n"
        "                         badcrc             reply with a wrong CRC\n"
        "                         exception:CODE     refuse with exception CODE (1 to 255)\n"
        "                         delay:MS           reply MS milliseconds late\n"
        "                         noise:N            N stray bytes before the reply\n"
        "                         function:CODE      reply with function code CODE (0 to 255),\n"
        "                                            valid CRC\n"
        "                         bytecount:N        register reads answered with byte count N\n"
        "                                            and N data bytes (0 to 250), valid CRC\n"
        "                         badexception:CODE  refuse with exception CODE, wrong CRC\n"
        "  --fault-count N      only the next N replies go wrong, then the module recovers\n"
        "  --fault-function FN  only replies to function FN go wrong (e.g. 0x10, 4)\n"
        "  --fault-address N    only the module at address N misbehaves (default: every one)\n"
        "  --version            the program's version\n"
        "  --help               this text\n"
        "\n"
        "Training without a module:\n"
        "  vevozi-sim &\n"
        "  export VEVOZI_COM1=" + DefaultSimulatorLink + "\n"
        "  vevozi          (choose COM1, then Start Measure)\n"
        "  vevozi-read --port 1 --interval 500\n";
}
