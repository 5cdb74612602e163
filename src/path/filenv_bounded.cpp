// Path expansion into a buffer of a known size: for C callers (filenv_bounded) and for the
// Fortran module's filenv, which passes its character variables with their lengths
// (filenv_fortran).
//
// Both expand with filenv and copy no more than the caller's buffer holds.  A result that
// does not fit is not cut: the buffer gets an empty path instead, since a cut path could name
// another file that exists.  No exception leaves these routines, which have C linkage: any
// error of the standard library (memory, length) is answered with -1.
#include "geonav.h"

#include <climits>
#include <cstring>
#include <exception>
#include <string>

namespace {

// The first two members of a Fortran C descriptor (ISO_Fortran_binding.h's CFI_cdesc_t),
// whose order the Fortran standard fixes for every compiler: the address of the data and,
// for a character scalar, its length in bytes.  Only these two are read.
struct FortranCharacter {
    void *base_addr;
    size_t elem_len;
};

// The expansion of the `size` bytes at `path`, or false when the standard library failed or
// the expansion is longer than an int can count.
bool expand(const char *path, size_t size, std::string &expanded)
{
    try {
        expanded = filenv(std::string(path, size));
    } catch (const std::exception &) {
        return false;
    }
    return expanded.size() <= static_cast<size_t>(INT_MAX);
}

}  // namespace

int filenv_bounded(const char *input, char *output, int capacity)
{
    if (input == nullptr) {
        return -1;
    }
    std::string expanded;
    // The input is copied into a string first, so output may be the input buffer.
    if (!expand(input, std::strlen(input), expanded)) {
        return -1;
    }
    const int needed = static_cast<int>(expanded.size());
    if (capacity <= 0 || output == nullptr) {
        return needed;
    }
    if (needed < capacity) {
        std::memcpy(output, expanded.data(), expanded.size());
        output[needed] = '\0';
    } else {
        output[0] = '\0';
    }
    return needed;
}

void filenv_fortran(const void *input_descriptor, void *output_descriptor, int *length)
{
    const FortranCharacter *in = static_cast<const FortranCharacter *>(input_descriptor);
    const FortranCharacter *out = static_cast<const FortranCharacter *>(output_descriptor);
    const char *text = static_cast<const char *>(in->base_addr);
    char *buffer = static_cast<char *>(out->base_addr);

    // The path: up to the first NUL when there is one (a legacy caller's terminator), else
    // the whole variable less its trailing blanks (Fortran's padding).
    // A variable of length 0 may come with a null address: no byte of it is touched.
    size_t size = in->elem_len;
    const void *nul = size > 0 ? std::memchr(text, '\0', size) : nullptr;
    if (nul != nullptr) {
        size = static_cast<size_t>(static_cast<const char *>(nul) - text);
    } else {
        while (size > 0 && text[size - 1] == ' ') {
            --size;
        }
    }

    std::string expanded;
    int needed = -1;
    // Copied into a string first, so output may be the input variable.
    if (expand(size > 0 ? text : "", size, expanded)) {
        needed = static_cast<int>(expanded.size());
    }
    const size_t copied = needed >= 0 && expanded.size() <= out->elem_len ? expanded.size() : 0;
    if (copied > 0) {
        std::memcpy(buffer, expanded.data(), copied);
    }
    if (out->elem_len > copied) {
        std::memset(buffer + copied, ' ', out->elem_len - copied);
    }
    if (length != nullptr) {
        *length = needed;
    }
}
