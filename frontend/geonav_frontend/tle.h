// Two-line element sets in the front ends: the words of a refusal of
// nav_tle_parse, written once so that the tool and the Python package say
// the same thing about the same lines.
#ifndef GEONAV_FRONTEND_TLE_H
#define GEONAV_FRONTEND_TLE_H

#include <string>
#include <string_view>

#include "geonav.h"

namespace geonav_frontend {

// The message of a refusal (status not NAV_TLE_OK, fault as nav_tle_parse
// wrote it) of the two lines as given to it, trailing blanks removed.  It
// begins with the line at fault, "line1 " or "line2 " (for a pair whose
// satellites differ, "line1 and line2 "), then says what is wrong there: the
// field by its name and columns and what the line holds in them, for
// example
//     line2 has an inclination of '180.5000' in columns 9-16: a field does
//     not hold what it must
// Characters outside printable ASCII are shown as \xNN.
std::string tle_fault_message(std::string_view line1, std::string_view line2, int status,
                              const geonav_tle_fault &fault);

}  // namespace geonav_frontend

#endif
