#pragma once
// What the Windows port's tests ask of the far end of their COM port (win32_com_peer), one
// command a request, sent through the port itself:
//   Echo <length high> <length low> <length bytes>  the bytes back, at once;
//   Reply <count> <gap ms>                          the bytes 0, 1, ... count - 1, gap ms apart;
//   HangUp                                          drops the line (an unplugged adapter) and
//                                                   serves the COM port on a new one;
//   anything else                                   no answer.
// The peer gives the program it runs the COM port's name in TestComVariable.
#include <cstdint>

namespace PeerCommand {
constexpr uint8_t Echo = 'E';
constexpr uint8_t Reply = 'R';
constexpr uint8_t HangUp = 'H';
} // namespace PeerCommand

constexpr const char* TestComVariable = "VEVOZI_TEST_COM";
