#pragma once
// The path that CreateFileW opens for a serial device named by the user or the settings:
//   "COM<n>" (any case)  -> "\\.\COM<n>": the plain name reaches only COM1 to COM9, the device
//                           namespace every port;
//   anything else        -> as it is ("\\.\COM20", "\\.\CNCA0", another driver's device path).
#include <string>

std::wstring Win32DevicePath(const std::string& device);
