// A reader's publisher serving two modules on one bus, in a process of its own, for a test that
// kills it without warning: module 0xA3 answered, module 0x07 did not. It says "published" on
// stdout once both readings are queued, and waits to be killed.
// Usage: mqtt_test_modules_child BROKER_PORT
#include "mqtt/MqttPublisher.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    MqttPublisherOptions options;
    options.broker = {"127.0.0.1", static_cast<uint16_t>(std::atoi(argv[1]))};
    options.id = "kitchen";
    options.modules = {MqttModule{0xA3, "", ""}, MqttModule{0x07, "", ""}};
    options.port = "ttyUSB0";
    MqttPublisher publisher(options, [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    if (!publisher.Start())
        return 1;
    publisher.Publish("{\"module\":\"a3\"}", 0);
    publisher.SetModuleAnswering(0, true);
    publisher.Publish("{\"module\":\"07\",\"error\":\"no reply\"}", 1);
    publisher.SetModuleAnswering(1, false);
    std::printf("published\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
