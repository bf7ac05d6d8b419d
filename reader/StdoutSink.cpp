#include "reader/StdoutSink.h"

#include "reader/ReadingFormat.h"

SinkResult StdoutSink::Begin()
{
    // A file appended to (>>) that holds rows already gets no second header.
    const std::string lead = LeadIn(out_.Start(), OutputPreamble(format_, columns_));
    return lead.empty() ? SinkResult{} : out_.Write(lead);
}

SinkResult StdoutSink::Take(const Reading& reading)
{
    const std::string row = OutputRow(format_, reading, !printed_, columns_, port_);
    if (row.empty())
        return {};
    printed_ = true;
    return out_.Write(row);
}
