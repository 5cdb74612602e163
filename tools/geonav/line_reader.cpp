// Reads the lines of a stream in bounded pieces.  See line_reader.h.
#include "line_reader.h"

#include <cerrno>
#include <cstring>

namespace geonav_cli {

namespace {

// Hands out a stream line by line from a fixed chunk buffer. next() copies from the unread part of
// the chunk, between pos_ and end_, and calls refill() when that is used up, so a line may span
// several chunks. Each call overwrites line() and cut().
constexpr std::size_t kChunkBytes = 64 * 1024;

}  // namespace

LineReader::LineReader(std::FILE *in, std::size_t longest)
    : in_(in), longest_(longest), chunk_(kChunkBytes)
{
    line_.reserve(longest);
}

bool LineReader::refill()
{
    errno = 0;
    const std::size_t n = std::fread(chunk_.data(), 1, chunk_.size(), in_);
    pos_ = 0;
    end_ = n;
    if (n > 0) return true;
    // fread need not set errno, so EIO stands in; error_ must be nonzero for next() to tell a
    // failure from the end.
    if (std::ferror(in_)) error_ = errno != 0 ? errno : EIO;
    return false;
}

LineReader::Result LineReader::next()
{
    line_.clear();
    cut_ = false;
    bool started = false;  // any byte of this line read, its '\n' included
    for (;;) {
        if (pos_ == end_ && !refill()) {
            if (error_ != 0) return Result::error;
            return started ? Result::line : Result::end;
        }
        started = true;
        const char *begin = chunk_.data() + pos_;
        const void *newline = std::memchr(begin, '\n', end_ - pos_);
        const std::size_t length =
            newline != nullptr
                ? static_cast<std::size_t>(static_cast<const char *>(newline) - begin)
                : end_ - pos_;
        // Cannot wrap, since line_ never grows past longest_.
        const std::size_t room = longest_ - line_.size();
        if (length > room) cut_ = true;
        line_.append(begin, length < room ? length : room);
        pos_ += length;
        if (newline != nullptr) {
            ++pos_;  // the '\n'
            return Result::line;
        }
    }
}

}  // namespace geonav_cli
