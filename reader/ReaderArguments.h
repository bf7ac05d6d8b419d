#pragma once
// The vevozi-read command line, and the configuration file it may name, parsed into settings
// without touching anything.
#if VEVOZI_WITH_MQTT
#include "mqtt/MqttSettings.h"
#endif
#if VEVOZI_WITH_METRICS
#include "outputs/ListenAddress.h"
#endif
#include "readings/BusModule.h"
#include "transport/PortName.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr unsigned ReadUntilStopped = 0;
constexpr unsigned NeverGiveUp = 0;

// What the program does: read the module (the usual), or one of the other jobs.
enum class ReaderMode { Read, ListPorts, Scan, Help, Version };
// How readings go to stdout.
enum class OutputFormat { Text, Csv, Json, Influx };

struct ReaderSettings {
    ReaderMode mode = ReaderMode::Read;
    uint8_t port = 1;                     // COM port number
    std::string device;                   // a device path to use for that port instead
    uint32_t baudRate = 9600;
    std::optional<unsigned> intervalMs;   // the period from one round's start to the next one's
    std::optional<unsigned> count;        // read this many slots, then stop
    unsigned maxFailures = NeverGiveUp;   // stop once every module failed this many reads in a row
    OutputFormat format = OutputFormat::Text;
    bool trace = false;                   // every frame on stderr
    // The modules on a bus, each at its own address, in the order read (--address, --config);
    // empty: the one module on the line, asked at 0xF8.
    std::vector<BusModule> modules;
#if VEVOZI_WITH_MQTT
    MqttSettings mqtt;                    // publishing to a broker as well (--mqtt ...)
#endif
#if VEVOZI_WITH_METRICS
    std::optional<ListenAddress> listen;  // serving the readings to Prometheus as well (--listen)
#endif

    // How many slots to read: one unless repetition was asked for; ReadUntilStopped for no limit
    // (--interval, or --listen: an endpoint serves for as long as it is left running).
    unsigned Reads() const;
    // The read period; the window's own 500 ms unless given.
    std::chrono::milliseconds Interval() const;
    // A run of several reads (--interval, --count or --listen given), which ends with a summary
    // line.
    bool Repeats() const { return intervalMs.has_value() || count.has_value() || Serves(); }
    // The readings served to Prometheus as well (--listen): a run until stopped.
    bool Serves() const;
};

struct ParsedReaderArguments {
    ReaderSettings settings;
    std::string error;  // empty when the command line was good; one line
};

// The command line; a configuration file it names (--config) is read first, and the options
// given on the command line take the place of what the file says.
ParsedReaderArguments ParseReaderArguments(const std::vector<std::string>& args);
// The port the reader opens: --device for the COM number when given, else where the COM
// number leads (VEVOZI_COM<n>, else /dev/ttyUSB<n-1>; COM<n> on Windows); a device named
// COM<n> is COM<n>.
PortName ReaderPort(const ReaderSettings& settings);
// For --help, in the shape help2man reads: a "Usage:" line, then each option on a line of its
// own starting with two spaces.
std::string ReaderUsage();

// Pieces the configuration file shares with the command line, each false (leaving the
// settings alone) when the value is not acceptable.
bool SetBaudRate(unsigned long baud, ReaderSettings& s);
// "1,3,5-8": decimal addresses 1 to 247 and ascending ranges of them, each address once. The
// modules keep the names and areas they had at the same address (from the file).
bool SetAddressList(const std::string& list, ReaderSettings& s);
