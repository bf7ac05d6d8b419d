#pragma once
// Where each module behind a reader publishes, and what it is called there. One reader (one
// client, one last will) serves one or more modules on its bus; each module is a device of
// its own on the dashboard:
//
//   one module asked at the address every module answers (no address given: today's default)
//     P/ID/state, P/ID/availability: the reader's id, the reader's availability, as always
//   modules with addresses
//     P/M/state         each module's readings
//     P/M/availability  "online" while it answers, "offline" once a read of it failed
//     P/ID/availability the reader's own, its last will: "offline" takes every module with it
//   where M is the module's name reduced to an id ("Kitchen oven" -> "kitchen_oven"), else the
//   reader's id and the address in hex ("kitchen_a3").
//
// Each entity follows every availability topic listed for its module, all of which must say
// "online" for it to be available.
#include "mqtt/MqttTopics.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A module behind the reader, as its settings give it.
struct MqttModule {
    std::optional<uint8_t> address;   // none: the one module, asked at the common address
    std::string name;                 // the device's name; empty: made from the port and address
    std::string suggestedArea;        // where the dashboard puts it; empty: nowhere in particular
};

struct ModuleLayout {
    std::string id;                         // the device's id: topics, unique and entity ids
    std::string name;                       // the device's name on the dashboard
    std::string suggestedArea;
    MqttTopics topics;                      // state; availability: the module's own
    std::vector<std::string> availability;  // every topic that must say "online"
    bool ownAvailability = false;           // the module's availability is not the reader's
};

struct PublisherLayout {
    MqttTopics reader;                   // the reader's availability (the will) and owner marker
    std::vector<ModuleLayout> modules;   // in the order given
    std::string error;                   // why the modules cannot be laid out; empty when they can
};

// `port`: the port's name for readable device names ("ttyUSB0"), may be empty.
PublisherLayout LayOutModules(const std::string& prefix, const std::string& readerId,
                              const std::vector<MqttModule>& modules, const std::string& port);
