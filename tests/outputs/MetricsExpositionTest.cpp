// The Prometheus exposition as a pure function of the modules' reads: the exact text for one
// module, what a failed read takes away and what it keeps, exact values at the counter's top,
// escaped labels, and promtool's verdict on what the reader serves.
#include "modbus/ModbusProtocol.h"
#include "outputs/MetricsExposition.h"
#include "tests/support/Promtool.h"

#include <gtest/gtest.h>

using namespace std::chrono;

namespace {
// A fixed read time keeps the timestamps in the expected text exact; the last-good-read samples
// print it as seconds with milliseconds, 1714559696.789.
const system_clock::time_point When{milliseconds(1714559696789)};   // 2024-05-01T10:34:56.789Z
const std::string Port = "/dev/ttyUSB0";

// Raw counts: 230.1 V, 4.549 A, 1007.8 W, `energy` Wh, 50.0 Hz, power factor 0.96.
MeasurementValues Values(uint32_t energy = 10000, uint16_t alarmStatus = 0)
{
    // The counts follow the order of the comment above, and the expected text shows their scaling:
    // 2301 gives 230.1 and 4549 gives 4.549.
    return MeasurementValues{2301, 4549, 10078, energy, 500, 96, alarmStatus};
}

ModuleMetrics Module(uint8_t address, const std::string& name = {})
{
    // This is a module before any read. An empty name leaves the name label out, as the expected
    // labels of module 2 show.
    return ModuleMetrics{BusModule{address, name, {}}, 0, {}, std::nullopt, std::nullopt};
}

Reading Failed(system_clock::time_point when, ExchangeError kind)
{
    // ExchangeError::Exception is a module's exception reply, so it is built through
    // ModuleException; every other kind is a plain failed exchange of that kind.
    return Reading::Failed(when, kind == ExchangeError::Exception ? ExchangeResult::ModuleException(2)
                                                                  : ExchangeResult::Failed(kind));
}

bool Has(const std::string& text, const std::string& line)
{
    // The newline makes a match end where the sample line ends, so a line reading 30 is not taken
    // for an expected 3.
    return text.find(line + "\n") != std::string::npos;
}

TEST(MetricsExposition, OneModuleAsPrometheusReadsIt)
{
    // There are three reads: answered, failed with no reply, then answered with the alarm on. The
    // last answer supplies every value, so the alarm reads 1 and the energy is 10001 Wh × 3600 =
    // 36003600 J. reads_total counts all 3, and no_reply counts 1.
    std::vector<ModuleMetrics> modules{Module(modbus::RequestAddress)};
    modules[0].Record(Reading::Answered(When - seconds(1), Values()));
    modules[0].Record(Failed(When - milliseconds(500), ExchangeError::NoReply));
    modules[0].Record(Reading::Answered(When, Values(10001, AlarmOnStatus)));
    const std::string labels = "{address=\"248\",port=\"/dev/ttyUSB0\"}";
    // Only the quantity families end their help with this sentence; the counters and the timestamp
    // have their own wording, because only the quantities disappear after a failed read.
    const std::string stale = " From the module's last read; absent while its last read failed.\n";
    // The text is matched exactly. Families come in a fixed order: the quantities first, then
    // reads_total, then one failure sample per kind with zeros included, and the good-read time
    // last.
    EXPECT_EQ(FormatExposition(modules, Port),
              "# HELP vevozi_voltage_volts Voltage at the module's terminals, in volts." + stale +
                  "# TYPE vevozi_voltage_volts gauge\n"
                  "vevozi_voltage_volts" + labels + " 230.1\n"
                  "# HELP vevozi_current_amperes Current through the module, in amperes." + stale +
                  "# TYPE vevozi_current_amperes gauge\n"
                  "vevozi_current_amperes" + labels + " 4.549\n"
                  "# HELP vevozi_power_watts Active power, in watts." + stale +
                  "# TYPE vevozi_power_watts gauge\n"
                  "vevozi_power_watts" + labels + " 1007.8\n"
                  "# HELP vevozi_energy_joules_total Energy the module counted since its counter was last cleared, "
                  "in joules (its watt-hours times 3600)." + stale +
                  "# TYPE vevozi_energy_joules_total counter\n"
                  "vevozi_energy_joules_total" + labels + " 36003600\n"
                  "# HELP vevozi_frequency_hertz Frequency of the mains, in hertz." + stale +
                  "# TYPE vevozi_frequency_hertz gauge\n"
                  "vevozi_frequency_hertz" + labels + " 50.0\n"
                  "# HELP vevozi_power_factor_ratio Power factor, 0 to 1." + stale +
                  "# TYPE vevozi_power_factor_ratio gauge\n"
                  "vevozi_power_factor_ratio" + labels + " 0.96\n"
                  "# HELP vevozi_power_alarm 1 while the module's power alarm is on (the power over its alarm "
                  "threshold), else 0." + stale +
                  "# TYPE vevozi_power_alarm gauge\n"
                  "vevozi_power_alarm" + labels + " 1\n"
                  "# HELP vevozi_reads_total Reads of the module, answered or failed.\n"
                  "# TYPE vevozi_reads_total counter\n"
                  "vevozi_reads_total" + labels + " 3\n"
                  "# HELP vevozi_read_failures_total Failed reads of the module by kind: port, no_reply, short_reply, "
                  "crc, unexpected_reply, other_address, exception.\n"
                  "# TYPE vevozi_read_failures_total counter\n"
                  "vevozi_read_failures_total{address=\"248\",port=\"/dev/ttyUSB0\",kind=\"port\"} 0\n"
                  "vevozi_read_failures_total{address=\"248\",port=\"/dev/ttyUSB0\",kind=\"no_reply\"} 1\n"
                  "vevozi_read_failures_total{address=\"248\",port=\"/dev/ttyUSB0\",kind=\"short_reply\"} 0\n"
                  "vevozi_read_failures_total{address=\"248\",port=\"/dev/ttyUSB0\",kind=\"crc\"} 0\n"
                  "vevozi_read_failures_total{address=\"248\",port=\"/dev/ttyUSB0\",kind=\"unexpected_reply\"} 0\n"
                  "vevozi_read_failures_total{address=\"248\",port=\"/dev/ttyUSB0\",kind=\"other_address\"} 0\n"
                  "vevozi_read_failures_total{address=\"248\",port=\"/dev/ttyUSB0\",kind=\"exception\"} 0\n"
                  "# HELP vevozi_last_good_read_timestamp_seconds When the module last answered a read, in seconds "
                  "since 1970 (UTC); absent until it has answered once.\n"
                  "# TYPE vevozi_last_good_read_timestamp_seconds gauge\n"
                  "vevozi_last_good_read_timestamp_seconds" + labels + " 1714559696.789\n");
}

// A module whose last read failed serves no values, as if they were fresh; its counters and
// the time of its last good read stay, and the values come back with its next answer.
TEST(MetricsExposition, FailedModuleKeepsItsCountersButNotItsValues)
{
    // Module 1 answers and then fails twice, so its last read failed. Module 2 answers twice, so
    // its newest values stand.
    std::vector<ModuleMetrics> modules{Module(1, "kitchen"), Module(2)};
    modules[0].Record(Reading::Answered(When, Values()));
    modules[1].Record(Reading::Answered(When, Values(20000)));
    modules[0].Record(Failed(When + seconds(1), ExchangeError::NoReply));
    modules[0].Record(Failed(When + seconds(2), ExchangeError::Exception));
    modules[1].Record(Reading::Answered(When + seconds(1), Values(20001)));
    const std::string kitchen = "{address=\"1\",name=\"kitchen\",port=\"/dev/ttyUSB0\"}";
    const std::string second = "{address=\"2\",port=\"/dev/ttyUSB0\"}";

    const std::string text = FormatExposition(modules, Port);
    for (const char* metric : {"vevozi_voltage_volts", "vevozi_current_amperes", "vevozi_power_watts",
                               "vevozi_energy_joules_total", "vevozi_frequency_hertz", "vevozi_power_factor_ratio",
                               "vevozi_power_alarm"}) {
        // The label set follows the metric name directly, so the name plus the labels finds a
        // sample of that family for that module.
        EXPECT_EQ(text.find(metric + kitchen), std::string::npos) << metric;
        EXPECT_NE(text.find(metric + second), std::string::npos) << metric;
    }
    // This is module 2's newest answer: 20001 Wh × 3600 = 72003600 J.
    EXPECT_TRUE(Has(text, "vevozi_energy_joules_total" + second + " 72003600"));
    EXPECT_TRUE(Has(text, "vevozi_reads_total" + kitchen + " 3"));
    EXPECT_TRUE(Has(text, "vevozi_reads_total" + second + " 2"));
    EXPECT_TRUE(Has(text, "vevozi_read_failures_total{address=\"1\",name=\"kitchen\",port=\"/dev/ttyUSB0\","
                          "kind=\"no_reply\"} 1"));
    EXPECT_TRUE(Has(text, "vevozi_read_failures_total{address=\"1\",name=\"kitchen\",port=\"/dev/ttyUSB0\","
                          "kind=\"exception\"} 1"));
    EXPECT_TRUE(Has(text, "vevozi_read_failures_total{address=\"2\",port=\"/dev/ttyUSB0\",kind=\"no_reply\"} 0"));
    // Kitchen's good-read time stays at When through its two later failures. Module 2's time has
    // moved on to When plus one second.
    EXPECT_TRUE(Has(text, "vevozi_last_good_read_timestamp_seconds" + kitchen + " 1714559696.789"));
    EXPECT_TRUE(Has(text, "vevozi_last_good_read_timestamp_seconds" + second + " 1714559697.789"));

    // The next answer brings kitchen's values back: 10002 Wh × 3600 = 36007200 J, and its
    // good-read time moves to When plus three seconds.
    modules[0].Record(Reading::Answered(When + seconds(3), Values(10002)));
    const std::string again = FormatExposition(modules, Port);
    EXPECT_TRUE(Has(again, "vevozi_energy_joules_total" + kitchen + " 36007200"));
    EXPECT_TRUE(Has(again, "vevozi_last_good_read_timestamp_seconds" + kitchen + " 1714559699.789"));
}

TEST(MetricsExposition, ModuleThatNeverAnsweredHasCountersOnly)
{
    std::vector<ModuleMetrics> modules{Module(7)};
    // Before any read, no line holds the good-read family's name, so even its HELP and TYPE lines
    // are left out.
    EXPECT_EQ(FormatExposition(modules, Port).find("vevozi_last_good_read"), std::string::npos);
    modules[0].Record(Failed(When, ExchangeError::CrcMismatch));
    const std::string text = FormatExposition(modules, Port);
    // rfind at position 0 checks a prefix: the text must open with the reads_total family, so no
    // quantity family is written with HELP and TYPE lines but no sample.
    EXPECT_EQ(text.rfind("# HELP vevozi_reads_total ", 0), 0u) << "no quantity families without samples:\n" << text;
    EXPECT_TRUE(Has(text, "vevozi_read_failures_total{address=\"7\",port=\"/dev/ttyUSB0\",kind=\"crc\"} 1"));
    EXPECT_EQ(text.find("vevozi_last_good_read"), std::string::npos);
}

// Joules are watt-hours times 3600: an integer, exact at the top of the module's counter, far
// within a double's exact integers.
TEST(MetricsExposition, EnergyInJoulesIsExactAtTheCountersTop)
{
    // 4294967295 is the largest uint32_t, the top of the counter. Times 3600 it is 15461882262000,
    // which must print as a plain integer with no exponent or rounding.
    std::vector<ModuleMetrics> modules{Module(modbus::RequestAddress)};
    modules[0].Record(Reading::Answered(When, Values(4294967295u)));
    EXPECT_TRUE(Has(FormatExposition(modules, Port),
                    "vevozi_energy_joules_total{address=\"248\",port=\"/dev/ttyUSB0\"} 15461882262000"));
}

TEST(MetricsExposition, PortLabelIsEscaped)
{
    std::vector<ModuleMetrics> modules{Module(3)};
    modules[0].Record(Reading::Answered(When, Values()));
    const std::string text = FormatExposition(modules, "/dev/a \"b\"\\c\nd");
    EXPECT_TRUE(Has(text, "vevozi_reads_total{address=\"3\",port=\"/dev/a \\\"b\\\"\\\\c\\nd\"} 1")) << text;
    const ProcessResult check = CheckMetricsWithPromtool(text);
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err << text;
}

// promtool parses and lints what a bus serves: at the start, with answers and with failures of
// every kind.
TEST(MetricsExposition, PromtoolFindsNothingToSay)
{
    // The check runs first with no reads at all. It runs again after answers, one with the alarm
    // on, and module 2 failing once with each kind, so module 2 ends on a failed read.
    std::vector<ModuleMetrics> modules{Module(1, "kitchen"), Module(2, "heat-pump"), Module(3)};
    const ProcessResult fresh = CheckMetricsWithPromtool(FormatExposition(modules, Port));
    EXPECT_TRUE(fresh.exited);
    EXPECT_EQ(fresh.exitCode, 0) << fresh.out << fresh.err;
    modules[0].Record(Reading::Answered(When, Values()));
    modules[2].Record(Reading::Answered(When, Values(7, AlarmOnStatus)));
    for (ExchangeError kind : FailureKinds)
        modules[1].Record(Failed(When, kind));
    const std::string text = FormatExposition(modules, Port);
    const ProcessResult check = CheckMetricsWithPromtool(text);
    EXPECT_TRUE(check.exited);
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err << text;
    // Empty output means promtool printed no lint warnings either, not just that it exited with 0.
    EXPECT_EQ(check.out + check.err, "");
}
} // namespace
