#include "platform/QuitRequests.h"

#include <atomic>
#include <windows.h>

namespace {
// The console's closing, logoff and shutdown end the process once the handler returns: the
// handler gives the event loop this long to end the program by itself first.
constexpr DWORD EndBySelfWithinMs = 4000;

// What the control handler reaches. The handler runs on a thread of its own that the system
// starts, possibly while a QuitRequests goes, so this outlives every one of them.
struct QuitState {
    HANDLE requested = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);   // manual reset: set until drained
    HANDLE released = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);    // set once the QuitRequests goes
    std::atomic<QuitRequests::OnRequest> onRequest{nullptr};
};

QuitState& State()
{
    static QuitState& state = *new QuitState;
    return state;
}

BOOL WINAPI OnControl(DWORD event)
{
    QuitState& state = State();
    const QuitRequests::OnRequest onRequest = state.onRequest.load();
    if (onRequest == nullptr)
        return FALSE;
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    onRequest();   // first: the loop may act on the event at once
    ::SetEvent(state.requested);
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        (void)::WaitForSingleObject(state.released, EndBySelfWithinMs);
    return TRUE;
}
} // namespace

QuitRequests::QuitRequests(OnRequest onRequest)
{
    QuitState& state = State();
    ::ResetEvent(state.requested);
    ::ResetEvent(state.released);
    state.onRequest = onRequest;
    ::SetConsoleCtrlHandler(OnControl, TRUE);
}

QuitRequests::~QuitRequests()
{
    QuitState& state = State();
    // First: a handler still running holds the console's handler list, which the removal waits for.
    ::SetEvent(state.released);
    ::SetConsoleCtrlHandler(OnControl, FALSE);
    state.onRequest = nullptr;
}

bool QuitRequests::Valid() const
{
    return State().requested != nullptr;
}

void* QuitRequests::Event() const
{
    return State().requested;
}

void QuitRequests::Drain()
{
    ::ResetEvent(State().requested);
}
