#pragma once
// How long a transfer may take. The defaults are the module line's: a read ends once the line
// stayed silent for readInterval after a byte, and after readTotalConstant plus
// readTotalPerByte per requested byte in all; a write within writeTotalConstant plus
// writeTotalPerByte per byte. A setting so that tests can run the flows at a fraction of real
// time; the programs use the defaults.
#include <chrono>

struct PortTimeouts {
    std::chrono::milliseconds readInterval{20};
    std::chrono::milliseconds readTotalConstant{1000};
    std::chrono::milliseconds readTotalPerByte{20};
    std::chrono::milliseconds writeTotalConstant{1000};
    std::chrono::milliseconds writeTotalPerByte{10};
};
