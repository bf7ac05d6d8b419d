#include "platform/StopSignals.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {
// How long the program has to end by itself after a stop before a write it is blocked in (a
// pipe nobody reads) is cut short, and again after each cut.
constexpr DWORD CutBlockedWriteAfterMs = 500;

// What the control handler reaches. The handler runs on a thread of its own that the system
// starts, possibly while a StopSignals goes, so this outlives every one of them.
struct StopState {
    HANDLE stopped = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);   // manual reset: stays set
    HANDLE released = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);  // set once the StopSignals goes
    std::atomic<HANDLE> mark{nullptr};         // the pipe's write end behind StopSignals::Fd
    std::atomic<HANDLE> stoppingThread{nullptr};
};

StopState& State()
{
    static StopState& state = *new StopState;
    return state;
}

BOOL WINAPI OnControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:      // the console window closed: stop as cleanly as on Ctrl+C
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    StopState& state = State();
    ::SetEvent(state.stopped);
    const char one = 1;
    DWORD written = 0;
    (void)::WriteFile(state.mark.load(), &one, 1, &written, nullptr);
    // The program ends by itself once its waits have seen the stop, unless a write holds it
    // up: that is cut short (WholeWrite then sees the stop), until the program lets the
    // StopSignals go on its way out. Only then does the handler return: a handler still
    // running would hold up the process's exit.
    while (::WaitForSingleObject(state.released, CutBlockedWriteAfterMs) == WAIT_TIMEOUT) {
        const HANDLE thread = state.stoppingThread.load();
        if (thread == nullptr)
            break;
        ::CancelSynchronousIo(thread);
    }
    return TRUE;
}
} // namespace

StopSignals::StopSignals()
{
    StopState& state = State();
    ::ResetEvent(state.stopped);
    ::ResetEvent(state.released);
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (::CreatePipe(&readEnd, &writeEnd, nullptr, 0)) {
        stopFd_ = UniqueFd(::_open_osfhandle(reinterpret_cast<intptr_t>(readEnd), _O_RDONLY | _O_BINARY));
        state.mark = writeEnd;
    }
    HANDLE thread = nullptr;
    if (::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &thread, 0, FALSE,
                          DUPLICATE_SAME_ACCESS))
        state.stoppingThread = thread;
    ::SetConsoleCtrlHandler(OnControl, TRUE);
}

StopSignals::~StopSignals()
{
    StopState& state = State();
    // First: a handler still running holds the console's handler list, which the removal waits for.
    ::SetEvent(state.released);
    ::SetConsoleCtrlHandler(OnControl, FALSE);
    for (HANDLE handle : {state.stoppingThread.exchange(nullptr), state.mark.exchange(nullptr)})
        if (handle != nullptr)
            ::CloseHandle(handle);
}

void StopSignals::Wait()
{
    ::WaitForSingleObject(State().stopped, INFINITE);
}

bool StopSignals::WaitFor(std::chrono::milliseconds duration)
{
    const DWORD ms = static_cast<DWORD>(std::max<long long>(0, duration.count()));
    return ::WaitForSingleObject(State().stopped, ms) == WAIT_OBJECT_0;
}
