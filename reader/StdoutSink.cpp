#include "reader/StdoutSink.h"

#include "reader/ReadingFormat.h"

SinkResult StdoutSink::Begin()
{
    const std::string preamble = OutputPreamble(format_, columns_);
    return preamble.empty() ? SinkResult{} : out_.Write(preamble);
}

SinkResult StdoutSink::Take(const Reading& reading)
{
    const std::string row = OutputRow(format_, reading, !printed_, columns_);
    if (row.empty())
        return {};
    printed_ = true;
    return out_.Write(row);
}
