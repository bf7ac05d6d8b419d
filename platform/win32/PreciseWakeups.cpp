/*
 * Asks for 1 ms timer resolution while an instance lives, and the destructor gives it back.
 */
#include "platform/PreciseWakeups.h"

#include <windows.h>
#include <timeapi.h>

namespace {
constexpr UINT TimerPeriodMs = 1;
} // namespace

PreciseWakeups::PreciseWakeups()
{
    ::timeBeginPeriod(TimerPeriodMs);
}

PreciseWakeups::~PreciseWakeups()
{
    ::timeEndPeriod(TimerPeriodMs);
}
