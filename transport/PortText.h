#pragma once
// The port's failure and short-transfer texts, the same on every system; only the step's name
// (the Linux call, or the Win32 step) and the system's message inside are the system's.
#include <string>

// "'open' failed with the following error: <the system's message>"
std::string StepFailureText(const char* step, const std::string& systemMessage);
// "Only 3 byte<s> received, but 23 requested." (verb "received" or "written")
std::string ShortTransferText(const char* verb, unsigned done, unsigned requested);
