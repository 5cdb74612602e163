// Makes N calls of one case, for counting instructions under callgrind.
//
//   geonav_instruction_counts list         the case names, one a line
//   geonav_instruction_counts NAME N       prepare NAME's inputs, make N calls
//
// The preparation and the start-up of the process do not depend on N, so two
// runs with different N, subtracted, leave the instructions of the calls
// alone; scripts/bench divides that difference by the difference in N.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cases.h"

int main(int argc, char **argv)
{
    if (argc == 2 && std::string(argv[1]) == "list") {
        for (const geonav_bench::Case &c : geonav_bench::all_cases()) {
            std::printf("%s\n", c.name.c_str());
        }
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s list | NAME CALLS\n", argv[0]);
        return 2;
    }
    const geonav_bench::Case *c = geonav_bench::find_case(argv[1]);
    char *end = nullptr;
    const long calls = std::strtol(argv[2], &end, 10);
    if (c == nullptr || *end != '\0' || calls < 0) {
        std::fprintf(stderr, "%s: unknown case or bad count: %s %s\n", argv[0], argv[1], argv[2]);
        return 2;
    }
    const geonav_bench::Runner run = c->make();
    run(calls);
    return 0;
}
