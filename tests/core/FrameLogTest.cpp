// The bus monitor's data: the newest frames with sequence numbers that never repeat, and each
// frame as one line of text.
#include "core/monitor/FrameLog.h"
#include "core/monitor/MonitorText.h"
#include "modbus/ExchangeResult.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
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

class MonitorText : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};
} // namespace

TEST(FrameLog, KeepsTheNewestFramesAndNumbersThemForGood)
{
    FrameLog log(3);
    for (uint8_t i = 0; i < 5; ++i)
        log.Add(Frame(FrameDirection::Sent, {i}));
    EXPECT_EQ(log.First(), 2u);
    EXPECT_EQ(log.End(), 5u);
    EXPECT_EQ(log.At(2).bytes, std::vector<uint8_t>{2});
    EXPECT_EQ(log.At(4).bytes, std::vector<uint8_t>{4});
    log.Clear();
    EXPECT_EQ(log.First(), 5u);
    EXPECT_EQ(log.End(), 5u);
    log.Add(Frame(FrameDirection::Sent, {9}));
    EXPECT_EQ(log.First(), 5u) << "numbers go on after a clear";
    EXPECT_EQ(log.At(5).bytes, std::vector<uint8_t>{9});
}

TEST_F(MonitorText, EachFrameIsOneLineWithTimeDirectionBytesAndOutcome)
{
    struct Row {
        const char* name;
        TracedFrame frame;
        const char* line;
    };
    const std::vector<Row> rows = {
        {"request", Frame(FrameDirection::Sent, {0xF8, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x64, 0x64}),
         "10:34:56.789 TX F8 04 00 00 00 0A 64 64"},
        {"good reply", Frame(FrameDirection::Received, {0xF8, 0x42, 0x8E, 0x33}),
         "10:34:56.789 RX F8 42 8E 33 (ok)"},
        {"exception", Frame(FrameDirection::Received, {0xF8, 0x84, 0x02, 0xC2, 0xC1}, ExchangeResult::ModuleException(2)),
         "10:34:56.789 RX F8 84 02 C2 C1 (exception 2)"},
        {"nothing came", Frame(FrameDirection::Received, {}, ExchangeResult::Failed(ExchangeError::NoReply)),
         "10:34:56.789 RX (no reply)"},
        {"bad CRC", Frame(FrameDirection::Received, {0xF8, 0x42, 0x8E, 0x32}, ExchangeResult::Failed(ExchangeError::CrcMismatch)),
         "10:34:56.789 RX F8 42 8E 32 (CRC)"},
        {"noise before a reply", Frame(FrameDirection::Received, {0x00, 0x00, 0x00}, {}, FrameRole::Noise),
         "10:34:56.789 RX 00 00 00 (noise)"},
        {"extra bytes after a reply", Frame(FrameDirection::Received, {0x11, 0x22}, {}, FrameRole::Extra),
         "10:34:56.789 RX 11 22 (extra)"},
        {"a late reply dropped before a request",
         Frame(FrameDirection::Received, {0xF8, 0x42, 0x8E, 0x33}, {}, FrameRole::Discarded),
         "10:34:56.789 RX F8 42 8E 33 (discarded)"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MonitorLine(row.frame), row.line) << row.name;
}
