#pragma once
// The serial devices present, as --list-ports and --scan see them: ttyUSB*, ttyACM*, the ttyS*
// that have a UART behind them (the kernel makes ttyS0..31 whether or not one is there), and
// the pseudo-terminals that a VEVOZI_COM<n> variable names (the simulator's line). For each:
// its /dev/serial/by-id name, the USB vendor and product names sysfs gives, and the COMn that
// reach it today. Reads only the file system; the roots are parameters so that a test can lay
// out a tree of its own (reader/posix/SerialPortList.cpp).
// On Windows: the COM ports present, from the registry's SERIALCOMM key (the ports whose
// drivers are loaded) and the system's device list (SetupAPI, the Ports class), with the
// device's friendly name; no roots and no variables (reader/win32/SerialPortList.cpp).
#include "reader/SystemRoots.h"

#include <functional>
#include <string>
#include <vector>

struct SerialDevice {
    std::string path;          // what to open: "/dev/ttyUSB0", or the path a variable gave
    std::string byId;          // "/dev/serial/by-id/usb-..." or empty
    std::string description;   // USB manufacturer and product, "serial port", "pseudo-terminal"
    std::vector<int> comPorts; // the COMn whose device is this one, ascending
};

// Where COMn leads (ComPortDevicePath in the program).
using ComPathOf = std::function<std::string(int portNumber)>;

// Every device present, ttyS first, then ttyUSB, ttyACM, each in number order, then the named
// pseudo-terminals. `named` are the paths the VEVOZI_COM<n> variables hold.
std::vector<SerialDevice> ListSerialDevices(const SystemRoots& roots, const std::vector<std::string>& named,
                                            const ComPathOf& comPathOf);

// "/dev/ttyUSB0  COM1  by-id usb-FTDI_FT232R_USB_UART_A1-if00-port0  FTDI FT232R USB UART"
// (fields apart by two spaces; "no COMn" when none reaches it; names escaped for a terminal).
std::string FormatSerialDevice(const SerialDevice& device);
// "COM1,COM3", or "no COMn".
std::string ComPortsText(const std::vector<int>& comPorts);
