#pragma once
// Cuts the byte stream from the host into request frames. A request of a function this module
// knows ends at the length that function implies (its byte-count field included); a request
// of any other function ends at the next silence on the line. The CRC is checked later.
#include "tools/sim/RtuFrame.h"

#include <optional>
#include <vector>

class RequestFramer {
public:
    // Takes the bytes that arrived and hands back every frame they complete.
    std::vector<Frame> Push(const uint8_t* bytes, std::size_t count);
    // The line went quiet: a frame of unknown length ends here; any other partial frame was
    // noise or a broken request and is dropped, so the next request starts clean.
    std::optional<Frame> Silence();
    bool HasPartialFrame() const { return !pending_.empty(); }

private:
    Frame pending_;
};
