#pragma once
// Requests from outside to end a program that runs an event loop (the window), taken by a
// handler that only marks them, so that they may come on any thread: on Linux SIGTERM, SIGHUP
// and SIGINT (the session ending, a service manager, a closed terminal, Ctrl+C); on Windows the
// console's Ctrl+C, Ctrl+Break and closing, logoff and shutdown, when the program has a console
// (the system ends a window's session through the window itself).
// Each request calls `onRequest` at once, which must be as safe as the handler is (on Linux:
// async-signal-safe), so that a write waiting for a blocked output can give up before the loop
// sees the request; then it makes the watched object ready (a descriptor that turns readable on
// Linux, an event that is set on Windows) for the event loop.
// One instance at a time; the destructor puts the previous handling back.
#ifndef _WIN32
#include <array>
#include <csignal>
#endif

class QuitRequests {
public:
    using OnRequest = void (*)();
    explicit QuitRequests(OnRequest onRequest);
    ~QuitRequests();
    QuitRequests(const QuitRequests&) = delete;
    QuitRequests& operator=(const QuitRequests&) = delete;

    // False when the requests cannot be taken: they then keep the system's default handling.
    bool Valid() const;
#ifdef _WIN32
    // The event (a HANDLE) to watch.
    void* Event() const;
#else
    // The descriptor to watch for reading.
    int Fd() const { return pipe_[0]; }
#endif
    // Takes the requests seen so far, so that the object is watched afresh.
    void Drain();

private:
#ifndef _WIN32
    static constexpr std::array<int, 3> Signals{SIGTERM, SIGHUP, SIGINT};
    std::array<int, 2> pipe_{-1, -1};
    std::array<struct sigaction, Signals.size()> previous_{};
#endif
};
