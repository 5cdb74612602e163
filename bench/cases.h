// Every measured case: a routine on its workload, the lower bound beside it,
// or a peer library doing the same job.  The wall-time benchmarks and the
// instruction-count driver run the same cases by name, so both measure the
// same loops.
#ifndef GEONAV_BENCH_CASES_H
#define GEONAV_BENCH_CASES_H

#include <functional>
#include <string>
#include <vector>

namespace geonav_bench {

// Makes the given number of calls, cycling over the prepared inputs.
using Runner = std::function<void(long calls)>;

enum class CaseKind { kRoutine, kBound, kPeer, kWhole };

struct Case {
    std::string name;  // e.g. "nav_get_geonav", "nav_get_geonav.bound", "sunangs_.hit"
    CaseKind kind;
    int batch;                     // calls per benchmark iteration: the size of the input set
    std::function<Runner()> make;  // prepares the inputs (not measured)
};

const std::vector<Case> &all_cases();
const Case *find_case(const std::string &name);

}  // namespace geonav_bench

#endif
