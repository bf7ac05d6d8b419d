#pragma once
#include "transport/PortName.h"

#include <cstdint>

// Where and how fast the module is reached. Every start begins on COM1 at 9600 baud.
struct PortSettings {
    uint8_t portNumber = 1;
    uint32_t baudRate = 9600;
};

// What a worker opens: the device its COM port reaches, resolved when the worker starts, and the
// speed.
struct LineSettings {
    PortName port;
    uint32_t baudRate = 9600;
};
