#pragma once
// A free loopback port for a test's server, kept from every other test for as long as the test
// holds it, also while its server is stopped: a socket bound to it (never listening) with
// SO_REUSEADDR, which the server's own listener may share (mosquitto and every Go server set
// SO_REUSEADDR) and a listener without it may not.
#include "platform/UniqueFd.h"

#include <cstdint>

// The reservation, and the port in `port`; an invalid descriptor when none could be had.
UniqueFd ReserveLoopbackPort(uint16_t& port);
