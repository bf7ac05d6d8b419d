// vevozi-read --mqtt against the simulated module and a real mosquitto broker: what a
// dashboard subscribed to the broker receives, and what the reader says about it.
#include "tests/mqtt/BrokerSubscriber.h"
#include "tests/mqtt/ScriptedBroker.h"
#include "tests/mqtt/TestBroker.h"
#include "tests/mqtt/TestCertificates.h"
#include "tests/tools/ReaderOutput.h"
#include "tests/support/TempDirectory.h"
#include "mqtt/ClientId.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <fstream>
#include <sys/stat.h>

using namespace reader_test;

namespace {
// Runs the reader binary with --mqtt against a simulated module and a test broker, then checks
// what a subscriber on the broker receives and what the reader prints on stdout and stderr. The
// ReaderToBroker fixture starts the simulator through ReaderProgram and then the broker.
// ReaderArgs builds the shared command line, and each test appends its own options to it.
// ReaderToLockedBroker and the TLS test build their own broker and simulator instead. Tests either
// run the reader to completion with RunTool or keep it alive as a ChildProcess, so they can pause,
// stop or restart the broker, or signal the reader, while it runs. Subscribers connect before the
// reader starts, so that comparisons with stdout can see every state message.
constexpr milliseconds Within{20000};
// Exit status the tests expect whenever some reading was dropped or never acknowledged: the
// stalled, unreachable, silent, refused-login and duplicate-id cases all end with it.
constexpr int ExitUndelivered = 3;
// Topics under the default prefix for the id bench1, which most tests pass with --mqtt-id; the
// prefix test builds its own topic names.
const std::string StateTopic = "vevozi/bench1/state";
const std::string AvailabilityTopic = "vevozi/bench1/availability";



// Counts newline characters only, so an unfinished last line is not counted. For example, 5 lines
// so far plus 3 makes WaitForOutputCount wait for 8 newlines.
std::size_t LineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// When the payload is not a JSON object, records a non-fatal failure with the text and returns the
// empty object from QJsonDocument::object. Later checks then fail on missing keys.
QJsonObject ParseObject(const std::string& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json));
    EXPECT_TRUE(doc.isObject()) << json;
    return doc.object();
}

// ReaderProgram's SetUp drops the in-process host so that the reader binary is the only host
// talking to the simulator. The broker starts after that.
class ReaderToBroker : public ReaderProgram {
protected:
    void SetUp() override
    {
        ReaderProgram::SetUp();
        // A fatal assertion in SetUp keeps the test body from running and shows the broker's log.
        ASSERT_TRUE(broker.Start()) << broker.Log();
    }

