// The bus monitor's data: the newest frames with sequence numbers that never repeat; each
// frame as one line of text, as the trace writes it; replies paired with their requests (the
// response time, failed exchanges, counts by kind); and a frame's fields.
#include "core/monitor/ExchangeRows.h"
#include "core/monitor/FrameFields.h"
#include "core/monitor/FrameLog.h"
#include "modbus/Crc16.h"
#include "modbus/ExchangeResult.h"

#include <gtest/gtest.h>

namespace {
// Builds a traced frame with one fixed wall-clock time, so every trace line below starts with the
// same timestamp. The result defaults to a value-initialised ExchangeResult and the role to Reply,
// which a received frame shows as "(ok)".
TracedFrame Frame(FrameDirection direction, std::vector<uint8_t> bytes, ExchangeResult result = {},
                  FrameRole role = FrameRole::Reply)
{
    TracedFrame frame;
    frame.direction = direction;
    frame.bytes = std::move(bytes);
    frame.result = result;
    frame.role = role;
    // 2024-05-01 10:34:56.789 UTC
    frame.wall = std::chrono::system_clock::time_point{} + std::chrono::milliseconds(1714559696789LL);
    return frame;
}

// Stamps the steady-clock moment the frame's exchange ended, counted from the clock's zero.
// ExchangeRows takes response times as differences of these: 1036 ms minus 1000 ms gives 36 ms.
TracedFrame At(TracedFrame frame, std::chrono::milliseconds ended)
{
    frame.ended = std::chrono::steady_clock::time_point{} + ended;
    return frame;
}

// Appends a newline after every line, the last one included, so expected field texts end in "\n"
// and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Appends the CRC of all bytes so far, high byte first and then low byte. The size is cast to
// uint8_t, so a frame passed here must stay under 256 bytes.
std::vector<uint8_t> WithCrc(std::vector<uint8_t> frame)
{
    const uint16_t crc = Crc16(static_cast<uint8_t>(frame.size()), frame.data());
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    return frame;
}

// A function 04 request to address F8 for registers 0 to 9, ten in all, already ending in its two
// CRC bytes, as the request-fields row decodes it.
const std::vector<uint8_t> ReadMeasurement{0xF8, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x64, 0x64};
} // namespace

TEST(FrameLog, KeepsTheNewestFramesAndNumbersThemForGood)
{
    // With room for three, frames numbered 0 to 4 leave only 2, 3 and 4. So First is 2, and End,
    // one past the newest, is 5.
    FrameLog log(3);
    for (uint8_t i = 0; i < 5; ++i)
        log.Add(Frame(FrameDirection::Sent, {i}));
    EXPECT_EQ(log.First(), 2u);
    EXPECT_EQ(log.End(), 5u);
    EXPECT_EQ(log.At(2).bytes, std::vector<uint8_t>{2});
    EXPECT_EQ(log.At(4).bytes, std::vector<uint8_t>{4});
    // Clear empties the log but keeps the counter, so First and End both become 5 and the next
    // frame gets number 5, not 0.
    log.Clear();
    EXPECT_EQ(log.First(), 5u);
    EXPECT_EQ(log.End(), 5u);
    log.Add(Frame(FrameDirection::Sent, {9}));
    EXPECT_EQ(log.First(), 5u) << "numbers go on after a clear";
    EXPECT_EQ(log.At(5).bytes, std::vector<uint8_t>{9});
}

