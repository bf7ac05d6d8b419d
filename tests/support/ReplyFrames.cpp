/*
 * Builds Modbus RTU reply frames for the module's functions and the table of reply cases each
 * function is tested against. GoodReply gives the correct frame; ReplyCases starts from it and
 * derives the wrong ones, mostly by changing one byte and recomputing the CRC through Resigned and
 * WithCrc, then adds rows that only reads, writes or the calibrate command can get wrong.
 * WrongReplies filters that table down to its failures.
 */
#include "tests/support/ReplyFrames.h"

#include "modbus/Crc16.h"
#include "modbus/ModbusProtocol.h"
#include "modbus/ExchangeResult.h"

#include <algorithm>
#include <cctype>

using namespace modbus;

namespace {
// An address other than RequestAddress; the check accepts a good reply carrying it, as its row
// expects Ok.
constexpr uint8_t OtherAddress = 0x01;
constexpr uint8_t RefusalCode = 2;
// Frame offsets: address at 0, function at 1, and from 2 either a read's byte count or the echoed
// request fields.
constexpr std::size_t FunctionAt = 1;
constexpr std::size_t ByteCountAt = 2;
constexpr std::size_t EchoAt = 2;   // writes: start at 2..3, count at 4..5; calibrate: the key

bool IsRead(uint8_t function)
{
    return function == FnReadInput || function == FnReadHolding || function == FnReadInternal;
}
bool IsWrite(uint8_t function)
{
    return function == FnWriteMultiple || function == FnWriteInternal;
}

// Another function of the module to put in a frame instead: reads map to a different read, writes
// to the other write, calibrate to the energy reset, and anything else, the energy reset included,
// to calibrate.
uint8_t OtherFunction(uint8_t function)
{
    switch (function) {
    case FnReadInput: return FnReadHolding;
    case FnReadHolding: return FnReadInput;
    case FnReadInternal: return FnReadInput;
    case FnWriteMultiple: return FnWriteInternal;
    case FnWriteInternal: return FnWriteMultiple;
    case FnCalibrate: return FnResetEnergy;
    default: return FnCalibrate;
    }
}

Bytes WithoutCrc(const Bytes& frame)
{
    return Bytes(frame.begin(), frame.end() - 2);
}

// `frame` with byte `at` changed by `change`, then signed again: wrong on purpose, valid CRC.
template <typename Change>
Bytes Resigned(const Bytes& frame, std::size_t at, Change change)
{
    // `at` must fall before the CRC, since the body no longer has those two bytes.
    Bytes body = WithoutCrc(frame);
    body[at] = static_cast<uint8_t>(change(body[at]));
    return WithCrc(body);
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Seven registers, each big-endian: 2300 = 0x08FC becomes 0x08, 0xFC.
Bytes ParameterData()
{
    const uint16_t registers[] = {1, 2300, 1, 5, 2200, 5000, 11000};
    Bytes data;
    for (uint16_t r : registers) {
        data.push_back(static_cast<uint8_t>(r >> 8));
        data.push_back(static_cast<uint8_t>(r & 0xFF));
    }
    return data;
}

const ExchangeResult Ok{};
const ExchangeResult Unexpected = ExchangeResult::Failed(ExchangeError::UnexpectedReply);
const ExchangeResult Crc = ExchangeResult::Failed(ExchangeError::CrcMismatch);
const ExchangeResult Short = ExchangeResult::Failed(ExchangeError::ShortReply);
const ExchangeResult NoReply = ExchangeResult::Failed(ExchangeError::NoReply);

std::string Hex(uint8_t byte)
{
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[byte >> 4] + digits[byte & 0xF];
}

void AddReadCases(std::vector<ReplyCase>& cases, uint8_t function, const Bytes& good)
{
    // The data starts at 3, so its last byte sits at 2 + count: for a count of 14, index 16, the
    // byte just before the CRC.
    const uint8_t count = good[ByteCountAt];
    cases.push_back({"byte count 0", WithCrc({RequestAddress, function, 0}), Unexpected});
    cases.push_back({"byte count 4 with its 4 bytes", WithCrc({RequestAddress, function, 4, 1, 2, 3, 4}),
                     Unexpected});
    // Only the count changes and the data keeps the requested length, so the frame is one byte
    // shorter than its count claims.
    cases.push_back({"byte count one more than asked, data as asked",
                     Resigned(good, ByteCountAt, [](uint8_t c) { return c + 1; }), Unexpected});
    cases.push_back({"byte count 0xFF, data as asked",
                     Resigned(good, ByteCountAt, [](uint8_t) { return 0xFF; }), Unexpected});
    Bytes flipped = good;
    flipped[ByteCountAt + count] ^= 0x10;   // the last data byte
    cases.push_back({"one flipped bit in the data", flipped, Crc});
}

void AddWriteCases(std::vector<ReplyCase>& cases, const Bytes& good)
{
    // EchoAt + 1 is the low byte of the echoed start, EchoAt + 3 that of the echoed count.
    cases.push_back({"echo with another start",
                     Resigned(good, EchoAt + 1, [](uint8_t b) { return b ^ 0x01; }), Unexpected});
    cases.push_back({"echo with another count",
                     Resigned(good, EchoAt + 3, [](uint8_t b) { return b + 1; }), Unexpected});
}

void AddCommandCases(std::vector<ReplyCase>& cases, uint8_t function, const Bytes& good)
{
    if (function != FnCalibrate)
        return;   // the energy reset echoes nothing but its function code
    cases.push_back({"echo with another key",
                     Resigned(good, EchoAt + 1, [](uint8_t b) { return b ^ 0x01; }), Unexpected});
}
} // namespace

void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

void PrintTo(const ExchangeResult& r, std::ostream* os)
{
    *os << ModbusStatusText(r) << " (" << (r.Ok() ? "ok" : ErrorKindName(r.error)) << ")";
}

std::string TestNameOf(const ReplyCase& c)
{
    // Keeps letters and digits, capitalises the first of each run and drops everything else:
    // "function 0x04 instead, valid CRC" becomes "Function0x04InsteadValidCRC".
    std::string name;
    bool wordStart = true;
    for (char ch : c.name) {
        const unsigned char u = static_cast<unsigned char>(ch);
        if (!std::isalnum(u)) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(u)) : ch;
        wordStart = false;
    }
    return name;
}

