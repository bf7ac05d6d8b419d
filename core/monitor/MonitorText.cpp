#include "core/monitor/MonitorText.h"

#include <cstdio>
#include <ctime>

std::string MonitorTime(const TracedFrame& frame)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(frame.wall.time_since_epoch());
    const auto wholeSeconds = floor<seconds>(sinceEpoch);
    const std::time_t t = static_cast<std::time_t>(wholeSeconds.count());
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%H:%M:%S", &local);
    std::snprintf(text + n, sizeof text - n, ".%03lld",
                  static_cast<long long>((sinceEpoch - wholeSeconds).count()));
    return text;
}

const char* MonitorDirection(const TracedFrame& frame)
{
    return frame.direction == FrameDirection::Sent ? "TX" : "RX";
}

std::string MonitorLine(const TracedFrame& frame)
{
    std::string line = MonitorTime(frame) + " " + MonitorDirection(frame);
    if (!frame.bytes.empty())
        line += " " + FrameHex(frame.bytes);
    if (frame.direction == FrameDirection::Received)
        line += " (" + FrameOutcome(frame) + ")";
    return line;
}
