#pragma once

// A fault in a data source: where it is and why it is refused. The generator reports it as
// "ERROR: file:line: reason" and stops without touching the outputs it has not finished.

#include <stdexcept>
#include <string>

namespace Mkdata {

class SourceError : public std::runtime_error
{
public:
    SourceError(std::string file, int line, const std::string& reason)
        : std::runtime_error(reason), mFile(std::move(file)), mLine(line)
    {}

    const std::string& File() const { return mFile; }
    int Line() const { return mLine; }
    // "file:line: reason"
    std::string Where() const { return mFile + ":" + std::to_string(mLine) + ": " + what(); }

private:
    std::string mFile;
    int mLine;
};

} // namespace Mkdata