Bytes WithCrc(Bytes frame)
{
    // Crc16 gets the length as one byte, so frames built here stay under 256 bytes.
    const uint16_t crc = Crc16(static_cast<uint8_t>(frame.size()), frame.data());
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    return frame;
}

Bytes ReadReply(uint8_t function, const Bytes& data)
{
    return WithCrc(Concat({RequestAddress, function, static_cast<uint8_t>(data.size())}, data));
}

Bytes Counting(std::size_t n, uint8_t from)
{
    Bytes b(n);
    // The cast wraps: Counting(3, 0xFE) gives 0xFE, 0xFF, 0x00.
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(from + i);
    return b;
}

Bytes GoodReply(uint8_t function)
{
    switch (function) {
    case FnReadInput: return ReadReply(function, Counting(2 * MeasurementRegisterCount));
    case FnReadHolding: return ReadReply(function, ParameterData());
    case FnReadInternal: return ReadReply(function, Counting(2 * InternalRegisterCount));
    // Writes echo start and count: the parameter write from register 0, the internal write from
    // InternalWriteStart.
    case FnWriteMultiple: return WithCrc({RequestAddress, function, 0x00, 0x00, 0x00, ParameterWriteCount});
    case FnWriteInternal:
        return WithCrc({RequestAddress, function, 0x00, InternalWriteStart, 0x00, InternalWriteCount});
    case FnCalibrate: return WithCrc({RequestAddress, function, AccessKeyHigh, AccessKeyLow});
    default: return WithCrc({RequestAddress, function});
    }
}