    // Every run gets the simulator's device, JSON lines on stdout and the broker URL. A test's own
    // options are appended after them.
    std::vector<std::string> ReaderArgs(std::vector<std::string> extra) const
    {
        std::vector<std::string> args{Reader, "--device", sim.DevicePath(), "--json", "--mqtt", broker.Url()};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    // Built without a BrokerUser or BrokerTls, unlike the brokers of the locked and TLS tests.
    TestBroker broker;
};

// Three readings 100 ms apart must reach the state topic exactly as --json printed them, in the
// same order. The payloads are compared only after offline has arrived on the availability topic.
TEST_F(ReaderToBroker, PublishesEachReadingAsItsJsonInFixedUnits)
{
    BrokerSubscriber dashboard("dashboard", false);
    // The wildcard covers both the state and the availability topic under the default prefix.
    ASSERT_TRUE(dashboard.Connect(broker.Port(), {"vevozi/#"}));
    const ProcessResult run =
        RunTool(ReaderArgs({"--mqtt-id", "bench1", "--count", "3", "--interval", "100"}), {}, RunWithin);
    ASSERT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    ASSERT_TRUE(dashboard.WaitUntil(Holds(AvailabilityTopic, "offline"), Within));

    const std::vector<std::string> printed = LinesOf(run.out);
    EXPECT_EQ(printed.size(), 3u);
    EXPECT_EQ(dashboard.Payloads(StateTopic), printed) << "the same objects as --json, in the same order";
    for (const std::string& payload : dashboard.Payloads(StateTopic)) {
        const QJsonObject o = ParseObject(payload);
        EXPECT_TRUE(IsIsoUtcTime(o.value("time").toString().toStdString())) << payload;
        // Everything from the first comma on, which is every field but the leading time, must
        // match byte for byte. This pins the field order and each unit's decimals, for example
        // 50.0 for the frequency and 70.196 for the current.
        EXPECT_EQ(payload.substr(payload.find(",")),
                  ",\"voltage_v\":230.1,\"current_a\":70.196,\"power_w\":1234.5,\"energy_wh\":123456,"
                  "\"frequency_hz\":50.0,\"power_factor\":0.98,\"alarm\":false}");
    }
    // Exactly online at connect and offline at a clean end, with nothing in between.
    EXPECT_EQ(dashboard.Payloads(AvailabilityTopic), (std::vector<std::string>{"online", "offline"}));
    EXPECT_NE(run.err.find("vevozi-read: connected to the MQTT broker " + broker.Url() + " as bench1\n"),
              std::string::npos) << run.err;
    const std::string summary = SummaryOf(run.err);
    // Only the tail from ", 3 published" is compared, so the counts are checked whatever the
    // summary says before them.
    EXPECT_EQ(summary.substr(summary.rfind(", 3 published")), ", 3 published, 0 dropped") << run.err;
}

TEST_F(ReaderToBroker, PublishesAFailedReadAsItsError)
{
    BrokerSubscriber dashboard("dashboard", false);
    ASSERT_TRUE(dashboard.Connect(broker.Port(), {StateTopic}));
    // Makes the first of the two reads fail on its CRC. The second read must still give a normal
    // reading.
    sim.SetFault(Fault{FaultKind::BadCrc, 0, std::nullopt, 1u});
    const ProcessResult run =
        RunTool(ReaderArgs({"--mqtt-id", "bench1", "--count", "2", "--interval", "100"}), {}, RunWithin);
    ASSERT_TRUE(dashboard.WaitUntil(CountOn(StateTopic, 2), Within));
    const std::vector<std::string> payloads = dashboard.Payloads(StateTopic);
    const QJsonObject failed = ParseObject(payloads.at(0));
    // QJsonObject::keys is sorted, so this is the exact key set: an error object carries no
    // measurement fields.
    EXPECT_EQ(failed.keys(), (QStringList{"error", "error_kind", "time"}));
    EXPECT_EQ(failed.value("error").toString(), "CRC mismatch");
    EXPECT_EQ(failed.value("error_kind").toString(), "crc");
    EXPECT_EQ(ParseObject(payloads.at(1)).value("voltage_v").toDouble(), 230.1) << "the next read is answered";
    // The error object is also printed on stdout, identically and in the same place.
    EXPECT_EQ(payloads, LinesOf(run.out));
}

// SIGKILL leaves the reader no chance to publish offline itself, so the offline seen here comes
// from the will it left with the broker. A subscriber that connects later still gets it as a
// retained message.
TEST_F(ReaderToBroker, KilledReaderIsMarkedOfflineByTheBroker)
{
    BrokerSubscriber dashboard("dashboard", false);
    ASSERT_TRUE(dashboard.Connect(broker.Port(), {AvailabilityTopic, StateTopic}));
    ChildProcess reader(ReaderArgs({"--mqtt-id", "bench1", "--interval", "100"}));
    ASSERT_TRUE(dashboard.WaitUntil(CountOn(StateTopic, 1), Within));
    EXPECT_EQ(dashboard.Payloads(AvailabilityTopic), (std::vector<std::string>{"online"}));
    reader.Signal(SIGKILL);   // no chance to say goodbye: the broker's last will speaks for it
    ASSERT_TRUE(dashboard.WaitUntil(Holds(AvailabilityTopic, "offline"), Within)) << broker.Log();
    (void)reader.Finish(Within);

    BrokerSubscriber later("later", false);
    ASSERT_TRUE(later.Connect(broker.Port(), {AvailabilityTopic}));
    ASSERT_TRUE(later.WaitUntil(CountOn(AvailabilityTopic, 1), Within));
    EXPECT_EQ(later.Payloads(AvailabilityTopic), (std::vector<std::string>{"offline"})) << "retained";
}

// After two readings are delivered the broker is paused, and the reader keeps reading while one
// reading waits for an acknowledgement. SIGTERM must then end the reader with ExitUndelivered, and
// availability must end up offline and retained.
TEST_F(ReaderToBroker, StoppedWhileTheBrokerStallsIsLeftOffline)
{
    BrokerSubscriber dashboard("dashboard", false);
    ASSERT_TRUE(dashboard.Connect(broker.Port(), {AvailabilityTopic, StateTopic}));
    ChildProcess reader(ReaderArgs({"--mqtt-id", "bench1", "--interval", "100"}));
    // On failure the reader is finished so that its stderr can be shown.
    ASSERT_TRUE(dashboard.WaitUntil(CountOn(StateTopic, 2), Within)) << reader.Finish(Within).err;
    broker.Pause();
    // The reads go on; one reading is out for delivery and never acknowledged.
    ASSERT_TRUE(reader.WaitForOutputCount("\n", LineCount(reader.OutputSoFar()) + 3, Within));
    reader.Signal(SIGTERM);
    const ProcessResult run = reader.Finish(Within);
    // The broker resumes only after the reader has exited, so the exit status reflects a reader
    // that gave up on the stalled broker.
    broker.Resume();
    EXPECT_EQ(run.exitCode, ExitUndelivered) << run.err;

    ASSERT_TRUE(dashboard.WaitUntil(Holds(AvailabilityTopic, "offline"), Within)) << run.err << broker.Log();
    BrokerSubscriber later("later", false);
    ASSERT_TRUE(later.Connect(broker.Port(), {AvailabilityTopic}));
    ASSERT_TRUE(later.WaitUntil(CountOn(AvailabilityTopic, 1), Within));
    EXPECT_EQ(later.Payloads(AvailabilityTopic), (std::vector<std::string>{"offline"})) << "retained";
}

// The dashboard is not connected again until after the broker restarts, yet it must receive every
// reading from the first one on, including those published while it was away and while the broker
// was down. SIGTERM then gives EXIT_SUCCESS, because nothing was lost.
TEST_F(ReaderToBroker, DeliversEveryReadingOnceAndInOrderThroughABrokerRestart)
{
    BrokerSubscriber dashboard("dashboard", true);
    ASSERT_TRUE(dashboard.LeaveSessionBehind(broker, StateTopic, Within)) << broker.Log();
    ChildProcess reader(ReaderArgs({"--mqtt-id", "bench1", "--interval", "100"}));
    ASSERT_TRUE(reader.WaitForOutputCount("\n", 5, Within)) << reader.Finish(Within).err;

    broker.Stop();
    // Two seconds of readings with the broker away: they wait in the reader's queue.
    const std::size_t readBeforeRestart = LineCount(reader.OutputSoFar()) + 20;
    ASSERT_TRUE(reader.WaitForOutputCount("\n", readBeforeRestart, Within));
    ASSERT_TRUE(broker.Start()) << broker.Log();
    ASSERT_TRUE(dashboard.Connect(broker.Port(), {StateTopic}));
    // Delivered: those from before the restart, and more read since.
    ASSERT_TRUE(dashboard.WaitUntil(CountOn(StateTopic, readBeforeRestart + 5), Within))
        << dashboard.Payloads(StateTopic).size() << " of " << readBeforeRestart + 5 << "\n" << broker.Log();
    reader.Signal(SIGTERM);
    const ProcessResult run = reader.Finish(Within);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;

    const std::vector<std::string> printed = LinesOf(run.out);
    // Compared with the complete stdout after exit, so no reading may be missing or repeated, not
    // even those queued across the outage.
    EXPECT_EQ(dashboard.PayloadsBeforeMarker(StateTopic, Within), printed) << "every reading once, in order";
    EXPECT_NE(run.err.find("vevozi-read: lost the MQTT broker " + broker.Url()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("vevozi-read: connected to the MQTT broker " + broker.Url() + " again"),
              std::string::npos) << run.err;
    const std::string summary = SummaryOf(run.err);
    // The published count must equal the number of printed lines with none dropped; for example,
    // 40 lines gives ", 40 published, 0 dropped".
    EXPECT_EQ(summary.substr(summary.rfind(", " + std::to_string(printed.size()) + " published")),
              ", " + std::to_string(printed.size()) + " published, 0 dropped") << run.err;
}

// With the broker stopped and a queue of three, all eight readings 50 ms apart are still printed.
// None can be sent, so the summary counts all eight as dropped and the exit status is
// ExitUndelivered.
TEST_F(ReaderToBroker, AFullQueueDropsTheOldestAndTheSummaryCountsThem)
{
    broker.Stop();
    const ProcessResult run = RunTool(
        ReaderArgs({"--mqtt-id", "bench1", "--count", "8", "--interval", "50", "--mqtt-queue", "3"}), {}, RunWithin);
    EXPECT_EQ(run.exitCode, ExitUndelivered) << run.err;
    EXPECT_EQ(LinesOf(run.out).size(), 8u) << "the reading went on without the broker";
    EXPECT_NE(run.err.find("vevozi-read: cannot reach the MQTT broker " + broker.Url() + ": Connection refused"),
              std::string::npos) << run.err;
    const std::string summary = SummaryOf(run.err);
    EXPECT_EQ(summary.substr(summary.rfind(", 0 published")), ", 0 published, 8 dropped") << run.err;
}

// The silent broker takes the connection and never answers. The reader must still print all ten
// readings, finish within RunWithin and report each reading as dropped instead of waiting.
TEST_F(ReaderToBroker, KeepsItsSlotsWhileTheBrokerHangs)
{
    // A broker that takes the connection and never answers it.
    ScriptedBroker silent;
    ASSERT_TRUE(silent.Listening());
    const ProcessResult run =
        RunTool({Reader, "--device", sim.DevicePath(), "--json", "--count", "10", "--interval", "100", "--mqtt",
                 "mqtt://127.0.0.1:" + std::to_string(silent.Port())},
                {}, RunWithin);
    EXPECT_EQ(run.exitCode, ExitUndelivered) << run.err;
    EXPECT_EQ(LinesOf(run.out).size(), 10u);
    const std::string summary = SummaryOf(run.err);
    EXPECT_EQ(summary.substr(summary.rfind(", 0 published")), ", 0 published, 10 dropped") << run.err;
    EXPECT_NE(run.err.find("vevozi-read: 10 readings never reached the MQTT broker"), std::string::npos) << run.err;
}

// Without --mqtt-id the topics use the id that DeriveClientId makes from the device path, with the
// other arguments passed as shown. With --no-discovery, the only topics besides the id's /owner
// marker are availability, one state and availability again, all under the new prefix.
TEST_F(ReaderToBroker, TakesPrefixNoDiscoveryAndTheIdOfItsDevice)
{
    BrokerSubscriber dashboard("dashboard", false);
    ASSERT_TRUE(dashboard.Connect(broker.Port(), {"#"}));
    const ProcessResult run =
        RunTool(ReaderArgs({"--mqtt-prefix", "site/energy", "--no-discovery", "--count", "1"}), {}, RunWithin);
    ASSERT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    const std::string id = DeriveClientId({sim.DevicePath(), 1, true});
    const std::string availability = "site/energy/" + id + "/availability";
    ASSERT_TRUE(dashboard.WaitUntil(Holds(availability, "offline"), Within)) << id;
    std::vector<std::string> topics;
    for (const ReceivedMessage& m : dashboard.Received())
        if (m.topic.find("/owner") == std::string::npos)   // the id's marker (IdClaim.h)
            topics.push_back(m.topic);
    EXPECT_EQ(topics, (std::vector<std::string>{availability, "site/energy/" + id + "/state", availability}))
        << "no discovery configs";
}

// A broker that lets in only the user "meter" with the password "right horse", and a module.
class ReaderToLockedBroker : public ::testing::Test {
protected:
    // The simulator is given ScriptedValues, so its readings carry the same fixed values as in the
    // other tests.
    void SetUp() override
    {
        ASSERT_TRUE(broker.Start()) << broker.Log();
        sim.SetScriptedReadings(ScriptedValues());
        ASSERT_TRUE(sim.Start()) << sim.Error();
    }
    // One reading published as "meter", whose password the reader takes from a file only its
    // owner reads.
    ProcessResult ReadOnceAsMeter(const std::string& password)
    {
        TempDirectory dir;
        const std::string passwordFile = dir / "password";
        // The password is written with a trailing newline; the successful login with "right horse"
        // shows that the reader leaves the newline out of the password.
        std::ofstream(passwordFile) << password << "\n";
        // Mode 0600, because a password file others can read is refused, as the
        // password_file_everyone_reads case shows.
        EXPECT_EQ(::chmod(passwordFile.c_str(), 0600), 0);
        return RunTool({Reader, "--device", sim.DevicePath(), "--json", "--mqtt", broker.Url(), "--mqtt-id",
                        "bench1", "--mqtt-user", "meter", "--mqtt-password-file", passwordFile},
                       {}, RunWithin);
    }

    TestBroker broker{BrokerUser{"meter", "right horse"}};
    ModuleSimulator sim;
};

TEST_F(ReaderToLockedBroker, LogsInWithThePasswordFromItsFile)
{
    BrokerSubscriber dashboard("dashboard", false);
    // The dashboard needs the same login, since the broker admits no other user.
    dashboard.SetLogin("meter", "right horse");
    ASSERT_TRUE(dashboard.Connect(broker.Port(), {StateTopic}));
    const ProcessResult run = ReadOnceAsMeter("right horse");
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    ASSERT_TRUE(dashboard.WaitUntil(CountOn(StateTopic, 1), Within));
    EXPECT_EQ(dashboard.Payloads(StateTopic), LinesOf(run.out));
}

// A refused login still prints the one reading but exits with ExitUndelivered. Stderr passes on
// the broker's refusal and reports the single dropped reading in the singular.
TEST_F(ReaderToLockedBroker, AOneShotReadWhoseLoginIsRefusedFails)
{
    const ProcessResult run = ReadOnceAsMeter("wrong");
    EXPECT_EQ(run.exitCode, ExitUndelivered) << run.err;
    EXPECT_EQ(LinesOf(run.out).size(), 1u) << "the reading itself is there";
    EXPECT_NE(run.err.find("refused the connection: Connection Refused: not authorised."), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("vevozi-read: 1 reading never reached the MQTT broker " + broker.Url() + " and is dropped"),
              std::string::npos) << run.err;
}

// A second reader that claims bench1 while the first is publishing must say the id is in use, exit
// with ExitUndelivered and publish nothing. Both its repeating run and a one-shot run must find
// this out, while the first reader's stream carries on untouched.
TEST_F(ReaderToBroker, ASecondReaderUnderTheSameIdSaysSoAndPublishesNothing)
{
    BrokerSubscriber dashboard("dashboard", false);
    ASSERT_TRUE(dashboard.Connect(broker.Port(), {StateTopic}));
    ChildProcess first(ReaderArgs({"--mqtt-id", "bench1", "--interval", "100"}));
    ASSERT_TRUE(dashboard.WaitUntil(CountOn(StateTopic, 1), Within)) << first.Finish(Within).err;

    ModuleSimulator otherModule;
    otherModule.SetScriptedReadings(ScriptedValues());
    ASSERT_TRUE(otherModule.Start()) << otherModule.Error();
    const std::vector<std::string> second{Reader, "--device", otherModule.DevicePath(), "--json", "--mqtt",
                                          broker.Url(), "--mqtt-id", "bench1"};
    std::vector<std::string> repeating = second;
    repeating.insert(repeating.end(), {"--count", "50", "--interval", "100"});
    const ProcessResult run2 = RunTool(repeating, {}, Within);
    EXPECT_EQ(run2.exitCode, ExitUndelivered) << run2.err;
    EXPECT_NE(run2.err.find("vevozi-read: the MQTT id bench1 is in use by another reader ("), std::string::npos)
        << run2.err;
    // Fewer than 50 lines shows that the repeating run stops early instead of reading all 50
    // times.
    EXPECT_LT(LinesOf(run2.out).size(), 50u) << "the run ends";
    EXPECT_NE(SummaryOf(run2.err).find(", 0 published, "), std::string::npos) << run2.err;
    // A one-shot read finds it out within the time it gives the broker at its end.
    const ProcessResult once = RunTool(second, {}, Within);
    EXPECT_EQ(once.exitCode, ExitUndelivered) << once.err;
    EXPECT_NE(once.err.find("vevozi-read: the MQTT id bench1 is in use by another reader ("), std::string::npos)
        << once.err;

    const std::size_t before = dashboard.Payloads(StateTopic).size();
    // Three further state messages after the second reader has finished show that the first reader
    // still publishes.
    ASSERT_TRUE(dashboard.WaitUntil(CountOn(StateTopic, before + 3), Within)) << "the first one goes on";
    first.Signal(SIGTERM);
    const ProcessResult run = first.Finish(Within);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    // Only the first reader's lines, each once and in order, may be on the state topic, which
    // proves the second reader published nothing.
    EXPECT_EQ(dashboard.PayloadsBeforeMarker(StateTopic, Within), LinesOf(run.out))
        << "only the first one's readings, each once, in order";
}

TEST(ReaderOverTls, PublishesToABrokerItsCaVouchesForAndRefusesOneItCannotCheck)
{
    TestCertificates certificates;
    ASSERT_TRUE(certificates.Made()) << certificates.Log();
    const CertifiedKey server = certificates.Sign("broker", {"DNS:localhost", "IP:127.0.0.1"});
    TestBroker broker(BrokerUser{}, BrokerTls{certificates.CaFile(), server.certFile, server.keyFile});
    ASSERT_TRUE(broker.Start()) << broker.Log();
    ModuleSimulator sim;
    sim.SetScriptedReadings(ScriptedValues());
    ASSERT_TRUE(sim.Start()) << sim.Error();
    BrokerSubscriber dashboard("dashboard", false);
    ASSERT_TRUE(dashboard.Connect(broker.Port(), {StateTopic}));
    const std::vector<std::string> args{Reader, "--device", sim.DevicePath(), "--json", "--mqtt", broker.TlsUrl(),
                                        "--mqtt-id", "bench1"};

    std::vector<std::string> untrusting = args;
    const ProcessResult refused = RunTool(untrusting, {}, RunWithin);
    EXPECT_EQ(refused.exitCode, ExitUndelivered) << refused.err;
    EXPECT_NE(refused.err.find("vevozi-read: cannot reach the MQTT broker " + broker.TlsUrl() +
                               ": the TLS handshake failed (certificate verify failed)"),
              std::string::npos) << refused.err;

    std::vector<std::string> trusting = args;
    trusting.insert(trusting.end(), {"--mqtt-cafile", certificates.CaFile()});
    const ProcessResult run = RunTool(trusting, {}, RunWithin);
    EXPECT_EQ(run.exitCode, EXIT_SUCCESS) << run.err;
    // Only the trusting run's reading is on the state topic, so the refused run published nothing.
    EXPECT_EQ(dashboard.PayloadsBeforeMarker(StateTopic, Within), LinesOf(run.out)) << "the trusting run's reading only";
}

// One bad command line: the test's name, the arguments after --device, the expected exit status
// and the start of the first stderr line.
struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* message;
};

// Lets gtest show a failing case by its name instead of dumping the struct.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class ReaderMqttRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ReaderMqttRefuses, WithOneLineAndTheExitStatus)
{
    TempDirectory dir;
    const std::string readable = dir / "readable";
    std::ofstream(readable) << "s3cret\n";
    // Mode 0644 makes the file readable by everyone. Case arguments spelled READABLE are replaced
    // with its path, so it serves as an existing CA or certificate file and as a password file
    // that must be refused.
    ASSERT_EQ(::chmod(readable.c_str(), 0644), 0);
    // The device does not exist, so a case that got past its bad setting would fail on the port
    // instead and not match its message.
    std::vector<std::string> args{Reader, "--device", "/nonexistent/ttyUSB0"};
    for (const std::string& a : GetParam().args)
        args.push_back(a == "READABLE" ? readable : a);
    const ProcessResult run = RunTool(args, {}, RunWithin);
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
    // rfind with position 0 tests for a prefix, so cases such as prefix_too_long give only the
    // start of the line.
    EXPECT_EQ(LinesOf(run.err).at(0).rfind(GetParam().message, 0), 0u) << run.err;
    // "s3cret" is the content of READABLE, and no case may echo it.
    EXPECT_EQ(run.err.find("s3cret"), std::string::npos) << "the password is never shown";
    EXPECT_EQ(run.out, "");
}

// Case names become test names. Malformed or contradictory options give ExitUsage; a missing CA
// file or a widely readable password file gives ExitFailed. Non-UTF-8 bytes are echoed as
// \xFF-style escapes. For topics_too_long, "p/" plus a 65530-byte id plus "/state" is 65538 bytes,
// which is past 65535.
INSTANTIATE_TEST_SUITE_P(
    BadSettings, ReaderMqttRefuses,
    ::testing::Values(
        RefusedCase{"not_a_broker_url", {"--mqtt", "http://broker"}, ExitUsage,
                    "vevozi-read: --mqtt 'http://broker' is no broker URL"},
        RefusedCase{"mqtt_options_alone", {"--mqtt-prefix", "site"}, ExitUsage,
                    "vevozi-read: the MQTT options need --mqtt URL"},
        RefusedCase{"password_without_user", {"--mqtt", "mqtt://h", "--mqtt-password-file", "READABLE"}, ExitUsage,
                    "vevozi-read: --mqtt-password-file needs --mqtt-user"},
        RefusedCase{"bad_id", {"--mqtt", "mqtt://h", "--mqtt-id", "a/b"}, ExitUsage,
                    "vevozi-read: 'a/b' is no value for --mqtt-id"},
        RefusedCase{"queue_of_none", {"--mqtt", "mqtt://h", "--mqtt-queue", "0"}, ExitUsage,
                    "vevozi-read: '0' is no value for --mqtt-queue"},
        RefusedCase{"prefix_with_a_wildcard", {"--mqtt", "mqtt://h", "--mqtt-prefix", "site/+"}, ExitUsage,
                    "vevozi-read: 'site/+' is no value for --mqtt-prefix"},
        RefusedCase{"prefix_not_utf8", {"--mqtt", "mqtt://h", "--mqtt-prefix", "site\xff"}, ExitUsage,
                    "vevozi-read: 'site\\xFF' is no value for --mqtt-prefix"},
        RefusedCase{"user_not_utf8", {"--mqtt", "mqtt://h", "--mqtt-user", "m\xe9ter"}, ExitUsage,
                    "vevozi-read: 'm\\xE9ter' is no value for --mqtt-user"},
        RefusedCase{"prefix_too_long", {"--mqtt", "mqtt://h", "--mqtt-prefix", std::string(65536, 'p')}, ExitUsage,
                    "vevozi-read: 'ppp"},
        RefusedCase{"topics_too_long",
                    {"--mqtt", "mqtt://h", "--mqtt-prefix", "p", "--mqtt-id", std::string(65530, 'i')}, ExitUsage,
                    "vevozi-read: --mqtt-prefix and --mqtt-id make topics longer than MQTT's 65535 bytes"},
        RefusedCase{"ca_file_for_plain_mqtt", {"--mqtt", "mqtt://h", "--mqtt-cafile", "READABLE"}, ExitUsage,
                    "vevozi-read: --mqtt-cafile, --mqtt-cert and --mqtt-key need an mqtts:// broker"},
        RefusedCase{"cert_without_key", {"--mqtt", "mqtts://h", "--mqtt-cert", "READABLE"}, ExitUsage,
                    "vevozi-read: --mqtt-cert and --mqtt-key go together"},
        RefusedCase{"ca_file_missing", {"--mqtt", "mqtts://h", "--mqtt-cafile", "/nonexistent/ca.crt"}, ExitFailed,
                    "vevozi-read: --mqtt-cafile /nonexistent/ca.crt: No such file or directory"},
        RefusedCase{"password_file_everyone_reads",
                    {"--mqtt", "mqtt://h", "--mqtt-user", "meter", "--mqtt-password-file", "READABLE"}, ExitFailed,
                    "vevozi-read: password file "}),
    [](const auto& row) { return std::string(row.param.name); });
} // namespace
