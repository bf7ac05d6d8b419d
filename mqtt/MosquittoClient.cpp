#include "mqtt/MosquittoClient.h"

#include <cerrno>
#include <cstring>

namespace {
// libmosquitto's process-wide set-up, once, before the first client; undone at exit.
struct MosquittoLibrary {
    MosquittoLibrary() { mosquitto_lib_init(); }
    ~MosquittoLibrary() { mosquitto_lib_cleanup(); }
    MosquittoLibrary(const MosquittoLibrary&) = delete;
    MosquittoLibrary& operator=(const MosquittoLibrary&) = delete;
};

void EnsureLibrary()
{
    static const MosquittoLibrary library;   // made once, also when threads race here
}
} // namespace

MosquittoClient MakeMosquittoClient(const std::string& clientId, void* context)
{
    EnsureLibrary();
    constexpr bool CleanSession = false;
    return MosquittoClient(mosquitto_new(clientId.c_str(), CleanSession, context));
}

std::string MosquittoErrorText(int result)
{
    // For a failed system call libmosquitto's own text is only "Unknown error": errno says more.
    if (result == MOSQ_ERR_ERRNO)
        return std::strerror(errno);
    return mosquitto_strerror(result);
}
