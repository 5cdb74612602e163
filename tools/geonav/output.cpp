// Standard output of the geonav tool.  See output.h.
#include "output.h"

#include <cerrno>
#include <cstring>

namespace geonav_cli {

void Output::fail(int error)
{
    // A stream can fail without setting errno (it is then still 0); EIO stands in for it.
    if (error_ == 0) error_ = error != 0 ? error : EIO;
}

bool Output::write(std::string_view text)
{
    if (failed()) return false;
    if (text.empty()) return true;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::ferror(file_)) {
        fail(errno);
        return false;
    }
    return true;
}

bool Output::write_line(std::string_view line) { return write(line) && write("\n"); }

bool Output::finish()
{
    if (!failed()) {
        errno = 0;
        if (std::fflush(file_) != 0 || std::ferror(file_)) fail(errno);
    }
    if (failed() && !reported_) {
        reported_ = true;
        std::fprintf(stderr, "geonav: cannot write %s: %s\n", name_.c_str(), std::strerror(error_));
    }
    return !failed();
}

}  // namespace geonav_cli
