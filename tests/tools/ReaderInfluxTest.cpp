// vevozi-read --influx, run as a process against a simulated bus, its output written as it is
// into a real InfluxDB 1.6 (Debian's) through the HTTP write endpoint: every line is taken, a
// query gives back the values, types, tags and times the reader wrote, the failed reads as
// points without values, and a device path with a space, a comma and an equals sign intact.
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/SimulatorFixture.h"
#include "tests/support/TestInfluxDb.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

namespace {
using namespace std::chrono_literals;
using nlohmann::json;

const std::string Reader = VEVOZI_READ_BINARY;
constexpr auto RunWithin = 10s;
constexpr const char* Database = "vevozi";

// Raw counts: 230.1 V, 4.549 A, 1007.8 W, 10000 Wh, 50.0 Hz, power factor 0.96, the alarm on.
const MeasurementValues Kitchen{2301, 4549, 10078, 10000, 500, 96, AlarmOnStatus};

// The answer to an InfluxQL query, times in nanoseconds: the first series, or null.
json Series(const TestInfluxDb& influx, const std::string& influxql)
{
    const HttpAnswer answer = HttpGet(influx.Port(), "/query", {{"db", Database}, {"q", influxql}, {"epoch", "ns"}});
    const json parsed = json::parse(answer.body, nullptr, false);
    if (answer.status != 200 || parsed.is_discarded() || !parsed["results"][0].contains("series"))
        return nullptr;
    return parsed["results"][0]["series"][0];
}

// Each point of a series as its columns' values by name.
std::vector<json> Points(const json& series)
{
    std::vector<json> points;
    if (series.is_null())
        return points;
    for (const json& values : series["values"]) {
        json point;
        for (std::size_t i = 0; i < series["columns"].size(); ++i)
            point[series["columns"][i].get<std::string>()] = values[i];
        points.push_back(point);
    }
    return points;
}

// The time at the end of each line that starts with `measurement` and a comma.
std::vector<long long> TimesOf(const std::string& lines, const std::string& measurement)
{
    std::vector<long long> times;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(measurement + ",", 0) == 0)
            times.push_back(std::stoll(line.substr(line.rfind(' ') + 1)));
    return times;
}

std::vector<long long> TimesOf(const std::vector<json>& points)
{
    std::vector<long long> times;
    for (const json& point : points)
        times.push_back(point["time"].get<long long>());
    return times;
}

class ReaderToInfluxDb : public SimulatorFixture {
protected:
    ReaderToInfluxDb() : SimulatorFixture(SimulatorOptions{"", 9600, false, {1, 2}}) {}
};

TEST_F(ReaderToInfluxDb, TakesEveryLineAndGivesTheValuesBack)
{
    sim.At(1).SetScriptedReadings(Kitchen);
    sim.At(2).SetFault(Fault{FaultKind::Silent, 0, std::nullopt, 2u});   // its first two reads fail
    const std::string device = folder / "bus a,b=c";
    ASSERT_EQ(::symlink(sim.DevicePath().c_str(), device.c_str()), 0);
    const ProcessResult run = RunTool({Reader, "--device", device, "--address", "1,2", "--name", "1=kitchen",
                                       "--influx", "--count", "4", "--interval", "100"},
                                      {}, RunWithin);
    EXPECT_EQ(run.exitCode, 1) << "a --count run with failed reads: " << run.err;
    ASSERT_EQ(TimesOf(run.out, "vevozi").size(), 6u) << run.out;
    ASSERT_EQ(TimesOf(run.out, "vevozi_failure").size(), 2u) << run.out;

    TestInfluxDb influx;
    ASSERT_TRUE(influx.Start()) << influx.Log();
    ASSERT_TRUE(influx.CreateDatabase(Database)) << influx.Log();
    const HttpAnswer written = influx.Write(Database, run.out);
    ASSERT_EQ(written.status, 204) << written.body << written.error << "\n" << run.out;

    const std::vector<json> kitchen = Points(Series(influx, "SELECT * FROM vevozi WHERE address = '1'"));
    ASSERT_EQ(kitchen.size(), 4u);
    for (const json& point : kitchen) {
        EXPECT_EQ(point["name"], "kitchen");
        EXPECT_EQ(point["port"], device) << "the escaped tag comes back as the path";
        EXPECT_EQ(point["voltage_v"], 230.1);
        EXPECT_EQ(point["current_a"], 4.549);
        EXPECT_EQ(point["power_w"], 1007.8);
        EXPECT_EQ(point["energy_wh"], 10000);
        EXPECT_EQ(point["frequency_hz"], 50.0);
        EXPECT_EQ(point["power_factor"], 0.96);
        EXPECT_EQ(point["alarm"], true);
    }
    const std::vector<json> second = Points(Series(influx, "SELECT * FROM vevozi WHERE address = '2'"));
    ASSERT_EQ(second.size(), 2u) << "its two answered reads only";
    EXPECT_TRUE(second[0]["name"].is_null());

    const std::vector<json> failures = Points(Series(influx, "SELECT * FROM vevozi_failure"));
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(TimesOf(failures), TimesOf(run.out, "vevozi_failure"));
    for (const json& point : failures) {
        EXPECT_EQ(point["address"], "2");
        EXPECT_EQ(point["kind"], "no_reply");
        EXPECT_EQ(point["error"], "no reply or reply too short");
        EXPECT_EQ(point["port"], device);
    }

    // Every point at the time its line gave, and each field of the type written.
    std::vector<long long> times = TimesOf(kitchen);
    for (long long t : TimesOf(second))
        times.push_back(t);
    std::sort(times.begin(), times.end());
    std::vector<long long> lineTimes = TimesOf(run.out, "vevozi");
    std::sort(lineTimes.begin(), lineTimes.end());
    EXPECT_EQ(times, lineTimes);
    const json types = Series(influx, "SHOW FIELD KEYS FROM vevozi");
    ASSERT_FALSE(types.is_null());
    EXPECT_EQ(types["values"], json::parse(R"([["alarm","boolean"],["current_a","float"],["energy_wh","integer"],
        ["frequency_hz","float"],["power_factor","float"],["power_w","float"],["voltage_v","float"]])"));
}
} // namespace
