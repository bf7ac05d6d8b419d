#pragma once
// What may come back on the line for each of the module's functions: its one good reply, and
// every way a reply can be wrong that the reply check tells apart, each row with the result
// the check gives it (modbus/ExchangeResult.h). Frames that are wrong on purpose carry a valid
// CRC unless the row says otherwise, so that only the check under test can catch them.
// Shared by the link tests (results) and the hostile-peer tests (nothing believed).
#include "modbus/ExchangeResult.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// `frame` with its CRC appended in wire order.
Bytes WithCrc(Bytes frame);
// A register read's reply: address 0xF8, function, byte count, `data`, CRC.
Bytes ReadReply(uint8_t function, const Bytes& data);
// n bytes counting up from `from`.
Bytes Counting(std::size_t n, uint8_t from = 1);

// The module's good reply to its function 0x03, 0x04, 0x10, 0x41, 0x42, 0x43 or 0x46 (the
// writes acknowledged as modbus/CModBusRtu.h sends them). The parameter read holds current
// ratio 1, alarm power 2300 W, address 1, register 3 = 5, 220.0 V, 5000 mA, 1100.0 W.
Bytes GoodReply(uint8_t function);
// The measurement read's good reply with `wattHours` in the energy registers (5, 6: low word
// first) and 0 in every other register.
Bytes MeasurementReplyWithEnergy(uint32_t wattHours);
// The good reply to another of the module's requests: 0x03 and 0x04 swapped, 0x43 gets the
// measurement reply, 0x10 and 0x46 swapped, 0x41 and 0x42 swapped.
Bytes AnswerToAnotherRequest(uint8_t function);

struct ReplyCase {
    std::string name;
    Bytes reply;
    ExchangeResult result;
};
// Its name, for a test's output.
void PrintTo(const ReplyCase& c, std::ostream* os);
// "no reply or reply too short (no_reply)", for a test's output.
void PrintTo(const ExchangeResult& r, std::ostream* os);
// Its name as a test name: "byte count 0" -> "ByteCount0".
std::string TestNameOf(const ReplyCase& c);

// The good reply, the same from another address, then every wrong reply to `function`.
std::vector<ReplyCase> ReplyCases(uint8_t function);
// The rows of ReplyCases that are no success.
std::vector<ReplyCase> WrongReplies(uint8_t function);
