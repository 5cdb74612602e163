// The OEM builder and writer (the contract is in geonav.h).
//
// A built OEM is held to the reader's rules as it is filled, so that
// whatever the writer prints reads back; the numbers are printed in their
// shortest round-trip form, the times with their seconds likewise, so that
// the read gives back the same doubles.
#include <cmath>
#include <new>

#include "ancillary/ancillary_types.h"

using namespace geonav_ancillary;

namespace {

const char *const kStateNames[9] = {"X",     "Y",      "Z",      "X_DOT", "Y_DOT",
                                    "Z_DOT", "X_DDOT", "Y_DDOT", "Z_DDOT"};

// Days are Julian dates at 0h, which end in .5: 2451544.5 passes and 2451545.0 does not. The
// finite test keeps infinity and NaN out of the subtraction.
bool is_day(double day) { return std::isfinite(day) && day - std::floor(day) == 0.5; }

}  // namespace

namespace geonav_ancillary {

// The checks of a builder's record times, in the reader's terms: each a
// day of 0h and seconds within it, strictly increasing, inside START_TIME
// to STOP_TIME.  last_at_stop asks the last to be at STOP_TIME (the OEM's
// rule, by which a cut file shows).
void check_built_times(const Metadata &metadata, long n, const double days[],
                       const double seconds[], bool last_at_stop)
{
    // Comes first because the last test reads days[n - 1], and because callers rely on n being at
    // least 1 afterwards.
    if (n < 1 || days == nullptr || seconds == nullptr) {
        refuse(0, "EPOCH", "a segment needs at least one record");
    }
    const bool utc = std::string_view(metadata.find("TIME_SYSTEM")) == "UTC";
    // UTC gets one more second for a leap second: 86400.5 is accepted in UTC and refused in any
    // other scale. The reader applies the same limit.
    const double day_length = utc ? 86401.0 : 86400.0;
    const Epoch start = epoch_value(metadata, "START_TIME");
    const Epoch stop = epoch_value(metadata, "STOP_TIME");
    for (long i = 0; i < n; ++i) {
        const Epoch epoch{days[i], seconds[i]};
        const std::string record = "record " + std::to_string(i);
        // The range is written as a negated conjunction so that NaN, for which every comparison is
        // false, is refused too.
        if (!is_day(epoch.day) || !(epoch.seconds >= 0.0 && epoch.seconds < day_length)) {
            refuse(0, "EPOCH", record + ": not a day of 0h and seconds within it");
        }
        if (i > 0 && !(Epoch{days[i - 1], seconds[i - 1]} < epoch)) {
            refuse(0, "EPOCH", record + ": not after the record before it");
        }
        if (epoch < start || stop < epoch) {
            refuse(0, "EPOCH", record + ": outside START_TIME to STOP_TIME");
        }
    }
    if (last_at_stop && !(Epoch{days[n - 1], seconds[n - 1]} == stop)) {
        refuse(0, "STOP_TIME", "the last record is not at STOP_TIME");
    }
}

// Takes n rows of width values laid out without gaps; names must have width entries, one for each
// column, so that a refusal can name the bad one.
void check_finite(const double *values, long n, int width, const char *const names[])
{
    for (long i = 0; i < n; ++i) {
        for (int c = 0; c < width; ++c) {
            if (!std::isfinite(values[i * width + c])) {
                refuse(0, names[c], "record " + std::to_string(i) + ": not a finite number");
            }
        }
    }
}

}  // namespace geonav_ancillary

