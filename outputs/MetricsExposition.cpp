/*
 * Builds the Prometheus text exposition from each module's ModuleMetrics. Record folds each
 * Reading into its module's counters and last values. FormatExposition labels every module once,
 * then writes the quantity families, the alarm and the read counters in a fixed order. Each family
 * goes through Family, which drops its HELP and TYPE lines when it received no sample. Values are
 * integer counts turned into decimal text by FixedDecimal.
 */
#include "outputs/MetricsExposition.h"

#include "readings/FixedUnits.h"

namespace {
constexpr const char* Gauge = "gauge";
constexpr const char* Counter = "counter";
constexpr uint32_t JoulesPerWattHour = 3600;

// Each quantity as a metric: its name in the base unit, and how many of that unit make one of
// the quantity's fixed unit (energy: Wh in joules, an integer, so the counter stays exact).
struct QuantityMetric {
    Quantity quantity;
    const char* name;
    const char* type;
    uint32_t basePerUnit;
    const char* help;
};

constexpr std::array<QuantityMetric, QuantityCount> QuantityMetrics{{
    {Quantity::Voltage, "vevozi_voltage_volts", Gauge, 1, "Voltage at the module's terminals, in volts."},
    {Quantity::Current, "vevozi_current_amperes", Gauge, 1, "Current through the module, in amperes."},
    {Quantity::Power, "vevozi_power_watts", Gauge, 1, "Active power, in watts."},
    {Quantity::Energy, "vevozi_energy_joules_total", Counter, JoulesPerWattHour,
     "Energy the module counted since its counter was last cleared, in joules (its watt-hours times 3600)."},
    {Quantity::Frequency, "vevozi_frequency_hertz", Gauge, 1, "Frequency of the mains, in hertz."},
    {Quantity::PowerFactor, "vevozi_power_factor_ratio", Gauge, 1, "Power factor, 0 to 1."},
}};

constexpr const char* AlarmName = "vevozi_power_alarm";
constexpr const char* AlarmHelp =
    "1 while the module's power alarm is on (the power over its alarm threshold), else 0.";
// Why a module's values may be missing, said with each of them.
constexpr const char* StaleNote = " From the module's last read; absent while its last read failed.";

constexpr const char* ReadsName = "vevozi_reads_total";
constexpr const char* ReadsHelp = "Reads of the module, answered or failed.";
constexpr const char* FailuresName = "vevozi_read_failures_total";
constexpr const char* FailuresHelp =
    "Failed reads of the module by kind: port, no_reply, short_reply, crc, unexpected_reply, other_address, "
    "exception.";
constexpr const char* LastGoodName = "vevozi_last_good_read_timestamp_seconds";
constexpr const char* LastGoodHelp =
    "When the module last answered a read, in seconds since 1970 (UTC); absent until it has answered once.";

// A label value with the exposition format's escapes: backslash, double quote and line feed.
std::string LabelValue(const std::string& text)
{
    // A backslash or a quote gets a backslash before it, and a line feed becomes the two
    // characters \n, so a sample stays on one line: a"b gives "a\"b".
    std::string escaped;
    for (char c : text) {
        if (c == '\\' || c == '"')
            escaped += '\\';
        if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return '"' + escaped + '"';
}

// address="1",name="kitchen",port="/dev/ttyUSB0"
std::string ModuleLabels(const BusModule& module, const std::string& port)
{
    // The address is a number and needs no escaping. The name label is left out when the name is
    // empty, so such a module carries only address and port.
    std::string labels = "address=\"" + std::to_string(module.address) + '"';
    if (!module.name.empty())
        labels += ",name=" + LabelValue(module.name);
    return labels + ",port=" + LabelValue(port);
}

// One family: its HELP and TYPE, then its samples; nothing without samples.
class Family {
public:
    // HELP and TYPE are built here, but Text writes them only after at least one Add.
    Family(const std::string& name, const char* type, const std::string& help)
        : head_("# HELP " + name + " " + help + "\n# TYPE " + name + " " + type + "\n"), name_(name)
    {
    }
    void Add(const std::string& labels, const std::string& value)
    {
        samples_ += name_ + "{" + labels + "} " + value + "\n";
    }
    std::string Text() const { return samples_.empty() ? std::string() : head_ + samples_; }

private:
    std::string head_;
    std::string name_;
    std::string samples_;
};

// Milliseconds since 1970 are handed to FixedDecimal with three decimals, so the gauge reads in
// seconds to the millisecond.
std::string Seconds(std::chrono::system_clock::time_point time)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    return FixedDecimal(static_cast<uint64_t>(ms.count()), 3);
}

std::string QuantityFamilies(const std::vector<ModuleMetrics>& modules, const std::vector<std::string>& labels)
{
    std::string text;
    // Each quantity, in table order, gets one family with a sample for every module whose last
    // read answered. When no module answered, the family stays empty and Text drops it.
    for (const QuantityMetric& metric : QuantityMetrics) {
        // The row gives the decimals. For energy the count is multiplied by 3600 before
        // formatting, so a count of 1500 becomes 5400000 with the same decimals.
        const QuantityRow& row = RowOf(metric.quantity);
        Family family(metric.name, metric.type, std::string(metric.help) + StaleNote);
        for (std::size_t i = 0; i < modules.size(); ++i)
            if (const auto& values = modules[i].values)
                family.Add(labels[i], FixedDecimal(uint64_t{CountsOf(*values, metric.quantity)} * metric.basePerUnit,
                                                   row.decimals));
        text += family.Text();
    }
    Family alarm(AlarmName, Gauge, std::string(AlarmHelp) + StaleNote);
    for (std::size_t i = 0; i < modules.size(); ++i)
        if (const auto& values = modules[i].values)
            alarm.Add(labels[i], values->AlarmOn() ? "1" : "0");
    return text + alarm.Text();
}

std::string ReadFamilies(const std::vector<ModuleMetrics>& modules, const std::vector<std::string>& labels)
{
    Family reads(ReadsName, Counter, ReadsHelp);
    Family failures(FailuresName, Counter, FailuresHelp);
    Family lastGood(LastGoodName, Gauge, LastGoodHelp);
    // Unlike the quantities, reads and failures get a sample for every module, and every failure
    // kind appears even at zero. Only the last-good time waits for a first answer.
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const ModuleMetrics& m = modules[i];
        reads.Add(labels[i], std::to_string(m.reads));
        for (std::size_t k = 0; k < FailureKinds.size(); ++k)
            failures.Add(labels[i] + ",kind=\"" + ErrorKindName(FailureKinds[k]) + '"', std::to_string(m.failures[k]));
        if (m.lastGood)
            lastGood.Add(labels[i], Seconds(*m.lastGood));
    }
    return reads.Text() + failures.Text() + lastGood.Text();
}
} // namespace

void ModuleMetrics::Record(const Reading& reading)
{
    // Every reading counts as a read. values is overwritten either way, so a failed read empties
    // it and the quantities leave the next exposition. A kind outside FailureKinds (None) counts
    // only as a read.
    ++reads;
    values = reading.values;
    if (reading.values)
        lastGood = reading.time;
    else if (const std::size_t kind = FailureIndex(reading.errorKind); kind < failures.size())
        ++failures[kind];
}

std::string FormatExposition(const std::vector<ModuleMetrics>& modules, const std::string& port)
{
    // Labels are built once per module and used by index in both halves, which rely on labels[i]
    // belonging to modules[i].
    std::vector<std::string> labels;
    for (const ModuleMetrics& m : modules)
        labels.push_back(ModuleLabels(m.module, port));
    return QuantityFamilies(modules, labels) + ReadFamilies(modules, labels);
}
