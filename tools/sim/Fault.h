#pragma once
// Ways the simulated module misbehaves on purpose, for tests and for training.
#include <cstdint>
#include <optional>

enum class FaultKind {
    None,
    Silent,      // no reply at all
    ShortReply,  // the reply without its last byte
    BadCrc,      // the reply with one CRC bit flipped
    Exception,   // an exception reply with `value` as its code; the request is not carried out
    Delay,       // the reply `value` ms late
    Noise,       // `value` stray bytes on the line before the reply
    // Whole frames with a valid CRC that still are no answer to the request:
    WrongFunction,   // the reply with function code `value`
    WrongByteCount,  // a register read's reply with byte count `value` and that many data bytes
    BadException,    // an exception reply with `value` as its code and a wrong CRC
};

// Apart from Exception and BadException, the module carries out the request: only the reply
// goes wrong on the line, as when a cable or adapter spoils it or another device answers.
struct Fault {
    FaultKind kind = FaultKind::None;
    unsigned value = 0;
    std::optional<uint8_t> onlyFunction;  // only replies to this function code; all when empty
    std::optional<unsigned> replies;      // only the next N affected replies; for good when empty
};
