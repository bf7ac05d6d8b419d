#pragma once
#include <cstdint>

// Where and how fast the module is reached. Every start begins on COM1 at 9600 baud.
struct PortSettings {
    uint8_t portNumber = 1;
    uint32_t baudRate = 9600;
};
