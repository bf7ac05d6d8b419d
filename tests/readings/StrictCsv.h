#pragma once
// A strict CSV reader (RFC 4180: comma-separated, CRLF or LF line ends, fields in double quotes
// with "" for a quote) for checking what the programs wrote. Anything else, a stray quote in a
// plain field or text after a closing quote, makes it fail instead of guessing.
#include <optional>
#include <string>
#include <vector>

using CsvRecord = std::vector<std::string>;

// Every record of `text`, which must end with a line end; nullopt when it is no strict CSV.
inline std::optional<std::vector<CsvRecord>> ParseStrictCsv(const std::string& text)
{
    std::vector<CsvRecord> records;
    CsvRecord record;
    std::string field;
    std::size_t i = 0;
    bool atFieldStart = true;
    while (i < text.size()) {
        const char c = text[i];
        if (atFieldStart && c == '"') {
            ++i;
            for (;;) {
                if (i >= text.size())
                    return std::nullopt;   // unterminated quote
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            atFieldStart = false;
            if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
                return std::nullopt;   // text after the closing quote
            continue;
        }
        if (c == ',') {
            record.push_back(field);
            field.clear();
            atFieldStart = true;
            ++i;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))
                return std::nullopt;   // a lone CR
            i += c == '\r' ? 2 : 1;
            record.push_back(field);
            records.push_back(record);
            record.clear();
            field.clear();
            atFieldStart = true;
        } else if (c == '"') {
            return std::nullopt;   // a quote inside a plain field
        } else {
            field += c;
            atFieldStart = false;
            ++i;
        }
    }
    if (!record.empty() || !field.empty())
        return std::nullopt;   // the last record has no line end
    return records;
}
