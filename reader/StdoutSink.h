#pragma once
// The readings on an output stream (stdout) in the chosen format, a row at a time. The CSV
// header goes first unless the output is a file that holds lines already; a last line cut
// short there is ended before the first row.
#include "reader/OutputStream.h"
#include "reader/ReaderArguments.h"
#include "reader/ReadingSink.h"
#include "readings/ReadingCsv.h"

class StdoutSink final : public ReadingSink {
public:
    // `out` must outlive the sink; `columns` name the modules of a bus in CSV rows; `port`, the
    // device read, tags the line protocol's lines.
    StdoutSink(OutputFormat format, OutputStream& out, ModuleColumns columns = ModuleColumns::None,
               std::string port = {})
        : format_(format), columns_(columns), port_(std::move(port)), out_(out)
    {
    }

    SinkResult Begin() override;
    SinkResult Take(const Reading& reading) override;

private:
    OutputFormat format_;
    ModuleColumns columns_;
    std::string port_;
    OutputStream& out_;
    bool printed_ = false;
};
