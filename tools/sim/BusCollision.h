#pragma once
// What an RS-485 line carries when several modules answer one request at once. Each starts its
// reply the same turn-around after the request, later by the delay it plays, if any; where
// replies overlap, the line carries their bytes OR-ed, byte for byte from where each one starts
// (to the byte time). Why OR: two drivers that disagree on a bit pull the pair to about 0 V,
// which a receiver behind fail-safe bias (the bias resistors of a terminated bus, or a
// fail-safe transceiver) reads as idle, the mark level of a 1 bit; bits that agree come
// through, start bits too, so every byte still frames. Replies that agree byte for byte (two
// echoes of one command) overlay to themselves: the host cannot tell that two modules answered.
// A reply that starts after the line has fallen quiet again is a transmission of its own.
#include "tools/sim/FaultInjector.h"

#include <vector>

// The transmissions on the line for the replies of every module that answered, each with its
// delay after the request; earliest first, none when no module put a byte on the line.
std::vector<LineReply> OnTheLine(std::vector<LineReply> replies, int baudRate);
