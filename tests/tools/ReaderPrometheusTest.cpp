// vevozi-read --listen, run as a process against the simulated modules, scraped by a real
// Prometheus (Debian's): the values Prometheus gives back through its query API are those the
// reader read, for a bus of two modules and for the one module on the line; a module whose
// reads fail loses its values there but keeps its counters; promtool finds nothing wrong with
// what the endpoint serves.
#include "tests/readings/StrictCsv.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/Promtool.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/SimulatorFixture.h"
#include "tests/support/TestPrometheus.h"

#include "modbus/ModbusProtocol.h"

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>

namespace {
using namespace std::chrono_literals;

const std::string Reader = VEVOZI_READ_BINARY;
constexpr auto RunWithin = 10s;
constexpr auto ScrapedWithin = 30s;   // a few scrapes on a loaded machine
constexpr int Baud = 1200;

// The modules' readings, raw counts in MeasurementValues' order: voltage (0.1 V), current (mA),
// power (0.1 W), energy (Wh), frequency, power factor and alarm status.
constexpr uint16_t Frequency = 499;     // 49.9 Hz
constexpr uint16_t PowerFactor = 96;    // 0.96

// Each quantity as Prometheus has it: its metric, the CSV column the reader printed it in, and
// the factor between them (joules per watt-hour).
struct Served {
    const char* metric;
    const char* column;
    double factor;
};

const Served ServedQuantities[] = {
    {"vevozi_voltage_volts", "voltage_v", 1},           {"vevozi_current_amperes", "current_a", 1},
    {"vevozi_power_watts", "power_w", 1},               {"vevozi_energy_joules_total", "energy_wh", 3600},
    {"vevozi_frequency_hertz", "frequency_hz", 1},      {"vevozi_power_factor_ratio", "power_factor", 1},
};

using Row = std::map<std::string, std::string>;

// The last CSV row the reader printed for the module at `address` (any module: ""), by column.
Row LastRowOf(const std::string& out, const std::string& address)
{
    const auto records = ParseStrictCsv(out.substr(0, out.rfind('\n') + 1));
    if (!records || records->size() < 2)
        return {};
    const CsvRecord& header = records->front();
    for (auto record = records->rbegin(); record != records->rend() - 1; ++record) {
        Row row;
        for (std::size_t i = 0; i < header.size() && i < record->size(); ++i)
            row[header[i]] = (*record)[i];
        if (address.empty() || row["address"] == address)
            return row;
    }
    return {};
}

class ReaderServesPrometheus : public SimulatorFixture {
protected:
    // The simulator answers at once, in this process, which waits on Prometheus meanwhile: at
    // 1200 baud a module of the bus gets 117 ms to answer before its read fails, far beyond a
    // loaded machine's late wake-up (at 9600 baud 45 ms, which it may reach). A round then takes
    // 620 ms on the line.
    explicit ReaderServesPrometheus(std::vector<uint8_t> addresses = {1, 2})
        : SimulatorFixture(SimulatorOptions{"", Baud, false, std::move(addresses)})
    {
    }

    void SetUp() override
    {
        reservation = ReserveLoopbackPort(port);
        ASSERT_TRUE(reservation.Valid());
        SimulatorFixture::SetUp();
    }

    std::string Endpoint() const { return "127.0.0.1:" + std::to_string(port); }

    std::unique_ptr<ChildProcess> StartReader(const std::vector<std::string>& extra)
    {
        std::vector<std::string> args{Reader,  "--device", sim.DevicePath(), "--baud",     std::to_string(Baud),
                                      "--csv", "--interval", "1000",          "--listen", Endpoint()};
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<ChildProcess>(args);
    }

    // Each quantity of the module Prometheus gives back as the reader printed it last.
    void ExpectServedAsRead(const TestPrometheus& prometheus, ChildProcess& reader, const std::string& selector,
                            const std::string& address)
    {
        // Takes in what the reader printed up to its next row.
        const std::string& out = reader.OutputSoFar();
        ASSERT_TRUE(reader.WaitForOutputCount("\n", std::count(out.begin(), out.end(), '\n') + 1, RunWithin));
        const Row row = LastRowOf(reader.OutputSoFar(), address);
        ASSERT_FALSE(row.empty()) << reader.OutputSoFar();
        for (const Served& q : ServedQuantities) {
            const auto value = prometheus.Value(q.metric + selector);
            ASSERT_TRUE(value.has_value()) << q.metric << selector << ": " << prometheus.Query(q.metric + selector);
            EXPECT_EQ(std::stod(*value), std::stod(row.at(q.column)) * q.factor) << q.metric << selector;
        }
        EXPECT_EQ(prometheus.Value("vevozi_power_alarm" + selector), row.at("alarm") == "true" ? "1" : "0");
    }

