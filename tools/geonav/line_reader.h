// Reads the lines of a stream in bounded pieces.
#ifndef GEONAV_TOOLS_LINE_READER_H
#define GEONAV_TOOLS_LINE_READER_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace geonav_cli {

// Splits a stream into lines ended by '\n' (a last line without one counts) while holding at
// most `longest` bytes of any line plus one chunk of the stream, whatever the input: the rest
// of a longer line is read and dropped, and the line is marked as cut.  Memory therefore stays
// bounded on a line of any length, and the lines after a long one are still read.
class LineReader {
public:
    enum class Result {
        line,   // a line is in line(): its bytes without the '\n'
        end,    // the stream ended; no line
        error,  // reading failed: error_number() says why (the lines before were returned)
    };

    LineReader(std::FILE *in, std::size_t longest);

    Result next();
    const std::string &line() const { return line_; }  // the first `longest` bytes at most
    bool cut() const { return cut_; }                  // the line was longer than `longest`
    int error_number() const { return error_; }

private:
    bool refill();  // false at the end of the stream or on an error

    std::FILE *in_;
    std::size_t longest_;
    std::vector<char> chunk_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::string line_;
    bool cut_ = false;
    int error_ = 0;
};

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_LINE_READER_H
