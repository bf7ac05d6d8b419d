/*
 * Turns a frame's bytes into the monitor's field lines, one string per field. RequestFields and
 * ReplyFields both begin with Header for the address and the function. They then look the function
 * up in the Functions table to learn whether a key, a register range or a write payload follows.
 * Each walks an offset `at` forward through the bytes, reading a field only when enough bytes
 * remain. A reply is decoded with its request's bytes, which give the first register number, and
 * it ends with either the CRC check or how far short it was cut.
 */
#include "core/monitor/FrameFields.h"

#include "modbus/Crc16.h"
#include "modbus/MeasurementRecord.h"
#include "modbus/ModbusProtocol.h"
#include "readings/FixedUnits.h"

#include <algorithm>
#include <array>
#include <cstdio>

using namespace modbus;

namespace {
// Offsets and widths in bytes within a frame; the start, the count and the register words of a
// reply are high byte first (see WordAt).
constexpr std::size_t AddressAt = 0;
constexpr std::size_t FunctionAt = 1;
constexpr std::size_t HeaderBytes = 2;
constexpr std::size_t CrcBytes = 2;
constexpr std::size_t KeyBytes = 2;
constexpr std::size_t WordBytes = 2;

// One row per function code the module knows; the three flags decide which fields the decoders
// look for after the header.
struct FunctionRow {
    uint8_t code;
    const char* name;
    bool keyed;      // carries the access key after the function code
    bool reads;      // a register read: start and count, a reply with a byte count
    bool writes;     // a register write: start, count, byte count, the registers low byte first
};
constexpr std::array<FunctionRow, 7> Functions{{
    {FnReadHolding, "read parameters (holding registers)", false, true, false},
    {FnReadInput, "read measurement (input registers)", false, true, false},
    {FnWriteMultiple, "write parameters (holding registers)", false, false, true},
    {FnCalibrate, "calibrate", true, false, false},
    {FnResetEnergy, "reset energy", false, false, false},
    {FnReadInternal, "read internal parameters", true, true, false},
    {FnWriteInternal, "write internal parameters", true, false, true},
}};

// A linear search of the seven rows; nullptr for any code not in the table, which callers treat as
// a function whose fields are unknown.
const FunctionRow* FunctionOf(uint8_t code)
{
    for (const FunctionRow& row : Functions)
        if (row.code == code)
            return &row;
    return nullptr;
}

std::string Hex(unsigned value, int digits)
{
    char text[16];
    // `%0*X` pads to `digits` upper-case hex digits: Hex(10, 2) gives "0A", and a wider value is
    // not cut.
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

std::string Bytes(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t count)
{
    std::string text;
    // Stops at the frame's end, so a range running past a short frame yields only the bytes that
    // exist.
    for (std::size_t i = from; i < from + count && i < bytes.size(); ++i)
        text += (text.empty() ? "" : " ") + Hex(bytes[i], 2);
    return text;
}

uint16_t WordAt(const std::vector<uint8_t>& bytes, std::size_t at)
{
    // High byte first: bytes 0x01 0x2C give 0x012C, which is 300.
    return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

std::string Register(std::size_t number, uint16_t value)
{
    return "register " + std::to_string(number) + " = 0x" + Hex(value, 4) + " (" + std::to_string(value) + ")";
}

std::string RegisterRange(uint16_t start, uint16_t count)
{
    // The last register is start + count - 1: start 10 and count 4 read "registers 10 to 13 (4)".
    return "registers " + std::to_string(start) + " to " + std::to_string(start + count - 1) + " (" +
           std::to_string(count) + ")";
}

std::string FunctionLine(uint8_t code)
{
    // An exception reply names the function it answers by its code with the flag cleared, not by
    // the table's name.
    const FunctionRow* row = FunctionOf(code & ~ExceptionFlag);
    std::string line = "function " + Hex(code, 2) + ": ";
    if (code & ExceptionFlag)
        return line + "exception reply to " + Hex(code & ~ExceptionFlag, 2);
    return line + (row ? row->name : "unknown to the module");
}

// The CRC over everything before the last two bytes.
std::string CrcLine(const std::vector<uint8_t>& frame)
{
    const std::size_t crcAt = frame.size() - CrcBytes;
    const uint16_t crc = Crc16(static_cast<uint8_t>(crcAt), frame.data());
    // The check expects the CRC high byte first, comparing the byte at crcAt with the upper eight
    // bits. Both callers pass at least four bytes, so crcAt does not wrap.
    const bool good = frame[crcAt] == (crc >> 8) && frame[crcAt + 1] == (crc & 0xFF);
    // insert(2, " ") splits the expected value into two bytes, matching the received bytes printed
    // beside it.
    return "CRC " + Bytes(frame, crcAt, CrcBytes) + (good ? " (right)" : " (wrong: " + Hex(crc, 4).insert(2, " ") + " expected)");
}

// Lines common to both directions; where the function's fields start.
std::size_t Header(const std::vector<uint8_t>& frame, std::vector<std::string>& lines)
{
    // Each line is added only when its byte is there. The returned offset is HeaderBytes even for
    // a shorter frame, and the callers' later size checks stop the decoding.
    if (frame.size() > AddressAt)
        lines.push_back("address " + Hex(frame[AddressAt], 2));
    if (frame.size() > FunctionAt)
        lines.push_back(FunctionLine(frame[FunctionAt]));
    return HeaderBytes;
}

std::size_t Key(const std::vector<uint8_t>& frame, std::size_t at, std::vector<std::string>& lines)
{
    // Returns the offset past the key even when the frame ends first, so the caller's next size
    // check fails instead of reading past the end.
    if (frame.size() >= at + KeyBytes)
        lines.push_back("access key " + Bytes(frame, at, KeyBytes));
    return at + KeyBytes;
}

// The ten measurement registers in the fixed units.
void MeasurementLines(const std::vector<uint8_t>& reply, std::size_t dataAt, std::vector<std::string>& lines)
{
    MeasurementRecord record{};
    // The caller checked that the reply holds the whole record, so copy_n stays inside the reply.
    std::copy_n(reply.begin() + static_cast<long>(dataAt), record.size(), record.begin());
    const MeasurementValues values = DecodeMeasurement(record);
    const auto fixed = FixedValues(values);
    for (const QuantityRow& row : Quantities)
        lines.push_back(std::string(row.caption) + " " + WithUnit(fixed[static_cast<std::size_t>(row.quantity)], row.quantity));
    lines.push_back(std::string("Alarm ") + (values.AlarmOn() ? "on" : "off") + " (0x" + Hex(values.alarmStatus, 4) + ")");
}
} // namespace

std::string ExceptionMeaning(uint8_t code)
{
    switch (code) {
    case 1: return "illegal function";
    case 2: return "illegal data address";
    case 3: return "illegal data value";
    case 4: return "server device failure";
    case 5: return "acknowledge (working on it)";
    case 6: return "server device busy";
    case 8: return "memory parity error";
    case 10: return "gateway path unavailable";
    case 11: return "gateway target device failed to respond";
    default: return "no meaning in Modbus";
    }
}

std::vector<std::string> RequestFields(const std::vector<uint8_t>& request)
{
    std::vector<std::string> lines;
    std::size_t at = Header(request, lines);
    // An unknown or missing function leaves only the header lines and the CRC line.
    const FunctionRow* function = request.size() > FunctionAt ? FunctionOf(request[FunctionAt]) : nullptr;
    if (function && function->keyed)
        at = Key(request, at, lines);
    // Reads and writes both start with the first register and the count: two high-byte-first words
    // after the header and any key.
    if (function && (function->reads || function->writes) && request.size() >= at + 2 * WordBytes) {
        const uint16_t start = WordAt(request, at);
        const uint16_t count = WordAt(request, at + WordBytes);
        lines.push_back(RegisterRange(start, count));
        at += 2 * WordBytes;
        // A register is listed only while its two bytes and the two CRC bytes still fit, so the
        // CRC is never shown as a register.
        if (function->writes && request.size() > at) {
            lines.push_back("byte count " + std::to_string(request[at]));
            ++at;
            // Write payloads carry each register low byte first.
            for (uint16_t i = 0; i < count && request.size() >= at + WordBytes + CrcBytes; ++i, at += WordBytes)
                lines.push_back(Register(start + i, static_cast<uint16_t>(request[at] | request[at + 1] << 8)));
        }
    }
    if (request.size() >= HeaderBytes + CrcBytes)
        lines.push_back(CrcLine(request));
    return lines;
}

std::vector<std::string> ReplyFields(const std::vector<uint8_t>& reply, const std::vector<uint8_t>& request)
{
    std::vector<std::string> lines;
    // An empty reply gets this one line only.
    if (reply.empty())
        return {"nothing came"};
    std::size_t at = Header(reply, lines);
    if (reply.size() <= FunctionAt)
        return lines;
    const uint8_t code = reply[FunctionAt];
    const FunctionRow* function = FunctionOf(code);
    std::size_t length = reply.size();   // what the whole reply takes, where that is known
    if (code & ExceptionFlag) {
        // An exception reply has a fixed length whatever the function, so the check at the end
        // catches one that was cut short.
        length = HeaderBytes + ExceptionTailLength;
        if (reply.size() > at)
            lines.push_back("exception " + std::to_string(reply[at]) + ": " + ExceptionMeaning(reply[at]));
    } else if (function && function->reads && reply.size() > at) {
        // For a read the length follows from the byte count: a byte count of 4 gives 3 + 4 + 2 = 9
        // bytes.
        const std::size_t byteCount = reply[at++];
        length = at + byteCount + CrcBytes;
        lines.push_back("byte count " + std::to_string(byteCount));
        const std::size_t startAt = HeaderBytes + (function->keyed ? KeyBytes : 0);
        // The start sits after the header, and also after the key for a keyed function. With an
        // empty request, registers are numbered from 0.
        const uint16_t start = request.size() >= startAt + WordBytes ? WordAt(request, startAt) : 0;
        // A whole measurement: the quantities first, the registers they come from after them.
        if (code == FnReadInput && start == 0 && byteCount == MeasurementRecordBytes && reply.size() >= length)
            MeasurementLines(reply, at, lines);
        // Each register is shown only while its two bytes are in the reply; an odd byte count
        // leaves its last byte unshown.
        for (std::size_t i = 0; i < byteCount / WordBytes && reply.size() >= at + (i + 1) * WordBytes; ++i)
            lines.push_back(Register(start + i, WordAt(reply, at + i * WordBytes)));
    } else if (function && function->writes) {
        length = WriteReplyLength;
        if (reply.size() >= at + 2 * WordBytes)
            lines.push_back(RegisterRange(WordAt(reply, at), WordAt(reply, at + WordBytes)) + " written");
    } else if (function) {
        // A command's reply echoes it: the function code and the key, if any.
        length = HeaderBytes + (function->keyed ? KeyBytes : 0) + CrcBytes;
        if (function->keyed)
            Key(reply, at, lines);
    }
    // A reply shorter than its length gets the cut-short line instead of a CRC check. An unknown
    // function keeps length at the reply's own size, so it is never called short.
    if (reply.size() < length)
        lines.push_back("cut short: " + std::to_string(reply.size()) + " of " + std::to_string(length) + " bytes");
    else if (reply.size() >= HeaderBytes + CrcBytes)
        lines.push_back(CrcLine(reply));
    return lines;
}
