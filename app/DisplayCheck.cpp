/*
 * Decides from environment variables whether a Qt window could be shown. CanShowWindow uses the
 * -platform argument, or else QT_QPA_PLATFORM, and splits it into ';'-separated entries. It drops
 * each entry's ':' arguments and asks PlatformCanShow about the name that remains. When no
 * platform is named at all, either DISPLAY or WAYLAND_DISPLAY is enough.
 */
#include "app/DisplayCheck.h"

#include <cstdlib>
#include <sstream>

namespace {
std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable reads as empty, the same as one set to an empty string.
    return value ? value : "";
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool PlatformCanShow(const std::string& name, const DisplayEnvironment& environment)
{
    if (name == "xcb")
        return !environment.display.empty();
    if (StartsWith(name, "wayland"))
        return !environment.waylandDisplay.empty();
    return true;   // offscreen, minimal, vnc, linuxfb, eglfs...: no display server needed
}
} // namespace

const char* const NoDisplayMessage =
    "vevozi: no display to show the window on: it needs a graphical session (DISPLAY or WAYLAND_DISPLAY); "
    "on a machine without one, use vevozi-read (see vevozi-read --help)";

DisplayEnvironment ProcessDisplayEnvironment()
{
    return {Variable("DISPLAY"), Variable("WAYLAND_DISPLAY"), Variable("QT_QPA_PLATFORM")};
}

bool CanShowWindow(const DisplayEnvironment& environment, const std::string& platformArgument)
{
    const std::string& platforms = platformArgument.empty() ? environment.qpaPlatform : platformArgument;
    if (platforms.empty())
        return !environment.display.empty() || !environment.waylandDisplay.empty();
    // Qt tries each named platform in turn: one that can show is enough.
    std::istringstream list(platforms);
    std::string entry;
    while (std::getline(list, entry, ';')) {
        // For example, "wayland-egl:foo" gives "wayland-egl", which passes the wayland prefix
        // test. An entry without ':' is kept whole, since find returns npos.
        const std::string name = entry.substr(0, entry.find(':'));
        if (PlatformCanShow(name, environment))
            return true;
    }
    return false;
}
