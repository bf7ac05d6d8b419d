// The endpoint and the line protocol against the real servers a site runs: Prometheus scrapes
// the endpoint and its query API gives the values back; promtool checks the text; InfluxDB takes
// a line and gives it back to a query.
#include "outputs/MetricsServer.h"

#include "tests/support/Promtool.h"
#include "tests/support/TestInfluxDb.h"
#include "tests/support/TestPrometheus.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {
using namespace std::chrono_literals;

// Builds a Prometheus text exposition for one device with a gauge and a counter, each with HELP
// and TYPE lines; only the voltage sample varies, so a test can publish a new reading and watch
// the scraped value change. The energy stays at 36000000 J, which is 10000 Wh times 3600.
std::string Exposition(const std::string& voltage)
{
    return "# HELP vevozi_voltage_volts Voltage at the module's terminals.\n"
           "# TYPE vevozi_voltage_volts gauge\n"
           "vevozi_voltage_volts{device=\"bench_pc_com1\",port=\"COM1\"} " + voltage + "\n"
           "# HELP vevozi_energy_joules_total Energy counted by the module.\n"
           "# TYPE vevozi_energy_joules_total counter\n"
           "vevozi_energy_joules_total{device=\"bench_pc_com1\",port=\"COM1\"} 36000000\n";
}

// One promtool run: the text to check, the exit code expected, and a piece of text that must
// appear in stdout or stderr.
struct PromtoolCase {
    const char* what;
    std::string text;
    int exitCode;
    const char* says;   // in what promtool writes
};

TEST(Promtool, ChecksTheExpositionText)
{
    // The table expects exit 3 for the two lint complaints and 1 for the text that does not parse.
    // The clean case searches for an empty string, which find always locates at 0, so only its
    // exit code is tested.
    const PromtoolCase cases[] = {
        {"clean", Exposition("230.1"), 0, ""},
        // Prometheus wants base units: energy in joules, not watt-hours.
        {"energy in watt-hours", "# HELP meter_energy_watt_hours_total Energy.\n# TYPE meter_energy_watt_hours_total "
                                 "counter\nmeter_energy_watt_hours_total 10000\n", 3, "use base unit"},
        {"a counter without _total", "# HELP meter_energy Energy.\n# TYPE meter_energy counter\nmeter_energy 1\n", 3,
         "counter metrics should have \"_total\" suffix"},
        {"no value", "vevozi_voltage_volts{device=\"a\"}\n", 1, "expected float as value"},
    };
    for (const PromtoolCase& c : cases) {
        const ProcessResult result = CheckMetricsWithPromtool(c.text);
        EXPECT_TRUE(result.exited) << c.what;
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what << ": " << result.out << result.err;
        // Output from both streams is joined, so the check passes wherever promtool prints the
        // message.
        EXPECT_NE((result.out + result.err).find(c.says), std::string::npos) << c.what << ": " << result.out
                                                                             << result.err;
    }
}

TEST(Prometheus, ScrapesTheEndpointAndGivesTheValuesBack)
{
    // Port 0 lets the system pick a free port; Port() is read only after Start, when the real port
    // is known.
    MetricsServer server(MetricsServerSettings{ListenAddress{"127.0.0.1", 0}, {}});
    ASSERT_EQ(server.Start().text, "");
    // Publishing before Prometheus starts means the very first scrape already finds values.
    server.Publish(Exposition("230.1"));
    TestPrometheus prometheus("127.0.0.1:" + std::to_string(server.Port()));
    ASSERT_TRUE(prometheus.Start()) << prometheus.Log();

    // The job label is added by Prometheus at scrape time and is not in the exposition; the full
    // label set picks out exactly the one voltage series.
    const std::string voltage = "vevozi_voltage_volts{device=\"bench_pc_com1\",port=\"COM1\",job=\"vevozi\"}";
    EXPECT_TRUE(prometheus.WaitForValue(voltage, "230.1", TestPrometheus::FirstSampleWithin))
        << prometheus.Query(voltage) << "\n" << prometheus.Log();
    // This selector names only the device label, and Prometheus matches any series carrying it, so
    // the port and job labels need not be given.
    EXPECT_EQ(prometheus.Value("vevozi_energy_joules_total{device=\"bench_pc_com1\"}"), "36000000");
    // Prometheus writes up for each scrape target, with 1 when the last scrape succeeded.
    EXPECT_EQ(prometheus.Value("up{job=\"vevozi\"}"), "1");
    // The next reading, at the next scrape.
    server.Publish(Exposition("229.4"));
    // The new text is picked up only at a later scrape, so this waits up to 30 seconds instead of
    // reading at once.
    EXPECT_TRUE(prometheus.WaitForValue(voltage, "229.4", 30s)) << prometheus.Query(voltage);
}

TEST(InfluxDb, TakesLineProtocolAndGivesItBack)
{
    TestInfluxDb influx;
    ASSERT_TRUE(influx.Start()) << influx.Log();
    ASSERT_TRUE(influx.CreateDatabase("vevozi")) << influx.Log();

    // The i suffix makes energy_wh an integer field, and the trailing number is the time in
    // nanoseconds.
    const HttpAnswer written = influx.Write(
        "vevozi", "meter,device=bench_pc_com1 voltage_v=230.1,energy_wh=10000i,alarm=false 1797136557000000000\n");
    EXPECT_EQ(written.status, 204) << written.body << written.error;
    // A field with no value is refused with 400, and nothing is stored, so the query below still
    // finds one row.
    const HttpAnswer bad = influx.Write("vevozi", "meter,device=bench_pc_com1 voltage_v=\n");
    EXPECT_EQ(bad.status, 400) << bad.body;
    EXPECT_NE(bad.body.find("unable to parse"), std::string::npos) << bad.body;

    const HttpAnswer answer = influx.Query("vevozi", "SELECT voltage_v, energy_wh, alarm FROM meter");
    ASSERT_EQ(answer.status, 200) << answer.body << answer.error;
    // The InfluxDB 1.x query answer nests each statement's rows under results, then series.
    const nlohmann::json series = nlohmann::json::parse(answer.body, nullptr, false)["results"][0]["series"];
    ASSERT_TRUE(series.is_array() && series.size() == 1) << answer.body;
    EXPECT_EQ(series[0]["name"], "meter");
    EXPECT_EQ(series[0]["columns"], nlohmann::json::parse(R"(["time","voltage_v","energy_wh","alarm"])"));
    // The values come back typed as written: 230.1 as a float, 10000 as an integer, false as a
    // boolean, and the nanosecond time as text in whole seconds.
    EXPECT_EQ(series[0]["values"], nlohmann::json::parse(R"([["2026-12-13T04:35:57Z",230.1,10000,false]])"));
}
} // namespace
