/*
 * Assigns each configured module its broker id, display name, topics and availability topics, then
 * checks the set as a whole. The reader's own topics come from its id and also serve a module
 * given without an address.
 */
#include "mqtt/ModuleLayout.h"

#include "modbus/ModbusProtocol.h"
#include "mqtt/ClientId.h"

#include <algorithm>
#include <cstdio>

namespace {
// "a3"
std::string HexByte(uint8_t value)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02x", value);
    return text;
}

// "Energy meter on ttyUSB0 at 0xA3"
std::string ReadableName(const std::string& port, uint8_t address)
{
    char hex[5];
    std::snprintf(hex, sizeof hex, "0x%02X", address);
    return std::string("Energy meter") + (port.empty() ? "" : " on " + port) + " at " + hex;
}

ModuleLayout Module(const std::string& prefix, const std::string& readerId, const MqttModule& module,
                    const std::string& port, const MqttTopics& reader)
{
    ModuleLayout layout;
    // Without a name, the title shows the port and the address, or modbus::RequestAddress when the
    // module has none.
    layout.name = module.name.empty() ? ReadableName(port, module.address.value_or(modbus::RequestAddress)) : module.name;
    layout.suggestedArea = module.suggestedArea;
    if (!module.address) {
        layout.id = readerId;
        layout.topics = reader;
        layout.availability = {reader.availability};
        return layout;
    }
    const std::string fromName = ReduceToIdCharacters(module.name);
    // A name that reduces to nothing falls back to the reader id and the address in hex:
    // bench_pc_com1 with 0xA3 gives bench_pc_com1_a3.
    layout.id = fromName.empty() ? readerId + "_" + HexByte(*module.address) : fromName;
    layout.topics = TopicsFor(prefix, layout.id);
    // Both the reader's topic and the module's own are listed, so with availability mode all the
    // module's entities need both to report online.
    layout.availability = {reader.availability, layout.topics.availability};
    layout.ownAvailability = true;
    return layout;
}
} // namespace

PublisherLayout LayOutModules(const std::string& prefix, const std::string& readerId,
                              const std::vector<MqttModule>& modules, const std::string& port)
{
    PublisherLayout layout;
    layout.reader = TopicsFor(prefix, readerId);
    // The checks do not stop the work: each later failure overwrites error, so the last one found
    // is reported, and every module is still laid out.
    if (modules.empty())
        layout.error = "no module to publish";
    const bool someWithoutAddress = std::any_of(modules.begin(), modules.end(), [](const MqttModule& m) { return !m.address; });
    if (modules.size() > 1 && someWithoutAddress)
        layout.error = "several modules on one bus need an address each";
    for (const MqttModule& module : modules) {
        const ModuleLayout m = Module(prefix, readerId, module, port, layout.reader);
        const bool taken = std::any_of(layout.modules.begin(), layout.modules.end(),
                                       [&](const ModuleLayout& other) { return other.id == m.id; });
        // Only a module with its own availability is compared to the reader id, since a module
        // without an address takes the reader id above.
        if (taken || (m.ownAvailability && m.id == readerId))
            layout.error = "two modules, or a module and the reader, would both be " + m.id;
        layout.modules.push_back(m);
    }
    return layout;
}