extern "C" {

// Null is returned on failure: made is assigned only after the pairs have passed the header rules.
// A result that is not null is released with geonav_oem_free.
geonav_oem *geonav_oem_new(const char *const keywords[], const char *const values[], int count,
                           geonav_ancillary_error *error)
{
    geonav_oem *made = nullptr;
    guarded_status(error, "OEM header", [&] {
        Metadata header = metadata_from_pairs(kOemHeaderRules, keywords, values, count, "header");
        made = new geonav_oem;
        made->header = std::move(header);
    });
    return made;
}

// The segment is built apart and added as the last step, so a refusal leaves the message as it
// was.
int geonav_oem_add_segment(geonav_oem *oem, const char *const keywords[],
                           const char *const values[], int count, long n, const double days[],
                           const double seconds[], const double pos[][3], const double vel[][3],
                           const double acc[][3], geonav_ancillary_error *error)
{
    return guarded_status(error, "OEM segment", [&] {
        if (oem == nullptr || pos == nullptr || vel == nullptr) {
            refuse(0, "", "no OEM, positions or velocities given");
        }
        OemSegment segment;
        segment.metadata =
            metadata_from_pairs(kOemMetadataRules, keywords, values, count, "metadata block");
        check_span_keywords(segment.metadata, 0);
        // Must run before the arrays are measured with n: it refuses a count below 1 and null
        // times. It also asks the last record to be at STOP_TIME, without which close_segment
        // would refuse the written file.
        check_built_times(segment.metadata, n, days, seconds, true);
        check_finite(&pos[0][0], n, 3, kStateNames);
        // The offset makes column 0 report X_DOT instead of X.
        check_finite(&vel[0][0], n, 3, kStateNames + 3);
        const std::size_t records = static_cast<std::size_t>(n);
        segment.days.assign(days, days + records);
        segment.seconds.assign(seconds, seconds + records);
        segment.pos.assign(&pos[0][0], &pos[0][0] + 3 * records);
        segment.vel.assign(&vel[0][0], &vel[0][0] + 3 * records);
        // Accelerations are given for all records or for none. Since they must be finite, no built
        // segment holds the NaN by which the reader marks a record without them.
        if (acc != nullptr) {
            check_finite(&acc[0][0], n, 3, kStateNames + 6);
            segment.acc.assign(&acc[0][0], &acc[0][0] + 3 * records);
        }
        oem->segments.push_back(std::move(segment));
    });
}

// Acts on the segment added last, so it has to be called before the next geonav_oem_add_segment. A
// second call replaces the matrices, and a count of 0 removes them.
int geonav_oem_set_covariances(geonav_oem *oem, long count, const double days[],
                               const double seconds[], const double lower[][21],
                               const char *const frames[], geonav_ancillary_error *error)
{
    return guarded_status(error, "OEM covariances", [&] {
        if (oem == nullptr || oem->segments.empty()) {
            refuse(0, "", "no segment to give covariances to");
        }
        if (count < 0 ||
            (count > 0 && (days == nullptr || seconds == nullptr || lower == nullptr))) {
            refuse(0, "COVARIANCE", "no matrices given");
        }
        // check_finite wants a name for each column, and all 21 report the same field.
        static const char *const kCovarianceName[21] = {
            "COVARIANCE", "COVARIANCE", "COVARIANCE", "COVARIANCE", "COVARIANCE", "COVARIANCE",
            "COVARIANCE", "COVARIANCE", "COVARIANCE", "COVARIANCE", "COVARIANCE", "COVARIANCE",
            "COVARIANCE", "COVARIANCE", "COVARIANCE", "COVARIANCE", "COVARIANCE", "COVARIANCE",
            "COVARIANCE", "COVARIANCE", "COVARIANCE"};
        // With no matrices, lower may be null and must not be indexed; the same holds for the
        // construction of cov below.
        if (count > 0) {
            check_finite(&lower[0][0], count, 21, kCovarianceName);
        }
        OemSegment &segment = oem->segments.back();
        std::vector<double> cov_days(days, days + count);
        std::vector<double> cov_seconds(seconds, seconds + count);
        std::vector<double> cov(count > 0 ? &lower[0][0] : nullptr,
                                count > 0 ? &lower[0][0] + 21 * count : nullptr);
        std::vector<std::string> cov_frames(static_cast<std::size_t>(count));
        std::vector<char> cov_has_frame(static_cast<std::size_t>(count), 0);
        for (long k = 0; k < count; ++k) {
            if (!is_day(days[k]) || !(seconds[k] >= 0.0 && seconds[k] < 86401.0)) {
                refuse(0, "EPOCH",
                       "matrix " + std::to_string(k) + ": not a day of 0h and seconds within it");
            }
            // Both a null frames and a null entry mean that the matrix names no frame, and no
            // COV_REF_FRAME line is written for it.
            if (frames != nullptr && frames[k] != nullptr) {
                const std::string_view frame = frames[k];
                // These values would not read back the same: the reader refuses an empty one,
                // trims blanks at the ends, and a line break would split the value over two lines.
                if (frame.empty() || frame.find_first_of("\r\n") != std::string_view::npos ||
                    trim(frame) != frame) {
                    refuse(0, "COV_REF_FRAME", "matrix " + std::to_string(k) + ": bad value");
                }
                cov_frames[static_cast<std::size_t>(k)] = std::string(frame);
                cov_has_frame[static_cast<std::size_t>(k)] = 1;
            }
        }
        // The arrays are replaced only after every matrix has passed, so a refusal keeps the
        // earlier ones and the five stay in step.
        segment.cov_days = std::move(cov_days);
        segment.cov_seconds = std::move(cov_seconds);
        segment.cov = std::move(cov);
        segment.cov_frames = std::move(cov_frames);
        segment.cov_has_frame = std::move(cov_has_frame);
    });
}

// The whole text is built in memory before the file is touched, so a refusal while it is being
// built leaves an existing file alone.
int geonav_oem_write(const geonav_oem *oem, const char *path, geonav_ancillary_error *error)
{
    return guarded_status(error, path != nullptr ? path : "(null path)", [&] {
        if (oem == nullptr || path == nullptr || oem->segments.empty()) {
            refuse(0, "", "nothing to write (no OEM, no path, or no segment)");
        }
        std::string out;
        // The version is named as first because header_line accepts no comment before it.
        append_block(out, oem->header, "CCSDS_OEM_VERS");
        for (const OemSegment &segment : oem->segments) {
            out += "\nMETA_START\n";
            append_block(out, segment.metadata);
            out += "META_STOP\n\n";
            // Tells whether acc may be indexed: it is empty when no record of the segment has
            // accelerations.
            const bool has_acc = !segment.acc.empty();
            for (long i = 0; i < segment.size(); ++i) {
                const std::size_t r = static_cast<std::size_t>(i);
                append_epoch(out, Epoch{segment.days[r], segment.seconds[r]});
                for (int c = 0; c < 3; ++c) {
                    out += ' ';
                    append_number(out, segment.pos[3 * r + c]);
                }
                for (int c = 0; c < 3; ++c) {
                    out += ' ';
                    append_number(out, segment.vel[3 * r + c]);
                }
                // A line without accelerations in a segment that has some
                // is kept as NaN and written without them.
                if (has_acc && !std::isnan(segment.acc[3 * r])) {
                    for (int c = 0; c < 3; ++c) {
                        out += ' ';
                        append_number(out, segment.acc[3 * r + c]);
                    }
                }
                out += '\n';
            }
            // Without matrices the section is left out altogether, not written empty.
            if (!segment.cov_days.empty()) {
                out += "\nCOVARIANCE_START\n";
                for (std::size_t k = 0; k < segment.cov_days.size(); ++k) {
                    out += "EPOCH = ";
                    append_epoch(out, Epoch{segment.cov_days[k], segment.cov_seconds[k]});
                    out += '\n';
                    // Written between EPOCH and the first row, the one place where covariance_line
                    // accepts it.
                    if (segment.cov_has_frame[k] != 0) {
                        out += "COV_REF_FRAME = " + segment.cov_frames[k] + '\n';
                    }
                    // Matrix 2 starts at 42; its rows then take 1, 2 and so on up to 6 values,
                    // which moves at to 63, where matrix 3 begins.
                    std::size_t at = 21 * k;
                    for (int row = 1; row <= 6; ++row) {
                        for (int c = 0; c < row; ++c) {
                            // Blanks go only between values, so a row has none at its start or
                            // end.
                            if (c > 0) {
                                out += ' ';
                            }
                            append_number(out, segment.cov[at++]);
                        }
                        out += '\n';
                    }
                }
                out += "COVARIANCE_STOP\n";
            }
        }
        write_file(path, out);
    });
}

}  // extern "C"
