/*
 * Turns the vevozi-read command line into ReaderSettings through a table of options. Each option
 * names itself, says whether a value follows, and checks and stores that value. ApplyOptions stops
 * at the first option that is unknown, lacks its value or is refused.
 */
#include "tools/reader/ReaderArguments.h"

#include "tools/common/ArgumentNumber.h"
#include "tools/common/OptionTable.h"

#include <algorithm>
#include <array>

namespace {
constexpr unsigned DefaultIntervalMs = 500;  // the window's pause between reads
// This fits the uint8_t port field, so every accepted number is stored whole.
constexpr unsigned long MaxPort = 255;
constexpr unsigned long MaxIntervalMs = 24UL * 3600 * 1000;
constexpr unsigned long MaxCount = 1000000000;
// The rates the serial port supports.
constexpr std::array<unsigned long, 8> BaudRates{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

using Option = CommandOption<ReaderSettings>;
const std::array<Option, 7> Options{{
    {"--help", false, [](const std::string&, ReaderSettings& s) {
         s.help = true;
         return true;
     }},
    {"--port", true, [](const std::string& v, ReaderSettings& s) {
         return ParseArgumentInto(v, 1, MaxPort, s.port);
     }},
    {"--device", true, [](const std::string& v, ReaderSettings& s) {
         // The path is stored before the check, but an empty one is refused and ends parsing with
         // an error.
         s.device = v;
         return !v.empty();
     }},
    {"--baud", true, [](const std::string& v, ReaderSettings& s) {
         // The number must parse and then be one of the listed rates: "0x2580" is 9600 and passes,
         // while "10000" parses but is refused, leaving the baud rate as it was.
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
    {"--csv", false, [](const std::string&, ReaderSettings& s) {
         s.csv = true;
         return true;
     }},
}};
} // namespace

unsigned ReaderSettings::Reads() const
{
    // A count wins: "--count 5 --interval 100" gives 5, "--interval 100" alone gives
    // ReadUntilStopped, and neither gives one read.
    if (count)
        return *count;
    return intervalMs ? ReadUntilStopped : 1;
}

std::chrono::milliseconds ReaderSettings::Interval() const
{
    // This applies with --count alone, so "--count 3" reads three times 500 ms apart.
    return std::chrono::milliseconds(intervalMs.value_or(DefaultIntervalMs));
}

ParsedReaderArguments ParseReaderArguments(const std::vector<std::string>& args)
{
    ParsedReaderArguments parsed;
    // On error the settings keep whatever the options before the bad one applied, so only an empty
    // error makes them usable.
    parsed.error = ApplyOptions(args, Options, parsed.settings);
    return parsed;
}

std::string ReaderUsage()
{
    // The ranges and defaults named here repeat MaxPort, BaudRates, DefaultIntervalMs and
    // ReaderSettings' initial values, so change them together.
    return "Usage: vevozi-read [options]\n"
           "\n"
           "Reads the energy-meter module's measurements and prints them as the vevozi window\n"
           "shows them: voltage, current, power, energy, frequency, power factor and the power\n"
           "alarm.\n"
           "\n"
           "Options:\n"
           "  --port N       COM port number, 1 to 255 (default 1): the device in VEVOZI_COM<N>\n"
           "                 when that is set, else /dev/ttyUSB<N-1>\n"
           "  --device PATH  use this serial device for the port instead (e.g. /dev/ttyS0,\n"
           "                 /tmp/vevozi-sim/COM1)\n"
           "  --baud N       1200, 2400, 4800, 9600 (default), 19200, 38400, 57600 or 115200\n"
           "  --interval MS  read again every MS milliseconds, until Ctrl-C or --count reads\n"
           "  --count N      stop after N reads (every 500 ms unless --interval is given)\n"
           "  --csv          CSV instead of text: a header row, then one row per read with its\n"
           "                 time in ISO-8601 UTC\n"
           "  --help         this text\n"
           "\n"
           "Exit status: 0 when every read succeeded (also when stopped with Ctrl-C),\n"
           "1 when the port did not open or a read failed, 2 for a bad command line.\n";
}
