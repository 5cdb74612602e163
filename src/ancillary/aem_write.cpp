// The AEM builder and writer (the contract is in geonav.h), held to the
// reader's rules as the OEM's are.
#include <new>

#include "ancillary/ancillary_types.h"

using namespace geonav_ancillary;

extern "C" {

geonav_aem *geonav_aem_new(const char *const keywords[], const char *const values[], int count,
                           geonav_ancillary_error *error)
{
    geonav_aem *made = nullptr;
    guarded_status(error, "AEM header", [&] {
        Metadata header = metadata_from_pairs(kAemHeaderRules, keywords, values, count, "header");
        made = new geonav_aem;
        made->header = std::move(header);
    });
    return made;
}

int geonav_aem_add_segment(geonav_aem *aem, const char *const keywords[],
                           const char *const values[], int count, long n, const double days[],
                           const double seconds[], const double quaternions[][4],
                           geonav_ancillary_error *error)
{
    return guarded_status(error, "AEM segment", [&] {
        if (aem == nullptr || quaternions == nullptr) {
            refuse(0, "", "no AEM or quaternions given");
        }
        AemSegment segment;
        segment.metadata =
            metadata_from_pairs(kAemMetadataRules, keywords, values, count, "metadata block");
        check_attitude_type(segment.metadata, 0);
        check_span_keywords(segment.metadata, 0);
        check_built_times(segment.metadata, n, days, seconds, false);
        // Runs before the norm test, so that a component that is not finite can be reported by its
        // name.
        check_finite(&quaternions[0][0], n, 4, quaternion_fields(segment.metadata));
        for (long i = 0; i < n; ++i) {
            if (!unit_norm(quaternions[i])) {
                refuse(0, "QUATERNION",
                       "record " + std::to_string(i) + ": norm differs from 1 by more than 1e-5");
            }
        }
        const std::size_t records = static_cast<std::size_t>(n);
        segment.days.assign(days, days + records);
        segment.seconds.assign(seconds, seconds + records);
        // The rows of four lie one after another, so a flat copy keeps the layout: two records
        // give eight values.
        segment.q.assign(&quaternions[0][0], &quaternions[0][0] + 4 * records);
        aem->segments.push_back(std::move(segment));
    });
}

int geonav_aem_write(const geonav_aem *aem, const char *path, geonav_ancillary_error *error)
{
    return guarded_status(error, path != nullptr ? path : "(null path)", [&] {
        // A message without a segment is not written, as the reader refuses a file that ends
        // before its first one.
        if (aem == nullptr || path == nullptr || aem->segments.empty()) {
            refuse(0, "", "nothing to write (no AEM, no path, or no segment)");
        }
        std::string out;
        append_block(out, aem->header, "CCSDS_AEM_VERS");
        for (const AemSegment &segment : aem->segments) {
            out += "\nMETA_START\n";
            append_block(out, segment.metadata);
            out += "META_STOP\n\nDATA_START\n";
            for (long i = 0; i < segment.size(); ++i) {
                const std::size_t r = static_cast<std::size_t>(i);
                append_epoch(out, Epoch{segment.days[r], segment.seconds[r]});
                for (int c = 0; c < 4; ++c) {
                    out += ' ';
                    // Components go out in stored order, matching the QUATERNION_TYPE of the same
                    // metadata; record 2 takes elements 8 to 11.
                    append_number(out, segment.q[4 * r + c]);
                }
                out += '\n';
            }
            out += "DATA_STOP\n";
        }
        // The text is complete before the path is touched, so a failure while formatting leaves
        // the file alone.
        write_file(path, out);
    });
}

}  // extern "C"
