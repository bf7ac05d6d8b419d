#pragma once
// The name a module goes by on the broker when --mqtt-id is not given: stable across restarts,
// so that the broker keeps the reader's session and Home Assistant keeps its entities.
//   the port's /dev/serial/by-id name, when the adapter has one (it names the adapter itself,
//     whichever ttyUSB number it got today): "usb-FTDI_FT232R_A50285BI-if00-port0"
//     -> "usb_ftdi_ft232r_a50285bi_if00_port0"
//   else the host name and the COM number: "bench-pc", COM1 -> "bench_pc_com1"
//   else, for a device named by path (--device) without a by-id name, the host name and the
//     device's name: "bench-pc", /dev/ttyS0 -> "bench_pc_ttys0", so that two readers on one
//     host never share a name.
#include <string>

// Where the names come from; the defaults are the real system's, tests point them elsewhere.
struct ClientIdSources {
    std::string byIdDirectory = "/dev/serial/by-id";
    std::string hostName;  // empty: this machine's
};

struct ClientIdPort {
    std::string devicePath;     // the device the reader opens
    int comNumber = 1;          // the COM port it reaches it as
    bool namedByPath = false;   // given with --device rather than by COM number
};

std::string DeriveClientId(const ClientIdPort& port, const ClientIdSources& sources = {});
// Lower case letters, digits and '_'; every other run of characters becomes one '_', and none
// stands first or last: "Bench-PC.local" -> "bench_pc_local".
std::string ReduceToIdCharacters(const std::string& text);
// This machine's name; empty when it has none.
std::string ThisHostName();
