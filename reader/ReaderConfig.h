#pragma once
// The reader's configuration file (--config FILE), for a site: the line, the modules on its
// bus with their names, the outputs and the MQTT settings, in TOML. Each setting stands for a
// command-line option and is checked as that option is, so that the file and the command line
// mean the same; the modules come as a list of tables:
//
//   device = "/dev/ttyUSB0"      # --device; or port = 1 (--port)
//   baud = 9600                  # --baud
//   interval = 1000              # --interval, ms
//   [output]
//   format = "csv"               # text (the default), csv, json or influx
//   trace = false                # --trace
//   listen = "127.0.0.1:9100"    # --listen
//   [mqtt]
//   url = "mqtt://broker.local"  # --mqtt; id, prefix, user, password_file, cafile, cert, key,
//   discovery = true             #   queue as the --mqtt-... options; discovery = false:
//                                #   --no-discovery
//   [[module]]
//   address = 1                  # 1..247, each module its own
//   name = "kitchen"             # optional: letters, digits, '_' and '-', each module its own
//   area = "Kitchen"             # optional: Home Assistant's suggested area
//
// What is wrong with a file is said with the file, the line and the key.
#include "readings/BusModule.h"

#include <string>
#include <vector>

// A setting as the command-line option it stands for: "--baud" and "9600", a flag without a
// value; where it is, for a message: "site.toml:3" and "baud" ("mqtt.queue" in [mqtt]).
struct ConfigOption {
    std::string option;
    std::string value;
    std::string place;
    std::string key;
};

struct ReaderConfig {
    std::vector<ConfigOption> options;   // in the file's order
    std::vector<BusModule> modules;      // in the file's order; addresses and names checked
    std::string error;                   // one line: "site.toml:7: baud must be a whole number"
};

ReaderConfig ReadReaderConfig(const std::string& path);

// What --help says of the file.
std::string ReaderConfigUsage();
