// vevozi-read on a bus: several modules on one line, each asked at its own address, played by a
// scripted far end that answers for each address (and answers wrongly where a row says so).
#include "modbus/ModbusProtocol.h"
#include "tests/mqtt/BrokerSubscriber.h"
#include "tests/mqtt/TestBroker.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/TempDirectory.h"
#include "tests/tools/ReaderOutput.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>

using namespace reader_test;

namespace {
// The unpaced peer answers at once; 1200 baud gives a module that is not there 117 ms, far
// beyond a loaded machine's late wake-up, and still an eighth of the one module's second.
const std::string Baud = "1200";
// Indices into a CSV row under BusCsvHeader. NameColumn holds only when some module is named:
// without names the name column is dropped, and index 2 is then voltage_v.
constexpr std::size_t AddressColumn = 1;
constexpr std::size_t NameColumn = 2;
constexpr std::size_t VoltageColumn = 3;

// A measurement reply from `address`: 230.0 V plus a tenth per address, 50.0 Hz, PF 1.00.
Bytes MeasurementFrom(uint8_t address)
{
    // Ten registers: the first is voltage in tenths, 2300 + address, and the eighth and ninth are
    // 500 (50.0 Hz) and 100 (PF 1.00). Address 5 thus reads 230.5 V.
    const uint16_t registers[modbus::MeasurementRegisterCount] = {static_cast<uint16_t>(2300 + address), 0, 0, 0, 0,
                                                                  0, 0, 500, 100, 0};
    // Address, function and byte count, then each register big-endian with the high byte first.
    // WithCrc appends the checksum.
    Bytes frame{address, modbus::FnReadInput, 2 * modbus::MeasurementRegisterCount};
    for (uint16_t r : registers) {
        frame.push_back(static_cast<uint8_t>(r >> 8));
        frame.push_back(static_cast<uint8_t>(r & 0xFF));
    }
    return WithCrc(frame);
}

// `frame` as the module at `address` sends it, signed again.
Bytes FromAddress(uint8_t address, const Bytes& frame)
{
    // Drops the trailing two CRC bytes, rewrites the address byte and signs again. The result is a
    // whole, valid frame that claims to come from another module, so only the address check can
    // reject it.
    Bytes body(frame.begin(), frame.end() - 2);
    body[0] = address;
    return WithCrc(body);
}

BusReply Answering(uint8_t address)
{
    // When asked at `address` with a read of input registers, the peer answers with that address's
    // own measurement.
    return {address, modbus::FnReadInput, MeasurementFrom(address)};
}

// Mirrors the columns the tool writes with --csv; BusRowsOf parses output against this header.
const CsvRecord BusCsvHeader{"time",         "address",      "name",  "voltage_v", "current_a",
                             "power_w",      "energy_wh",    "frequency_hz", "power_factor",
                             "alarm",        "error",        "error_kind"};

std::vector<CsvRecord> BusRowsOf(const std::string& text)
{
    return CsvRowsOf(text, BusCsvHeader);
}

std::vector<std::string> Column(const std::vector<CsvRecord>& rows, std::size_t column)
{
    std::vector<std::string> values;
    // at() throws if a row is shorter than `column`, instead of reading past its end.
    for (const CsvRecord& row : rows)
        values.push_back(row.at(column));
    return values;
}

std::vector<std::string> Repeated(std::vector<std::string> round, int times)
{
    std::vector<std::string> all;
    // With --count N each module is read once per round, so one round's expected column repeats N
    // times.
    for (int i = 0; i < times; ++i)
        all.insert(all.end(), round.begin(), round.end());
    return all;
}

std::vector<std::string> Base(const std::vector<std::string>& extra, const ScriptedPeer& peer)
{
    // Every run talks to the scripted peer at 1200 baud; the test's own options follow.
    std::vector<std::string> args{Reader, "--device", peer.DevicePath(), "--baud", Baud};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

TEST(ReaderBus, ReadsEveryModuleInTurnEachAtItsAddressOneRowEach)
{
    // The order "5,1,3" is the order of reading, not a numeric order, as the rows and
    // RequestAddresses both show.
    ScriptedPeer peer(std::vector<BusReply>{Answering(1), Answering(3), Answering(5)});
    ASSERT_TRUE(peer.Valid());
    const ProcessResult run = RunTool(
        Base({"--address", "5,1,3", "--name", "3=kitchen", "--csv", "--count", "2", "--interval", "1000"}, peer), {},
        RunWithin);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    const std::vector<CsvRecord> rows = BusRowsOf(run.out);
    EXPECT_EQ(Column(rows, AddressColumn), Repeated({"5", "1", "3"}, 2));
    EXPECT_EQ(Column(rows, NameColumn), Repeated({"", "", "kitchen"}, 2));
    EXPECT_EQ(Column(rows, VoltageColumn), Repeated({"230.5", "230.1", "230.3"}, 2)) << "each its own module's";
    EXPECT_EQ(peer.RequestAddresses(), (std::vector<uint8_t>{5, 1, 3, 5, 1, 3}));
    // One statistics line per module in the order asked, the named one as "kitchen (address 3)",
    // then a totals line over all six reads.
    EXPECT_EQ(LinesOf(run.err),
              (std::vector<std::string>{
                  "vevozi-read: address 5: 2 reads, 2 answered, 0 failed (0.0 % loss), longest outage 0.0 s",
                  "vevozi-read: address 1: 2 reads, 2 answered, 0 failed (0.0 % loss), longest outage 0.0 s",
                  "vevozi-read: kitchen (address 3): 2 reads, 2 answered, 0 failed (0.0 % loss), longest outage 0.0 s",
                  "vevozi-read: 6 reads of 3 modules, 6 answered, 0 failed (0.0 % loss), 0 slots skipped"}));
}

TEST(ReaderBus, OneModuleOfABusIsNamedOnTheSummaryLine)
{
    ScriptedPeer peer(std::vector<BusReply>{Answering(4)});
    ASSERT_TRUE(peer.Valid());
    const ProcessResult run =
        RunTool(Base({"--address", "4", "--json", "--count", "2", "--interval", "10"}, peer), {}, RunWithin);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    // At 1200 baud the round is 33 bytes of 10 bits (275 ms), a 5 ms turnaround and 3.5 characters
    // of silence (29.2 ms): 309.2 ms, rounded up to 310. With a single module, its statistics line
    // carries the skipped-slot count and no totals line follows.
    EXPECT_EQ(LinesOf(run.err),
              (std::vector<std::string>{
                  "vevozi-read: 1 module takes 310 ms a round at 1200 baud, more than the interval of 10 ms: "
                  "reading it back to back (the shortest interval that fits is 310 ms)",
                  "vevozi-read: address 4: 2 reads, 2 answered, 0 failed (0.0 % loss), longest outage 0.0 s, "
                  "0 slots skipped"}));
}

TEST(ReaderBus, CrosstalkIsAFailedReadOfItsModuleNeverAReading)
{
    // Asked at 3, the far end answers as module 4 would: a whole, well-signed measurement.
    ScriptedPeer peer(std::vector<BusReply>{Answering(1), {3, modbus::FnReadInput, MeasurementFrom(4)}, Answering(5)});
    ASSERT_TRUE(peer.Valid());
    const ProcessResult run =
        RunTool(Base({"--address", "1,3,5", "--json", "--count", "2", "--interval", "100"}, peer), {}, RunWithin);
    // Any failed read makes a --count run end with ExitFailed, even though every other read
    // succeeded.
    EXPECT_EQ(run.exitCode, ExitFailed) << "a --count run with failed reads";
    const std::vector<std::string> lines = LinesOf(run.out);
    ASSERT_EQ(lines.size(), 6u) << run.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(lines[i])).object();
        // Rows follow the asked order 1, 3, 5 in each of the two rounds.
        const int asked[] = {1, 3, 5};
        EXPECT_EQ(o["address"].toInt(), asked[i % 3]) << lines[i];
        EXPECT_FALSE(o.contains("name")) << lines[i];
        if (o["address"].toInt() == 3) {
            EXPECT_FALSE(o.contains("voltage_v")) << lines[i];
            EXPECT_EQ(o["error_kind"].toString().toStdString(), "other_address") << lines[i];
        } else {
            // MeasurementFrom gives address a a voltage of 230.0 + a/10, so 230.1 and 230.5.
            EXPECT_DOUBLE_EQ(o["voltage_v"].toDouble(), 230.0 + o["address"].toInt() / 10.0) << lines[i];
        }
    }
    EXPECT_NE(run.err.find(" (" + peer.DevicePath() + ") address 3: Failed to read! reply from another address\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("vevozi-read: address 3: 2 reads, 0 answered, 2 failed (100.0 % loss), "), std::string::npos)
        << run.err;
    // 2 failed of 6 reads is 33.3%.
    EXPECT_EQ(SummaryOf(run.err), "vevozi-read: 6 reads of 3 modules, 4 answered, 2 failed (33.3 % loss), 0 slots skipped");
}

TEST(ReaderBus, TextNamesEachModuleAndLeavesOutASilentOne)
{
    ScriptedPeer peer(std::vector<BusReply>{Answering(1), Answering(2)});
    ASSERT_TRUE(peer.Valid());
    // "1-3" asks addresses 1, 2 and 3; only 1 and 2 answer.
    const ProcessResult run = RunTool(Base({"--address", "1-3", "--name", "2=heat_pump"}, peer), {}, RunWithin);
    EXPECT_EQ(run.exitCode, ExitFailed) << "module 3 did not answer";
    const std::vector<std::string> lines = LinesOf(run.out);
    // Module 3 leaves nothing on stdout; its failure appears only on stderr.
    ASSERT_EQ(lines.size(), 17u) << run.out;   // two modules: a name and seven lines each, a blank between
    EXPECT_EQ(lines[0], "address 1");
    EXPECT_EQ(lines[1].rfind("Voltage            230.1 V", 0), 0u) << lines[1];
    EXPECT_EQ(lines[8], "");
    EXPECT_EQ(lines[9], "heat_pump (address 2)");
    EXPECT_EQ(lines[10].rfind("Voltage            230.2 V", 0), 0u) << lines[10];
    EXPECT_NE(run.err.find("address 3: Failed to read! no reply or reply too short\n"), std::string::npos) << run.err;
}

TEST(ReaderBus, ASilentModuleCostsItsShortTimeOutNotTheOneModulesSecond)
{
    // Three rounds with module 2 silent: with the one module's time-out (about a second a read)
    // they would take over three seconds; the bus's costs 117 ms at 1200 baud.
    constexpr milliseconds Within{2500};
    ScriptedPeer peer(std::vector<BusReply>{Answering(1), Answering(3)});
    ASSERT_TRUE(peer.Valid());
    const auto start = steady_clock::now();
    const ProcessResult run =
        RunTool(Base({"--address", "1-3", "--csv", "--count", "3", "--interval", "1"}, peer), {}, RunWithin);
    const auto took = steady_clock::now() - start;
    const std::vector<CsvRecord> rows = CsvOf(run.out);
    // The header plus three rounds of three modules.
    ASSERT_EQ(rows.size(), 10u) << run.out;
    // Column 10 is error_kind; begin() + 1 skips the header.
    EXPECT_EQ(Column({rows.begin() + 1, rows.end()}, 10),   // error_kind: only module 2 failed
              Repeated({"", "no_reply", ""}, 3));
    EXPECT_LT(took, Within) << run.err;
    // The round-too-long line is printed once per run, not once per round.
    EXPECT_NE(run.err.find("vevozi-read: 3 modules take "), std::string::npos) << "said once: " << run.err;
}

TEST(ReaderBus, MaxFailuresEndsTheRunOnlyWhenEveryModuleReachedIt)
{
    ScriptedPeer peer(std::vector<BusReply>{Answering(1)});
    ASSERT_TRUE(peer.Valid());
    // Module 2 fails every read, module 1 none: the run goes on to its count.
    const ProcessResult one =
        RunTool(Base({"--address", "1,2", "--csv", "--count", "4", "--interval", "20", "--max-failures", "2"}, peer),
                {}, RunWithin);
    const std::vector<CsvRecord> records = CsvOf(one.out);
    // The header plus four rounds of two modules: with one module still answering, --max-failures
    // does not end the run.
    ASSERT_EQ(records.size(), 9u) << one.out;
    EXPECT_EQ(records.front().at(AddressColumn), "address");
    EXPECT_EQ(records.front().at(NameColumn), "voltage_v") << "no names: the address column alone";
    EXPECT_EQ(SummaryOf(one.err), "vevozi-read: 8 reads of 2 modules, 4 answered, 4 failed (50.0 % loss), 0 slots skipped");

    // Neither answers: the run ends once both failed twice in a row.
    const ProcessResult both =
        RunTool(Base({"--address", "7,8", "--csv", "--interval", "20", "--max-failures", "2"}, peer), {}, RunWithin);
    EXPECT_EQ(both.exitCode, ExitFailed);
    EXPECT_EQ(CsvOf(both.out).size(), 5u) << both.out;
    EXPECT_EQ(SummaryOf(both.err), "vevozi-read: 4 reads of 2 modules, 0 answered, 4 failed (100.0 % loss), 0 slots skipped");
}

TEST(ReaderBusScan, AsksEachAddressAndListsTheModulesWithTheirParameters)
{
    // Module 2 answers (current ratio 1, alarm power 2300 W); at 4 another module answers as 5;
    // at 9 a reply with a wrong CRC. Nothing at the others.
    Bytes spoiled = FromAddress(9, GoodReply(modbus::FnReadHolding));
    // Flipping the low bit of the last CRC byte leaves the frame whole but fails its checksum.
    spoiled.back() ^= 0x01;
    ScriptedPeer peer(std::vector<BusReply>{{2, modbus::FnReadHolding, FromAddress(2, GoodReply(modbus::FnReadHolding))},
                                            {4, modbus::FnReadHolding, FromAddress(5, GoodReply(modbus::FnReadHolding))},
                                            {9, modbus::FnReadHolding, spoiled}});
    ASSERT_TRUE(peer.Valid());
    const ProcessResult run = RunTool(Base({"--scan", "--address", "1-12"}, peer), {}, RunWithin);
    // Exit success because at least one module answered; the faulty replies are listed, not fatal.
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    EXPECT_EQ(run.out, "address 2  alarm power 2300 W  current ratio 1\n"
                       "address 4  faulty reply: reply from another address\n"
                       "address 9  faulty reply: CRC mismatch\n");
    // Only the prefix is compared, because the elapsed time at the end varies from run to run.
    EXPECT_EQ(SummaryOf(run.err).rfind("vevozi-read: 1 module answered of 12 addresses asked at 1200 baud in ", 0), 0u)
        << run.err;
    std::vector<uint8_t> asked;
    for (uint8_t a = 1; a <= 12; ++a)
        asked.push_back(a);
    EXPECT_EQ(peer.RequestAddresses(), asked);
    // Exactly one holding-register read per address, and none repeated after a faulty reply.
    EXPECT_EQ(peer.Requests(modbus::FnReadHolding), 12u) << "the parameter block, once an address";
}

TEST(ReaderBusScan, SaysSoWhenNoModuleAnswers)
{
    ScriptedPeer peer(std::vector<BusReply>{});
    ASSERT_TRUE(peer.Valid());
    const ProcessResult run = RunTool(Base({"--scan", "--address", "200-203"}, peer), {}, RunWithin);
    // No module answering is a failure exit with empty stdout.
    EXPECT_EQ(run.exitCode, ExitFailed);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(SummaryOf(run.err).rfind("vevozi-read: 0 modules answered of 4 addresses asked at 1200 baud in ", 0), 0u)
        << run.err;
}

TEST(ReaderConfigFile, ReadsTheSiteItDescribes)
{
    ScriptedPeer peer(std::vector<BusReply>{Answering(4), Answering(6)});
    ASSERT_TRUE(peer.Valid());
    TempDirectory dir;
    const std::string file = dir / "site.toml";
    // The file sets device, baud, CSV output and two modules, 6 then 4; rows follow the file's
    // module order, not the numeric one.
    std::ofstream(file) << "device = \"" << peer.DevicePath() << "\"\nbaud = 1200\n[output]\nformat = \"csv\"\n"
                        << "[[module]]\naddress = 6\nname = \"garage\"\n[[module]]\naddress = 4\n";
    const ProcessResult run = RunTool({Reader, "--config", file}, {}, RunWithin);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    const std::vector<CsvRecord> rows = BusRowsOf(run.out);
    EXPECT_EQ(Column(rows, AddressColumn), (std::vector<std::string>{"6", "4"}));
    EXPECT_EQ(Column(rows, NameColumn), (std::vector<std::string>{"garage", ""}));
}

TEST(ReaderConfigFile, AMistakeIsAUsageErrorNamingTheLine)
{
    TempDirectory dir;
    const std::string file = dir / "site.toml";
    // The offending `address = 300` is on the fourth line of the file (baud, a blank line,
    // [[module]], then address), and the error names that line.
    std::ofstream(file) << "baud = 9600\n\n[[module]]\naddress = 300\n";
    const ProcessResult run = RunTool({Reader, "--config", file}, {}, RunWithin);
    EXPECT_EQ(run.exitCode, ExitUsage);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vevozi-read: " + file + ":4: '300' is no value for module.address (try --help)\n");
}

TEST(ReaderBusMqtt, EachModulePublishesOnItsOwnTopics)
{
    constexpr milliseconds Within{20000};
    TestBroker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log();
    // The subscriber takes every topic under vevozi/, which covers both the run's own topics and
    // each module's.
    BrokerSubscriber dashboard("dashboard", false);
    ASSERT_TRUE(dashboard.Connect(broker.Port(), {"vevozi/#"}));
    ScriptedPeer peer(std::vector<BusReply>{Answering(3)});   // nothing at 7
    ASSERT_TRUE(peer.Valid());
    const ProcessResult run =
        RunTool(Base({"--address", "3,7", "--name", "3=kitchen", "--json", "--count", "2", "--interval", "10", "--mqtt",
                      broker.Url(), "--mqtt-id", "bench1", "--no-discovery"},
                     peer),
                {}, RunWithin);
    EXPECT_EQ(run.exitCode, ExitFailed) << "module 7 failed its reads: " << run.err;
    // The run-wide availability going offline under the --mqtt-id marks the end of publishing, so
    // every payload has arrived before the checks below.
    ASSERT_TRUE(dashboard.WaitUntil(Holds("vevozi/bench1/availability", "offline"), Within));

    const std::vector<std::string> printed = LinesOf(run.out);
    ASSERT_EQ(printed.size(), 4u) << run.out;
    // Readings are printed in the order 3, 7, 3, 7. A named module publishes under its name; an
    // unnamed one publishes under the --mqtt-id plus its two-digit address, as in bench1_07.
    EXPECT_EQ(dashboard.Payloads("vevozi/kitchen/state"), (std::vector<std::string>{printed[0], printed[2]}))
        << "the module's own readings, as --json prints them";
    EXPECT_EQ(dashboard.Payloads("vevozi/bench1_07/state"), (std::vector<std::string>{printed[1], printed[3]}));
    EXPECT_NE(printed[1].find("\"error_kind\":\"no_reply\""), std::string::npos) << printed[1];
    EXPECT_EQ(dashboard.Payloads("vevozi/kitchen/availability").front(), "online");
    // Only the last availability is checked for module 7, since the run reports offline for a
    // module that does not answer.
    EXPECT_EQ(dashboard.Payloads("vevozi/bench1_07/availability").back(), "offline") << "a module that does not answer";
}
} // namespace
