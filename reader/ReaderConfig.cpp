/*
 * Reads the TOML configuration file into a ReaderConfig without applying anything. Each recognised
 * setting becomes a ConfigOption naming the command-line flag it stands for, its value as text,
 * its file:line place and its dotted key. Each [[module]] table becomes a BusModule. ConfigReader
 * loads the whole file and hands it to toml++. ReadTable walks the top level and descends into
 * known tables and the module array, and ReadSetting and ReadModule check types and values. The
 * first problem stops the walk and is kept, with path and line, in config.error. Values are
 * checked here only for their TOML type; ReaderArguments runs them through its option lambdas for
 * the rest.
 */
#include "reader/ReaderConfig.h"

#include "cli/QuotedArgument.h"
#include "modbus/ModbusProtocol.h"
#include "readings/BusModule.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <toml++/toml.h>

namespace {
// How a setting's value is written in the file.
enum class Kind {
    Number,        // a whole number: the option's value
    Text,          // a string: the option's value
    Flag,          // true: the option; false: nothing
    NegatedFlag,   // false: the option; true: nothing
    Format,        // "text", "csv", "json" or "influx": nothing, --csv, --json or --influx
};

// Maps one file key to the flag whose lambda will check and apply its value.
struct ConfigKey {
    const char* table;    // "" for the top level
    const char* key;
    Kind kind;
    const char* option;
};

constexpr const char* ModuleTable = "module";
// A table name is known when any entry uses it. Only the top level and one table below it are
// read.
constexpr ConfigKey Keys[] = {
    {"", "port", Kind::Number, "--port"},
    {"", "device", Kind::Text, "--device"},
    {"", "baud", Kind::Number, "--baud"},
    {"", "interval", Kind::Number, "--interval"},
    {"output", "format", Kind::Format, ""},
    {"output", "trace", Kind::Flag, "--trace"},
#if VEVOZI_WITH_METRICS
    {"output", "listen", Kind::Text, "--listen"},
#endif
#if VEVOZI_WITH_MQTT
    {"mqtt", "url", Kind::Text, "--mqtt"},
    {"mqtt", "id", Kind::Text, "--mqtt-id"},
    {"mqtt", "prefix", Kind::Text, "--mqtt-prefix"},
    {"mqtt", "user", Kind::Text, "--mqtt-user"},
    {"mqtt", "password_file", Kind::Text, "--mqtt-password-file"},
    {"mqtt", "cafile", Kind::Text, "--mqtt-cafile"},
    {"mqtt", "cert", Kind::Text, "--mqtt-cert"},
    {"mqtt", "key", Kind::Text, "--mqtt-key"},
    {"mqtt", "queue", Kind::Number, "--mqtt-queue"},
    {"mqtt", "discovery", Kind::NegatedFlag, "--no-discovery"},
#endif
};

struct FormatName {
    const char* name;
    const char* option;
};
// "text" maps to no flag, leaving the default Text format.
constexpr std::array<FormatName, 4> FormatNames{
    {{"text", ""}, {"csv", "--csv"}, {"json", "--json"}, {"influx", "--influx"}}};

// What --help says of [output]'s listen where the reader has a Prometheus endpoint.
#if VEVOZI_WITH_METRICS
constexpr const char* ListenUsage = "Under [output], listen = \"127.0.0.1:9100\" serves /metrics (--listen).\n";
#else
constexpr const char* ListenUsage = "";
#endif

// Reads one file and says where in it something is wrong.
class ConfigReader {
public:
    explicit ConfigReader(std::string path) : path_(std::move(path)) {}

    ReaderConfig Read();

private:
    // Uses the line where the node begins, so errors read as path:line.
    std::string Place(const toml::source_region& source) const
    {
        return path_ + ":" + std::to_string(source.begin.line);
    }
    // Keeps only the first error and always returns false, so callers can stop with "return
    // Fail(...)".
    bool Fail(const toml::source_region& source, const std::string& what)
    {
        if (config_.error.empty())
            config_.error = Place(source) + ": " + what;
        return false;
    }
    bool ReadTable(const toml::table& table, const std::string& name);
    bool ReadSetting(const ConfigKey& key, const toml::node& node, const std::string& dotted);
    bool ReadModules(const toml::node& node);
    bool ReadModule(const toml::table& table);
    bool Refuse(const toml::node& node, const std::string& dotted, const std::string& value)
    {
        return Fail(node.source(), QuotedArgument(value) + " is no value for " + dotted);
    }

