#pragma once
// vevozi-read as the tests run it against the simulated module, and readers of what it wrote.
#include "tests/readings/StrictCsv.h"
#include "tests/support/ChildProcess.h"
#include "tests/tools/HostLineFixture.h"
#include "transport/ComPortName.h"

#include <cctype>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

namespace reader_test {
using namespace std::chrono;

inline const std::string Reader = VEVOZI_READ_BINARY;
constexpr milliseconds RunWithin{10000};
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// "2024-05-01T10:34:56.789Z"
inline bool IsIsoUtcTime(const std::string& t)
{
    const std::string shape = "dddd-dd-ddTdd:dd:dd.dddZ";
    if (t.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(t[i])) != 0;
        if (shape[i] == 'd' ? !digit : t[i] != shape[i])
            return false;
    }
    return true;
}

// "2024-05-01T10:34:56.789Z" as milliseconds since the epoch.
inline long long IsoMilliseconds(const std::string& t)
{
    std::tm tm{};
    tm.tm_year = std::stoi(t.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(t.substr(5, 2)) - 1;
    tm.tm_mday = std::stoi(t.substr(8, 2));
    tm.tm_hour = std::stoi(t.substr(11, 2));
    tm.tm_min = std::stoi(t.substr(14, 2));
    tm.tm_sec = std::stoi(t.substr(17, 2));
    return static_cast<long long>(::timegm(&tm)) * 1000 + std::stoi(t.substr(20, 3));
}

inline const CsvRecord CsvHeader{"time", "voltage_v", "current_a", "power_w", "energy_wh",
                          "frequency_hz", "power_factor", "alarm", "error", "error_kind"};

inline std::vector<CsvRecord> CsvOf(const std::string& text)
{
    const auto records = ParseStrictCsv(text);
    EXPECT_TRUE(records.has_value()) << text;
    return records.value_or(std::vector<CsvRecord>{});
}

// The rows after the header, which must be the one every CSV starts with (or `header`).
inline std::vector<CsvRecord> CsvRowsOf(const std::string& text, const CsvRecord& header = CsvHeader)
{
    std::vector<CsvRecord> records = CsvOf(text);
    if (records.empty() || records.front() != header) {
        ADD_FAILURE() << "no CSV header in: " << text;
        return {};
    }
    records.erase(records.begin());
    return records;
}

inline std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The last line on stderr: the run's summary.
inline std::string SummaryOf(const std::string& err)
{
    const std::vector<std::string> lines = LinesOf(err);
    return lines.empty() ? std::string() : lines.back();
}

// The simulator is the module; the reader, run as a process, is the host.
class ReaderProgram : public HostLineFixture {
protected:
    explicit ReaderProgram(SimulatorOptions options = {}) : HostLineFixture(std::move(options)) {}

    void SetUp() override
    {
        HostLineFixture::SetUp();
        host.reset();  // the reader is the host here
    }
};

} // namespace reader_test
