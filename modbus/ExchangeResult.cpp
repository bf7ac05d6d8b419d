/*
 * Turns an error kind into the three vocabularies the header names: a phrase for people, the
 * trace's outcome word and a stable machine word. Each switch covers every enumerator, and
 * Exception breaks out so that its text can carry the module's code.
 */
#include "modbus/ExchangeResult.h"

std::string ModbusStatusText(const ExchangeResult& result)
{
    switch (result.error) {
    case ExchangeError::None: return "success";
    case ExchangeError::PortFailure: return "port failure";
    case ExchangeError::NoReply:
    // Both land on one phrase here, while ReplyOutcomeText keeps them apart.
    case ExchangeError::ShortReply: return "no reply or reply too short";
    case ExchangeError::CrcMismatch: return "CRC mismatch";
    case ExchangeError::UnexpectedReply: return "unexpected reply";
    case ExchangeError::OtherAddress: return "reply from another address";
    case ExchangeError::Exception: break;
    }
    // Reached from Exception: a code of 2 gives "module exception code 2".
    return "module exception code " + std::to_string(result.exceptionCode);
}

std::string ReplyOutcomeText(const ExchangeResult& result)
{
    switch (result.error) {
    case ExchangeError::None: return "ok";
    case ExchangeError::PortFailure: return "port failure";
    case ExchangeError::NoReply: return "no reply";
    case ExchangeError::ShortReply: return "short";
    case ExchangeError::CrcMismatch: return "CRC";
    case ExchangeError::UnexpectedReply: return "unexpected reply";
    case ExchangeError::OtherAddress: return "other address";
    case ExchangeError::Exception: break;
    }
    return "exception " + std::to_string(result.exceptionCode);
}

const char* ErrorKindName(ExchangeError error)
{
    switch (error) {
    case ExchangeError::None: return "";
    case ExchangeError::PortFailure: return "port";
    case ExchangeError::NoReply: return "no_reply";
    case ExchangeError::ShortReply: return "short_reply";
    case ExchangeError::CrcMismatch: return "crc";
    case ExchangeError::UnexpectedReply: return "unexpected_reply";
    case ExchangeError::OtherAddress: return "other_address";
    case ExchangeError::Exception: return "exception";
    }
    // A value outside the enumerators gets the empty word, as None does.
    return "";
}
