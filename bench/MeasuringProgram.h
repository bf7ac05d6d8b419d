#pragma once
// The program's side of the measuring benchmark, run in a process of its own so that its
// figures are the program's alone: the real application object and main window, driven as a
// technician does (choose the COM port, Start Measure, wait, Exit Measure). Prints the time to
// the shown window, the CPU use while measuring and the peak memory, each against its target.
// With the windows beside it: the Trend and the Bus Monitor opened from the menu before
// measuring starts, holding a day of the simulated module's reads, as after a day of measuring.
#include <chrono>

// COM port through which the program reaches the module.
constexpr int MeasuringPort = 1;

enum class BesideWindows { Closed, Open };

// Returns 0 when every figure met its target.
int RunMeasuringProgram(int& argc, char** argv, std::chrono::steady_clock::time_point startedAt,
                        std::chrono::seconds measuring, BesideWindows windows);
