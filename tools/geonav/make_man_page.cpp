// make_man_page: writes the manual page geonav(1), made from the tool's help texts, to a file.
//
// Usage: make_man_page OUTPUT VERSION
//
// Run by the build, so that the page installed beside the tool is always its help as printed.
// Exit status 0 when the page was written, 1 when it could not be, 2 on a bad command line.
#include <cstdio>
#include <string>

#include "help.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fputs("usage: make_man_page OUTPUT VERSION\n", stderr);
        return 2;
    }
    const std::string page = geonav_cli::man_page(argv[2]);
    std::FILE *out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(page.data(), 1, page.size(), out) == page.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