TEST(FrameTraceLine, EachFrameIsOneLineWithTheCsvsTimeDirectionBytesAndOutcome)
{
    struct Row {
        const char* name;
        TracedFrame frame;
        const char* line;
    };
    // The rows cover each thing a frame line can end with: nothing for a sent frame, "(ok)" for a
    // good reply, the exception code, the failure kind, and the noise, extra and discarded roles.
    // A frame with no bytes prints none.
    const std::vector<Row> rows = {
        {"request", Frame(FrameDirection::Sent, {0xF8, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x64, 0x64}),
         "2024-05-01T10:34:56.789Z TX F8 04 00 00 00 0A 64 64"},
        {"good reply", Frame(FrameDirection::Received, {0xF8, 0x42, 0x8E, 0x33}),
         "2024-05-01T10:34:56.789Z RX F8 42 8E 33 (ok)"},
        {"exception", Frame(FrameDirection::Received, {0xF8, 0x84, 0x02, 0xC2, 0xC1}, ExchangeResult::ModuleException(2)),
         "2024-05-01T10:34:56.789Z RX F8 84 02 C2 C1 (exception 2)"},
        {"nothing came", Frame(FrameDirection::Received, {}, ExchangeResult::Failed(ExchangeError::NoReply)),
         "2024-05-01T10:34:56.789Z RX (no reply)"},
        {"bad CRC", Frame(FrameDirection::Received, {0xF8, 0x42, 0x8E, 0x32}, ExchangeResult::Failed(ExchangeError::CrcMismatch)),
         "2024-05-01T10:34:56.789Z RX F8 42 8E 32 (CRC)"},
        {"noise before a reply", Frame(FrameDirection::Received, {0x00, 0x00, 0x00}, {}, FrameRole::Noise),
         "2024-05-01T10:34:56.789Z RX 00 00 00 (noise)"},
        {"extra bytes after a reply", Frame(FrameDirection::Received, {0x11, 0x22}, {}, FrameRole::Extra),
         "2024-05-01T10:34:56.789Z RX 11 22 (extra)"},
        {"a late reply dropped before a request",
         Frame(FrameDirection::Received, {0xF8, 0x42, 0x8E, 0x33}, {}, FrameRole::Discarded),
         "2024-05-01T10:34:56.789Z RX F8 42 8E 33 (discarded)"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FormatTraceLine(row.frame), row.line) << row.name;
}

TEST(ExchangeRows, PairRepliesWithTheirRequestsAndCountFailuresByKind)
{
    // Take gets each frame with its log sequence number and returns its row. A reply is paired
    // with the preceding request when its number comes right after the request's; 14 followed by
    // 20 leaves the reply unpaired.
    ExchangeRows rows;
    const MonitorRow request = rows.Take(7, At(Frame(FrameDirection::Sent, ReadMeasurement), std::chrono::milliseconds(1000)));
    EXPECT_FALSE(request.responseMs);
    const MonitorRow reply =
        rows.Take(8, At(Frame(FrameDirection::Received, {0xF8, 0x04}, ExchangeResult::Failed(ExchangeError::ShortReply)), std::chrono::milliseconds(1036)));
    ASSERT_TRUE(reply.responseMs);
    // The reply ended at 1036 ms and the request at 1000 ms, giving 36.0 ms.
    EXPECT_DOUBLE_EQ(*reply.responseMs, 36.0) << "from the request's write to the reply's check";
    EXPECT_EQ(reply.request, ReadMeasurement);
    EXPECT_EQ(reply.requestSequence, 7u);
    // A reply that was paired with its request still counts as failed when it came short.
    EXPECT_TRUE(reply.failed);

    rows.Take(9, At(Frame(FrameDirection::Sent, ReadMeasurement), std::chrono::milliseconds(2000)));
    EXPECT_FALSE(rows.Take(10, At(Frame(FrameDirection::Received, {0xF8, 0x42, 0x8E, 0x33}), std::chrono::milliseconds(2030))).failed);
    // Without At these frames keep the default end time; only the pairing and the counts are
    // checked from here on.
    rows.Take(11, Frame(FrameDirection::Sent, ReadMeasurement));
    rows.Take(12, Frame(FrameDirection::Received, {}, ExchangeResult::Failed(ExchangeError::NoReply)));
    // Request 11 was already answered by frame 12, so this second no-reply frame has no request
    // and gets no response time.
    const MonitorRow orphan = rows.Take(13, Frame(FrameDirection::Received, {}, ExchangeResult::Failed(ExchangeError::NoReply)));
    EXPECT_FALSE(orphan.responseMs) << "a reply's request answers once";
    // Each received frame counts as an exchange, the orphan included: 8, 10, 12 and 13 make 4. Of
    // these, 8 failed as short and 12 and 13 as no reply, which makes 3.
    EXPECT_EQ(rows.Exchanges(), 4u);
    EXPECT_EQ(rows.CountsText(), "Exchanges: 4    failed: 3 (no reply 2, short 1)");

    rows.Take(14, Frame(FrameDirection::Sent, ReadMeasurement));
    EXPECT_FALSE(rows.Take(20, Frame(FrameDirection::Received, {}, ExchangeResult::Failed(ExchangeError::NoReply))).requestSequence)
        << "frames lost between them: not its request";

    // Clear brings the counts back to zero, and the text then lists no failure kinds.
    rows.Clear();
    EXPECT_EQ(rows.CountsText(), "Exchanges: 0    failed: 0");
}

TEST(FrameFields, DecodeFunctionRegistersValuesAndExceptions)
{
    struct Row {
        const char* name;
        std::vector<std::string> fields;
        std::string text;
    };
    // 230.1 V, 65.536 A (low word first), 1234.5 W, 9999 Wh, 50.0 Hz, 1.00, alarm on.
    const std::vector<uint8_t> measurement = WithCrc({0xF8, 0x04, 0x14, 0x08, 0xFD, 0x00, 0x00, 0x00, 0x01, 0x30, 0x39,
                                                      0x00, 0x00, 0x27, 0x0F, 0x00, 0x00, 0x01, 0xF4, 0x00, 0x64,
                                                      0xFF, 0xFF});
    // The last CRC byte gets its lowest bit flipped, so the decoder reports the CRC wrong and
    // prints the right one as expected.
    std::vector<uint8_t> badCrc = WithCrc({0xF8, 0x42});
    badCrc.back() ^= 1;
    // CRC bytes in the expected texts come from FrameHex, not literals. Each byte takes two hex
    // digits and a space, so substr(6) skips two bytes, substr(9) three and substr(27) nine. The
    // cut-short row expects 25 bytes: 3 header bytes, a byte count of 20, and 2 CRC bytes. Current
    // takes register 1 as its low word and register 2 as its high word: 0 + 1 × 65536 = 65536,
    // shown as 65.536 A.
    const std::vector<Row> rows = {
        {"measurement request", RequestFields(ReadMeasurement),
         "address F8\nfunction 04: read measurement (input registers)\nregisters 0 to 9 (10)\nCRC 64 64 (right)\n"},
        {"measurement reply", ReplyFields(measurement, ReadMeasurement),
         "address F8\nfunction 04: read measurement (input registers)\nbyte count 20\n"
         "Voltage 230.1 V\nCurrent 65.536 A\nPower 1234.5 W\nEnergy 9999 Wh\nFrequency 50.0 Hz\n"
         "Power Factor 1.00\nAlarm on (0xFFFF)\n"
         "register 0 = 0x08FD (2301)\nregister 1 = 0x0000 (0)\nregister 2 = 0x0001 (1)\n"
         "register 3 = 0x3039 (12345)\nregister 4 = 0x0000 (0)\nregister 5 = 0x270F (9999)\n"
         "register 6 = 0x0000 (0)\nregister 7 = 0x01F4 (500)\nregister 8 = 0x0064 (100)\n"
         "register 9 = 0xFFFF (65535)\nCRC " + FrameHex({measurement.end() - 2, measurement.end()}) +
             " (right)\n"},
        {"measurement reply cut short: its registers as far as they came, no values",
         ReplyFields({0xF8, 0x04, 0x14, 0x08, 0xFD, 0x00}, ReadMeasurement),
         "address F8\nfunction 04: read measurement (input registers)\nbyte count 20\n"
         "register 0 = 0x08FD (2301)\ncut short: 6 of 25 bytes\n"},
        {"exception", ReplyFields(WithCrc({0xF8, 0x84, 0x02}), ReadMeasurement),
         "address F8\nfunction 84: exception reply to 04\nexception 2: illegal data address\nCRC " +
             FrameHex(WithCrc({0xF8, 0x84, 0x02})).substr(9) + " (right)\n"},
        {"bad CRC", ReplyFields(badCrc, WithCrc({0xF8, 0x42})),
         "address F8\nfunction 42: reset energy\nCRC " + FrameHex(badCrc).substr(6) + " (wrong: " +
             FrameHex(WithCrc({0xF8, 0x42})).substr(6) + " expected)\n"},
        {"nothing came", ReplyFields({}, ReadMeasurement), "nothing came\n"},
        {"parameter write, registers low byte first",
         RequestFields(WithCrc({0xF8, 0x10, 0x00, 0x00, 0x00, 0x01, 0x02, 0x34, 0x12})),
         "address F8\nfunction 10: write parameters (holding registers)\nregisters 0 to 0 (1)\nbyte count 2\n"
         "register 0 = 0x1234 (4660)\nCRC " + FrameHex(WithCrc({0xF8, 0x10, 0x00, 0x00, 0x00, 0x01, 0x02, 0x34, 0x12})).substr(27) +
             " (right)\n"},
    };
    // The row name in the failure message tells which case broke.
    for (const Row& row : rows)
        EXPECT_EQ(Joined(row.fields), row.text) << row.name;
}
