#pragma once
// A port as people and the system know it: the COM number the user chose and the device path
// that number was found to reach (transport/ComPortName.h), resolved once, at the edge, by
// whoever turns a COM number into a path. The port opens the path; messages name both.
#include <string>

struct PortName {
    int comNumber = 1;
    std::string devicePath;
};

// The COM number with the device its rule reaches today.
PortName ComPortName(int comNumber);
