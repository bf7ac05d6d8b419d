#pragma once
// Sole owner of one Win32 handle (a device, an event); closes it when dropped. Both of the
// values with which Win32 says "no handle" (null from CreateEventW, INVALID_HANDLE_VALUE from
// CreateFileW) are held as null.
#include <utility>

class UniqueHandle {
public:
    using Handle = void*;   // HANDLE, without <windows.h> in every includer

    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle);
    ~UniqueHandle() { Reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    Handle Get() const { return handle_; }
    bool Valid() const { return handle_ != nullptr; }
    void Reset();

private:
    Handle handle_ = nullptr;
};
