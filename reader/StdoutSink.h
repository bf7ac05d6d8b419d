#pragma once
// The readings on an output stream (stdout) in the chosen format, a row at a time. The CSV
// header goes first unless the output is a file that holds lines already; a last line cut
// short there is ended before the first row.
#include "reader/OutputStream.h"
#include "reader/ReaderArguments.h"
#include "reader/ReadingSink.h"

class StdoutSink final : public ReadingSink {
public:
    // `out` must outlive the sink.
    StdoutSink(OutputFormat format, OutputStream& out) : format_(format), out_(out) {}

    SinkResult Begin() override;
    SinkResult Take(const Reading& reading) override;

private:
    OutputFormat format_;
    OutputStream& out_;
    bool printed_ = false;
};
