#pragma once
// What a module operation came to: an error kind and, apart from it, the module's exception
// code. Callers treat anything but Ok() as a failure; the words tell a log or a details box
// which one it was, and the kind's name is the stable word machine formats carry.
#include <cstddef>
#include <cstdint>
#include <string>

enum class ExchangeError : uint8_t {
    None,              // the module answered as asked
    PortFailure,       // the port failed a transfer, is closed, or did not open
    NoReply,           // nothing came before the time-out
    ShortReply,        // fewer bytes than the reply needs
    CrcMismatch,       // the bytes are all there but their CRC is wrong
    UnexpectedReply,   // a whole reply, but not an answer to this request
    OtherAddress,      // a reply from another module than the one asked (crosstalk on a bus)
    Exception,         // the module refused, with an exception code
};

struct ExchangeResult {
    ExchangeError error = ExchangeError::None;
    uint8_t exceptionCode = 0;   // Exception only: the module's code, 1..255

    bool Ok() const { return error == ExchangeError::None; }
    static ExchangeResult Failed(ExchangeError error) { return ExchangeResult{error, 0}; }
    static ExchangeResult ModuleException(uint8_t code) { return ExchangeResult{ExchangeError::Exception, code}; }

    friend bool operator==(const ExchangeResult& a, const ExchangeResult& b)
    {
        return a.error == b.error && a.exceptionCode == b.exceptionCode;
    }
    friend bool operator!=(const ExchangeResult& a, const ExchangeResult& b) { return !(a == b); }
};

// A result as a short phrase, e.g. "no reply or reply too short", "module exception code 2".
std::string ModbusStatusText(const ExchangeResult& result);
// A reply's outcome as the frame trace and the bus monitor show it: "ok", "exception 2",
// "no reply" (nothing came), "short", "CRC", "unexpected reply", "port failure".
std::string ReplyOutcomeText(const ExchangeResult& result);
// The kind as one stable word for machines (CSV, JSON, metrics): "port", "no_reply",
// "short_reply", "crc", "unexpected_reply", "other_address", "exception"; empty for None.
const char* ErrorKindName(ExchangeError error);
