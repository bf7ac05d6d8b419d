#pragma once
// What the bytes a port received were to the exchange that read them. The exchange accounts
// for every byte once, in the order the port received them: bytes dropped before a request
// (a late reply, stray bytes), noise before the reply it identified, the reply as the check
// took it with the check's result (accounted also when no byte came), and extra bytes after a
// whole reply. Called on the thread that runs the exchanges.
#include "modbus/ExchangeResult.h"

#include <cstddef>

enum class FrameRole {
    Reply,       // the reply as checked, with the check's result
    Noise,       // bytes before the reply the exchange identified
    Extra,       // bytes after a whole reply, before the line fell quiet
    Discarded,   // bytes dropped before a request: a late reply, stray bytes
};

class LineAccount {
public:
    // The next `count` bytes received, after all accounted before, were `role`; `result` is the
    // check's for a Reply and means nothing for the other roles.
    virtual void Account(FrameRole role, std::size_t count, const ExchangeResult& result) = 0;

protected:
    ~LineAccount() = default;
};
