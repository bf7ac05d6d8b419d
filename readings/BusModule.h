#pragma once
// One of several modules on a bus (RS-485: up to 247 on one pair of wires), each asked at its
// own address. A reading from such a module carries it, so that every output can tell the
// modules apart; the one module on the line, asked at 0xF8, has none.
#include <cstdint>
#include <string>

struct BusModule {
    uint8_t address = 0;   // 1..247
    std::string name;      // given to it (letters, digits, '_' and '-'); empty: none
    std::string area;      // where it is, for a dashboard (Home Assistant's suggested area); empty: none
};

// How messages name it: "kitchen (address 3)", or "address 3" without a name.
inline std::string ModuleText(const BusModule& module)
{
    const std::string address = "address " + std::to_string(module.address);
    return module.name.empty() ? address : module.name + " (" + address + ")";
}

// Why `id` cannot name a module (empty when it can): letters, digits, '_' and '-' only, as
// Home Assistant takes in a discovery topic (and as every output may show it).
std::string CheckModuleId(const std::string& id);
