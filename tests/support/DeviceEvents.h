#pragma once
// Who opens and closes a device, seen through inotify: the events on it since the watch began,
// in order (IN_OPEN, IN_CLOSE_WRITE, ...), whichever name they came through.
#include "platform/UniqueFd.h"

#include <cstdint>
#include <string>
#include <sys/inotify.h>
#include <vector>

class DeviceEvents {
public:
    explicit DeviceEvents(const std::string& device) : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        watching_ = inotify_.Valid() && ::inotify_add_watch(inotify_.Get(), device.c_str(), IN_OPEN | IN_CLOSE) >= 0;
    }
    bool Watching() const { return watching_; }

    // Every event so far.
    const std::vector<uint32_t>& Events()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(inotify_.Get(), buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                events_.push_back(event->mask);
                at += sizeof(inotify_event) + event->len;
            }
        return events_;
    }

private:
    UniqueFd inotify_;
    bool watching_ = false;
    std::vector<uint32_t> events_;
};
