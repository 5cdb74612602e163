// The handles of the ancillary-file readers: what a read keeps of each
// format.  The C interface (geonav.h) sees them as opaque types.
#ifndef GEONAV_ANCILLARY_TYPES_H
#define GEONAV_ANCILLARY_TYPES_H

#include <string>
#include <vector>

#include "ancillary/ancillary_text.h"
#include "ancillary/kvn.h"

namespace geonav_ancillary {

// The span a segment may be interpolated over: its records, narrowed to
// the USEABLE times when the metadata gives them.
struct Span {
    Epoch first;
    Epoch last;
};

struct OemSegment {
    Metadata metadata;
    std::vector<double> days;
    std::vector<double> seconds;
    std::vector<double> pos;  // 3 per record
    std::vector<double> vel;  // 3 per record
    std::vector<double> acc;  // 3 per record, or empty when no line gives them
    std::vector<double> cov_days;
    std::vector<double> cov_seconds;
    std::vector<double> cov;  // 21 per matrix
    std::vector<std::string> cov_frames;
    std::vector<char> cov_has_frame;

    long size() const { return static_cast<long>(days.size()); }
};

struct AemSegment {
    Metadata metadata;
    std::vector<double> days;
    std::vector<double> seconds;
    std::vector<double> q;  // 4 per record, in the file's order

    long size() const { return static_cast<long>(days.size()); }
};

struct Sp3Satellite {
    std::string id;
    int accuracy = 0;
    std::vector<double> pos;    // 3 per epoch
    std::vector<double> clock;  // 1 per epoch
    std::vector<double> vel;    // 3 per epoch, when the file has velocities
    std::vector<double> rate;   // 1 per epoch, likewise
};

extern const Rules kOemHeaderRules;
extern const Rules kOemMetadataRules;
extern const Rules kAemHeaderRules;
extern const Rules kAemMetadataRules;

// The checks a segment's records share in the reader and the builder,
// once the metadata is whole: the records lie inside START_TIME to
// STOP_TIME, the USEABLE times inside those.  Refuses on line.
void check_span_keywords(const Metadata &metadata, long line);
Span useable_span(const Metadata &metadata, const Epoch &first, const Epoch &last);

// The checks of a builder's records (oem_write.cpp): times, each a day of
// 0h and seconds within it, strictly increasing and inside START_TIME to
// STOP_TIME (last_at_stop: the last at STOP_TIME, the OEM's rule); values
// finite (width values a record, named by names).  Refuse on line 0.
void check_built_times(const Metadata &metadata, long n, const double days[],
                       const double seconds[], bool last_at_stop);
void check_finite(const double *values, long n, int width, const char *const names[]);

// The AEM's rules on a segment (aem_read.cpp): the names of the quaternion
// columns in the order QUATERNION_TYPE gives, the attitude types read, and
// the unit norm within GEONAV_AEM_NORM_TOLERANCE.
const char *const *quaternion_fields(const Metadata &metadata);
void check_attitude_type(const Metadata &metadata, long line);
bool unit_norm(const double q[4]);

}  // namespace geonav_ancillary

struct geonav_oem {
    geonav_ancillary::Metadata header;
    std::vector<geonav_ancillary::OemSegment> segments;
};

struct geonav_aem {
    geonav_ancillary::Metadata header;
    std::vector<geonav_ancillary::AemSegment> segments;
};

struct geonav_sp3 {
    // Header values by name (geonav_sp3_header).
    geonav_ancillary::Metadata header;
    bool has_velocities = false;
    std::vector<double> days;
    std::vector<double> seconds;
    std::vector<geonav_ancillary::Sp3Satellite> satellites;
};

namespace geonav_ancillary {

// A whole message read by a Reader from source, its arrays then trimmed
// to their size by trim; the message is deleted when anything throws.
// Clears the error when the read succeeds.
template <typename Message, typename Reader, typename Trim>
Message *read_message(LineSource &source, geonav_ancillary_error *error, Trim trim)
{
    Message *message = new Message;
    try {
        Reader reader(source);
        reader.read(*message);
        trim(*message);
    } catch (...) {
        delete message;
        throw;
    }
    clear(error);
    return message;
}

// Item k of items, or null when k lies outside them.
template <typename Item> const Item *item_of(const std::vector<Item> &items, int k)
{
    if (k < 0 || k >= static_cast<int>(items.size())) {
        return nullptr;
    }
    return &items[static_cast<std::size_t>(k)];
}

}  // namespace geonav_ancillary

#endif
