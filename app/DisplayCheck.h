#pragma once
// Whether the window can be shown at all. Qt aborts the program when its platform plugin finds
// no display, so the start asks this first and, without one, points to the command-line reader.
#include <string>

// The environment that decides it; an unset variable is empty.
struct DisplayEnvironment {
    std::string display;          // DISPLAY, for X11
    std::string waylandDisplay;   // WAYLAND_DISPLAY
    std::string qpaPlatform;      // QT_QPA_PLATFORM: "name[:args]", several separated by ';'
};

DisplayEnvironment ProcessDisplayEnvironment();

// `platformArgument`: the -platform given on the command line, which wins over QT_QPA_PLATFORM;
// empty when none was given. xcb needs DISPLAY, wayland WAYLAND_DISPLAY; every other plugin
// (offscreen, minimal, vnc, eglfs...) needs no display server, or is Qt's to judge.
bool CanShowWindow(const DisplayEnvironment& environment, const std::string& platformArgument);

// The one line printed, on stderr, when CanShowWindow is false.
extern const char* const NoDisplayMessage;