    uint16_t port = 0;
    UniqueFd reservation;
};

TEST_F(ReaderServesPrometheus, BusOfTwoModulesAndOneThatStopsAnswering)
{
    sim.At(1).SetScriptedReadings(MeasurementValues{2301, 4549, 10078, 10000, Frequency, PowerFactor, 0});
    sim.At(2).SetScriptedReadings(
        MeasurementValues{2288, 12345, 28101, 4294967295u, Frequency, PowerFactor, AlarmOnStatus});
    const auto reader = StartReader({"--address", "1,2", "--name", "1=kitchen"});
    ASSERT_TRUE(reader->WaitForOutput(",kitchen,", RunWithin)) << reader->OutputSoFar();
    TestPrometheus prometheus(Endpoint());
    ASSERT_TRUE(prometheus.Start()) << prometheus.Log();

    const std::string kitchen = "{address=\"1\",name=\"kitchen\",port=\"" + sim.DevicePath() + "\",job=\"vevozi\"}";
    const std::string second = "{address=\"2\",name=\"\",port=\"" + sim.DevicePath() + "\"}";
    ASSERT_TRUE(prometheus.WaitForValue("vevozi_voltage_volts" + kitchen, "230.1", TestPrometheus::FirstSampleWithin))
        << prometheus.Query("vevozi_voltage_volts") << "\n" << prometheus.Log();
    ExpectServedAsRead(prometheus, *reader, kitchen, "1");
    ExpectServedAsRead(prometheus, *reader, second, "2");
    EXPECT_EQ(prometheus.Value("vevozi_energy_joules_total" + second), "15461882262000");
    EXPECT_EQ(prometheus.Value("vevozi_power_alarm" + second), "1");
    EXPECT_EQ(prometheus.Value("vevozi_read_failures_total{address=\"2\",kind=\"no_reply\"}"), "0");
    EXPECT_EQ(prometheus.Value("up{job=\"vevozi\"}"), "1");

    // Module 2 stops answering: once a scrape has counted its failures, its values are gone
    // from Prometheus (stale), its counters and last good read are not, and module 1 goes on.
    sim.At(2).SetFault(Fault{FaultKind::Silent, 0, std::nullopt, std::nullopt});
    ASSERT_TRUE(prometheus.WaitForSeries("vevozi_read_failures_total{address=\"2\",kind=\"no_reply\"} > 2", 1,
                                         ScrapedWithin))
        << prometheus.Query("vevozi_read_failures_total{address=\"2\"}");
    for (const Served& q : ServedQuantities)
        EXPECT_EQ(prometheus.SeriesCount(q.metric + second), 0u) << q.metric << ": " << prometheus.Query(q.metric);
    EXPECT_EQ(prometheus.SeriesCount("vevozi_power_alarm" + second), 0u);
    EXPECT_EQ(prometheus.SeriesCount("vevozi_reads_total" + second), 1u);
    EXPECT_EQ(prometheus.SeriesCount("vevozi_last_good_read_timestamp_seconds" + second + " < time()"), 1u);
    EXPECT_EQ(prometheus.SeriesCount("vevozi_voltage_volts" + kitchen), 1u);
    EXPECT_EQ(prometheus.Value("vevozi_read_failures_total{address=\"1\",kind=\"no_reply\"}"), "0");

    // What the endpoint serves now, a module failing, is clean for promtool.
    const HttpAnswer scrape = HttpGet(port, "/metrics");
    ASSERT_EQ(scrape.status, 200) << scrape.error;
    EXPECT_EQ(scrape.body.find("vevozi_voltage_volts{address=\"2\""), std::string::npos) << scrape.body;
    EXPECT_NE(scrape.body.find("vevozi_reads_total{address=\"2\""), std::string::npos) << scrape.body;
    const ProcessResult check = CheckMetricsWithPromtool(scrape.body);
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err << scrape.body;

    reader->Signal(SIGTERM);
    const ProcessResult run = reader->Finish(RunWithin);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

class OneModuleServesPrometheus : public ReaderServesPrometheus {
protected:
    OneModuleServesPrometheus() : ReaderServesPrometheus({1}) {}
};

// Without --address: the one module on the line, labelled with the common address 248 (0xF8).
TEST_F(OneModuleServesPrometheus, ValuesComeBackAsRead)
{
    sim.SetScriptedReadings(MeasurementValues{2297, 70196, 12345, 123456, Frequency, PowerFactor, 0});
    const auto reader = StartReader({});
    ASSERT_TRUE(reader->WaitForOutput(",229.7,", RunWithin)) << reader->OutputSoFar();
    TestPrometheus prometheus(Endpoint());
    ASSERT_TRUE(prometheus.Start()) << prometheus.Log();

    const std::string module = "{address=\"248\",port=\"" + sim.DevicePath() + "\"}";
    ASSERT_TRUE(prometheus.WaitForValue("vevozi_voltage_volts" + module, "229.7", TestPrometheus::FirstSampleWithin))
        << prometheus.Query("vevozi_voltage_volts") << "\n" << prometheus.Log();
    ExpectServedAsRead(prometheus, *reader, module, "");
    EXPECT_EQ(prometheus.Value("vevozi_energy_joules_total" + module), "444441600");
    EXPECT_EQ(prometheus.SeriesCount("vevozi_reads_total" + module + " > 0"), 1u);

    const HttpAnswer scrape = HttpGet(port, "/metrics");
    ASSERT_EQ(scrape.status, 200) << scrape.error;
    const ProcessResult check = CheckMetricsWithPromtool(scrape.body);
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err << scrape.body;

    reader->Signal(SIGTERM);
    EXPECT_EQ(reader->Finish(RunWithin).exitCode, 0);
}

// A port another program listens on: the reader says so and ends before its first read.
TEST_F(OneModuleServesPrometheus, PortInUseEndsTheRunWithTheReason)
{
    const UniqueFd other(::socket(AF_INET, SOCK_STREAM, 0));
    ASSERT_TRUE(other.Valid());
    const int on = 1;
    ::setsockopt(other.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);   // beside the reservation
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(other.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(other.Get(), 1), 0);

    const ProcessResult run = RunTool({Reader, "--device", sim.DevicePath(), "--listen", Endpoint()}, {}, RunWithin);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("vevozi-read: cannot listen on " + Endpoint() + ": Address already in use"),
              std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(sim.RequestCount(modbus::FnReadInput), 0u);
}
} // namespace
