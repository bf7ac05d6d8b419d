#pragma once
// A moment as UTC in ISO 8601 to the millisecond, the one time form of every record the
// programs write: CSV and JSON rows, the frame trace, the bus monitor.
#include <chrono>
#include <string>

// E.g. "2024-05-01T10:34:56.789Z".
std::string FormatIsoTimestamp(std::chrono::system_clock::time_point when);