    std::string path_;
    ReaderConfig config_;
};

// For example ("mqtt", "url") gives "mqtt.url", and a top-level key stays as it is.
std::string Dotted(const std::string& table, const std::string& key)
{
    return table.empty() ? key : table + "." + key;
}

std::string NumberText(const toml::node& node)
{
    // Writes the integer back as decimal text for the option lambda, so baud = 9600 becomes
    // "9600". A non-integer gives "0".
    return std::to_string(node.value<int64_t>().value_or(0));
}

ReaderConfig ConfigReader::Read()
{
    std::ifstream in(path_);
    if (!in) {
        // errno is read right after the failed open, before anything else can change it.
        config_.error = "cannot read " + QuotedArgument(path_) + ": " + std::strerror(errno);
        return config_;
    }
    std::ostringstream text;
    // Reads the whole file first, then parses it with the path as source name, so parse errors
    // carry it.
    text << in.rdbuf();
    try {
        const toml::table root = toml::parse(text.str(), path_);
        ReadTable(root, "");
    } catch (const toml::parse_error& e) {
        // A syntax error is reported at the region toml++ marks.
        Fail(e.source(), "not TOML: " + std::string(e.description()));
    }
    return config_;
}

bool ConfigReader::ReadTable(const toml::table& table, const std::string& name)
{
    for (const auto& [key, node] : table) {
        const std::string k(key.str());
        const std::string dotted = Dotted(name, k);
        // "module" is handled only at the top level, as an array of tables.
        if (name.empty() && k == ModuleTable) {
            if (!ReadModules(node))
                return false;
            continue;
        }
        // Compares std::string with const char*, so it compares text. Any name used as a table in
        // Keys is accepted.
        const bool isTable = std::any_of(std::begin(Keys), std::end(Keys), [&](const ConfigKey& c) { return c.table == k; });
        if (name.empty() && isTable) {
            // For example output = 3 is refused with "output must be a table ([output])".
            if (!node.is_table())
                return Fail(node.source(), dotted + " must be a table ([" + k + "])");
            if (!ReadTable(*node.as_table(), k))
                return false;
            continue;
        }
        const auto setting = std::find_if(std::begin(Keys), std::end(Keys),
                                          [&](const ConfigKey& c) { return c.table == name && c.key == k; });
        // An unknown key is reported at the key's own position, not its value's.
        if (setting == std::end(Keys))
            return Fail(key.source(), dotted + " is no setting");
        if (!ReadSetting(*setting, node, dotted))
            return false;
    }
    return true;
}

bool ConfigReader::ReadSetting(const ConfigKey& key, const toml::node& node, const std::string& dotted)
{
    // Recorded now, because ReaderArguments reports a value its lambda refuses only later.
    const std::string place = Place(node.source());
    switch (key.kind) {
    case Kind::Number:
        if (!node.is_integer())
            return Fail(node.source(), dotted + " must be a whole number");
        config_.options.push_back({key.option, NumberText(node), place, dotted});
        return true;
    case Kind::Text:
        if (!node.is_string())
            return Fail(node.source(), dotted + " must be text in quotes");
        config_.options.push_back({key.option, *node.value<std::string>(), place, dotted});
        return true;
    case Kind::Flag:
    case Kind::NegatedFlag:
        if (!node.is_boolean())
            return Fail(node.source(), dotted + " must be true or false");
        // Emits the flag when a Flag is true or a NegatedFlag is false, so discovery = false gives
        // "--no-discovery"; the other value emits nothing.
        if (*node.value<bool>() == (key.kind == Kind::Flag))
            config_.options.push_back({key.option, "", place, dotted});
        return true;
    case Kind::Format:
        break;
    }
    // A non-string reads as "", which matches no FormatNames entry and so is refused with the
    // other bad values.
    const std::string format = node.value<std::string>().value_or("");
    const auto known = std::find_if(FormatNames.begin(), FormatNames.end(),
                                    [&](const FormatName& f) { return format == f.name; });
    if (!node.is_string() || known == FormatNames.end())
        return Fail(node.source(), dotted + " must be \"text\", \"csv\", \"json\" or \"influx\"");
    // "text" emits no option; the format is left as it is.
    if (*known->option != '\0')
        config_.options.push_back({known->option, "", place, dotted});
    return true;
}

bool ConfigReader::ReadModules(const toml::node& node)
{
    // A single [module] table is not an array, so it is refused with a message pointing at
    // [[module]].
    const toml::array* modules = node.as_array();
    if (modules == nullptr || !modules->is_array_of_tables())
        return Fail(node.source(), std::string(ModuleTable) + " must be tables ([[" + ModuleTable + "]])");
    // is_array_of_tables makes each element a table, so as_table here is not null.
    for (const toml::node& module : *modules)
        if (!ReadModule(*module.as_table()))
            return false;
    return true;
}

bool ConfigReader::ReadModule(const toml::table& table)
{
    BusModule module;
    bool hasAddress = false;
    for (const auto& [key, node] : table) {
        const std::string k(key.str());
        const std::string dotted = Dotted(ModuleTable, k);
        if (k == "address") {
            // Read before the type check; value_or(0) keeps it defined for a non-integer, which is
            // refused next.
            const int64_t address = node.value<int64_t>().value_or(0);
            if (!node.is_integer())
                return Fail(node.source(), dotted + " must be a whole number");
            if (address < modbus::MinModuleAddress || address > modbus::MaxModuleAddress)
                return Refuse(node, dotted, NumberText(node));
            module.address = static_cast<uint8_t>(address);
            hasAddress = true;
            const auto same = [&](const BusModule& m) { return m.address == module.address; };
            // Compared with the modules from earlier [[module]] tables, since this one is pushed
            // only at the end.
            if (std::any_of(config_.modules.begin(), config_.modules.end(), same))
                return Fail(node.source(), dotted + " " + NumberText(node) + " is another module's too");
        } else if (k == "name" || k == "area") {
            if (!node.is_string())
                return Fail(node.source(), dotted + " must be text in quotes");
            const std::string text = *node.value<std::string>();
            // A name must pass CheckModuleId. An area must be non-empty with no control characters
            // below space, so a tab or newline is refused, while other bytes, UTF-8 included,
            // pass.
            const bool bad = k == "name" ? !CheckModuleId(text).empty()
                                         : text.empty() || std::any_of(text.begin(), text.end(), [](char c) {
                                               return static_cast<unsigned char>(c) < ' ';
                                           });
            if (bad)
                return Refuse(node, dotted, text);
            const auto same = [&](const BusModule& m) { return m.name == text; };
            // Only names must be unique across modules; areas may repeat.
            if (k == "name" && std::any_of(config_.modules.begin(), config_.modules.end(), same))
                return Fail(node.source(), dotted + " " + text + " is another module's too");
            (k == "name" ? module.name : module.area) = text;
        } else {
            return Fail(key.source(), dotted + " is no setting");
        }
    }
    // Keys may come in any order, so the address is required only once the whole table has been
    // read.
    if (!hasAddress)
        return Fail(table.source(), std::string(ModuleTable) + " needs an address");
    config_.modules.push_back(module);
    return true;
}
} // namespace

ReaderConfig ReadReaderConfig(const std::string& path)
{
    // A fresh reader per call, so no error or module carries over between files.
    return ConfigReader(path).Read();
}

std::string ReaderConfigUsage()
{
    // Each key is documented under its option name; the listen line is added only when metrics are
    // built in.
    return "The configuration file (--config) is TOML, each setting named as its option:\n"
           "device = \"/dev/ttyUSB0\" (or port = 1), baud = 9600, interval = 1000; under\n"
           "[output]: format = \"text\", \"csv\", \"json\" or \"influx\", trace = true; "
#if VEVOZI_WITH_MQTT
           "under [mqtt]: url,\n"
           "id, prefix, user, password_file, cafile, cert, key, queue, discovery = false;\n"
           "and "
#else
           "and\n"
#endif
           "one [[module]] a module: address = 1 to 247, and if wanted name = \"kitchen\"\n"
           "and area = \"Kitchen\" (Home Assistant's suggested area). A mistake in it is told\n"
           "with the file, the line and the setting.\n" +
           std::string(ListenUsage);
}
