#pragma once
// The vevozi-read command line, parsed into settings without touching anything.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr unsigned ReadUntilStopped = 0;

struct ReaderSettings {
    uint8_t port = 1;                     // COM port number
    std::string device;                   // a device path to use for that port instead
    uint32_t baudRate = 9600;
    std::optional<unsigned> intervalMs;   // repeat reads this far apart
    std::optional<unsigned> count;        // stop after this many reads
    bool csv = false;
    bool help = false;

    // How many reads: one unless repetition was asked for; ReadUntilStopped for no limit.
    unsigned Reads() const;
    // The pause between reads; the window's own 500 ms unless given.
    std::chrono::milliseconds Interval() const;
};

struct ParsedReaderArguments {
    ReaderSettings settings;
    std::string error;  // empty when the command line was good
};

ParsedReaderArguments ParseReaderArguments(const std::vector<std::string>& args);
std::string ReaderUsage();
