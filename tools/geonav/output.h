// Standard output of the geonav tool, with every write checked.
#ifndef GEONAV_TOOLS_OUTPUT_H
#define GEONAV_TOOLS_OUTPUT_H

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace geonav_cli {

// Writes text to a stream and remembers the first failure with its reason (errno), so that a
// full device or a reader that went away is never taken for success: lines long enough to
// bypass the stream's buffer fail at once, the rest at the final flush.
class Output {
public:
    // `name` is what the message calls the stream: "the output", or a file's path.
    explicit Output(std::FILE *file, std::string name = "the output")
        : file_(file), name_(std::move(name))
    {}

    // False once any write has failed (later writes are not attempted).
    bool write(std::string_view text);
    bool write_line(std::string_view line);  // the line and a newline
    bool failed() const { return error_ != 0; }

    // Flushes the stream.  Returns true when every write and the flush succeeded; otherwise
    // prints "geonav: cannot write NAME: REASON" on standard error, once, and returns false.
    bool finish();

private:
    void fail(int error);

    std::FILE *file_;
    std::string name_;
    int error_ = 0;  // errno of the first failure, 0 while none
    bool reported_ = false;
};

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_OUTPUT_H
