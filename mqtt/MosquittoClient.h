#pragma once
// One libmosquitto client, owned: made with the library set up, destroyed with its handle.
#include <memory>
#include <mosquitto.h>
#include <string>

struct MosquittoDeleter {
    void operator()(mosquitto* client) const { mosquitto_destroy(client); }
};
using MosquittoClient = std::unique_ptr<mosquitto, MosquittoDeleter>;

// A client named `clientId` whose session the broker keeps across connections (clean session
// off); its callbacks get `context`. Empty when libmosquitto could not make one.
MosquittoClient MakeMosquittoClient(const std::string& clientId, void* context);

// A libmosquitto result in words, e.g. "Connection refused" for a failed TCP connect.
std::string MosquittoErrorText(int result);