Bytes MeasurementReplyWithEnergy(uint32_t wattHours)
{
    constexpr std::size_t EnergyAt = 2 * 5;   // register 5, then 6
    Bytes data(2 * MeasurementRegisterCount, 0);
    // The low word goes first, each word high byte first: 0x00012345 puts 0x23, 0x45 at data
    // 10..11 and 0x00, 0x01 at 12..13.
    const uint16_t words[] = {static_cast<uint16_t>(wattHours & 0xFFFF), static_cast<uint16_t>(wattHours >> 16)};
    for (std::size_t i = 0; i < 2; ++i) {
        data[EnergyAt + 2 * i] = static_cast<uint8_t>(words[i] >> 8);
        data[EnergyAt + 2 * i + 1] = static_cast<uint8_t>(words[i] & 0xFF);
    }
    return ReadReply(FnReadInput, data);
}

Bytes AnswerToAnotherRequest(uint8_t function)
{
    return GoodReply(OtherFunction(function));
}

std::vector<ReplyCase> ReplyCases(uint8_t function)
{
    const Bytes good = GoodReply(function);
    const uint8_t exception = function | ExceptionFlag;
    const uint8_t other = OtherFunction(function);
    // Rows every function gets, followed by the ones for its kind; the exception with a wrong CRC
    // simply carries 0x00 0x00 in the CRC's place.
    std::vector<ReplyCase> cases = {
        {"the good reply", good, Ok},
        {"the good reply from another address", Resigned(good, 0, [](uint8_t) { return OtherAddress; }),
         Ok},
        {"function " + Hex(other) + " instead, valid CRC", Resigned(good, FunctionAt, [&](uint8_t) { return other; }),
         Unexpected},
        {"function 0x80 instead, valid CRC", Resigned(good, FunctionAt, [](uint8_t) { return ExceptionFlag; }),
         Unexpected},
        {"the answer to another request", AnswerToAnotherRequest(function), Unexpected},
        {"exception 2", WithCrc({RequestAddress, exception, RefusalCode}), ExchangeResult::ModuleException(RefusalCode)},
        {"exception 2 with a wrong CRC", {RequestAddress, exception, RefusalCode, 0x00, 0x00}, Crc},
        {"exception of another function", WithCrc({RequestAddress, static_cast<uint8_t>(other | ExceptionFlag),
                                                   RefusalCode}),
         Unexpected},
        {"exception code 0", WithCrc({RequestAddress, exception, 0}), Unexpected},
        {"exception without its CRC", {RequestAddress, exception, RefusalCode}, Short},
        {"exception header only", {RequestAddress, exception}, Short},
        {"noise before the reply", Concat({0x00, 0x00, 0x00}, good), Unexpected},
        {"line noise", {0x3C, 0xA7, 0x5E, 0x19, 0xD2, 0x6B, 0x81, 0xF0, 0x27, 0x4D}, Unexpected},
        {"header only", {RequestAddress, function}, Short},
        {"one header byte", {RequestAddress}, Short},
        {"nothing", {}, NoReply},
        {"one byte short", Bytes(good.begin(), good.end() - 1), Short},
        {"one flipped bit in the CRC", [&] {
             // A copy, so good stays intact for the rows added after; flipping the low bit of the
             // last CRC byte leaves the data as it was.
             Bytes b = good;
             b.back() ^= 0x01;
             return b;
         }(),
         Crc},
    };
    // A function that is neither a read nor a write lands in AddCommandCases, which adds rows only
    // for calibrate.
    if (IsRead(function))
        AddReadCases(cases, function, good);
    else if (IsWrite(function))
        AddWriteCases(cases, good);
    else
        AddCommandCases(cases, function, good);
    return cases;
}

std::vector<ReplyCase> WrongReplies(uint8_t function)
{
    // Keeps the table's order, dropping each row whose expected result reports Ok().
    std::vector<ReplyCase> cases = ReplyCases(function);
    cases.erase(std::remove_if(cases.begin(), cases.end(), [](const ReplyCase& c) { return c.result.Ok(); }),
                cases.end());
    return cases;
}
