#include "readings/ReadingCsv.h"

#include "platform/IsoTime.h"
#include "readings/FixedUnits.h"

namespace {
// A field with a comma, a quote or a line break goes in quotes, its quotes doubled.
std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}
} // namespace

std::string ReadingCsvHeader()
{
    std::string header;
    for (const char* name : ReadingFieldNames()) {
        if (!header.empty())
            header += ',';
        header += name;
    }
    return header + '\n';
}

std::string FormatReadingCsv(const Reading& reading)
{
    std::string row = FormatIsoTimestamp(reading.time);
    if (reading.values) {
        for (const FixedValue& v : FixedValues(*reading.values))
            row += ',' + v.number;
        row += ',';
        row += AlarmWord(*reading.values);
    } else {
        row += std::string(QuantityCount + 1, ',');   // the six values and the alarm, empty
    }
    return row + ',' + CsvField(reading.error) + ',' + ErrorKindName(reading.errorKind) + '\n';
}
