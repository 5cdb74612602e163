// Reader of the CCSDS Orbit Ephemeris Message in KVN, and the accessors of
// what it keeps (the contract is in geonav.h).
//
// One pass over the lines, through a small state machine: the header, then
// for each segment its metadata block, its data lines and an optional
// covariance section.  Each line is checked as it comes, so that a refusal
// names the line; the records go straight into the segment's arrays.
#include <cmath>
#include <limits>
#include <new>

#include "ancillary/ancillary_types.h"

using namespace geonav_ancillary;

namespace {

// Indexed by the count of numbers already read on a data line, so a refusal names the field at
// which reading stopped. The order must match the columns of the line.
const char *const kStateFields[9] = {"X",     "Y",      "Z",      "X_DOT", "Y_DOT",
                                     "Z_DOT", "X_DDOT", "Y_DDOT", "Z_DDOT"};

// What the next line may be. META_START leads to kMetadata, META_STOP to kData, COVARIANCE_START
// to kCovariance and COVARIANCE_STOP to kBetween, from which only another META_START or the end of
// the file goes on.
enum class Section { kHeader, kMetadata, kData, kCovariance, kBetween };

// Keeps the state of the segment being read, which is the last in oem.segments. One reader serves
// one source, as nothing sets seen_version_ or section_ back to the start.
class OemReader {
public:
    explicit OemReader(LineSource &source) : source_(source) {}

    // Fills oem line by line, so a refusal midway leaves it partly filled. The section handlers
    // change section_ themselves; this loop only dispatches on it.
    void read(geonav_oem &oem)
    {
        std::string_view line;
        while (source_.next(line)) {
            const long n = source_.line_number();
            const std::string_view text = trim(line);
            // Blank lines are dropped in every section, which also lets data_line look at text[0]
            // without a length test.
            if (text.empty()) {
                continue;
            }
            switch (section_) {
            case Section::kHeader:
                header_line(oem, text, n);
                break;
            case Section::kMetadata:
                metadata_line(oem, text, n);
                break;
            case Section::kData:
                data_line(oem, text, n);
                break;
            case Section::kCovariance:
                covariance_line(oem, text, n);
                break;
            case Section::kBetween:
                between_line(oem, text, n);
                break;
            }
        }
        const long last = source_.line_number();
        // The refusing cases have no break: they count on refuse not returning.
        switch (section_) {
        case Section::kHeader:
            // Any non-blank first line either sets seen_version_ or is refused, so reaching the
            // end without it means the file held nothing but blank lines.
            if (!seen_version_) {
                refuse(last, "CCSDS_OEM_VERS", "no OEM header: the file is empty");
            }
            refuse(last, "META_START", "the file ends before its first segment");
        case Section::kMetadata:
            refuse(last, "META_STOP", "the file ends inside a metadata block (truncated?)");
        case Section::kCovariance:
            refuse(last, "COVARIANCE_STOP",
                   "the file ends inside a covariance section (truncated?)");
        case Section::kData:
        // After a covariance section the segment was already closed at COVARIANCE_START. Closing
        // it again passes, because covariance lines leave previous_ and stop_ alone.
        case Section::kBetween:
            close_segment(oem, last);
            break;
        }
    }

private:
    void header_line(geonav_oem &oem, std::string_view text, long n)
    {
        std::string_view comment;
        // Comments count only after the version line; one placed before it falls through and is
        // refused, since CCSDS_OEM_VERS must come first.
        if (seen_version_ && comment_text(text, comment)) {
            oem.header.add_comment(comment);
            return;
        }
        if (text == "META_START") {
            // The header can only be judged complete here, as its keywords may come in any order
            // after the version.
            check_mandatory(oem.header, kOemHeaderRules, n, "header");
            open_segment(oem);
            return;
        }
        std::string_view keyword;
        std::string_view value;
        if (!split_keyword(text, keyword, value)) {
            refuse(n, "", "expected a header line KEYWORD = value, found " + shown(text));
        }
        if (!seen_version_ && keyword != "CCSDS_OEM_VERS") {
            refuse(n, "CCSDS_OEM_VERS", "the first line must give CCSDS_OEM_VERS (not an OEM?)");
        }
        seen_version_ = true;
        set_value(oem.header, kOemHeaderRules, keyword, value, n);
    }

    // Later handlers reach the new segment through segments.back(), so it must be added before
    // another line is read.
    void open_segment(geonav_oem &oem)
    {
        oem.segments.emplace_back();
        section_ = Section::kMetadata;
        // The increasing-time rule holds within one segment; without this reset, a segment
        // starting at or before the last record of the previous one would be refused.
        has_previous_ = false;
    }

    void metadata_line(geonav_oem &oem, std::string_view text, long n)
    {
        OemSegment &segment = oem.segments.back();
        std::string_view comment;
        if (comment_text(text, comment)) {
            segment.metadata.add_comment(comment);
            return;
        }
        if (text == "META_STOP") {
            // The order matters: check_span_keywords and the epoch_value calls below take the
            // mandatory keywords as present.
            check_mandatory(segment.metadata, kOemMetadataRules, n, "metadata block");
            check_span_keywords(segment.metadata, n);
            // The limits are parsed once here, so that state_record can compare each record
            // without looking up keywords.
            start_ = epoch_value(segment.metadata, "START_TIME");
            stop_ = epoch_value(segment.metadata, "STOP_TIME");
            utc_ = std::string_view(segment.metadata.find("TIME_SYSTEM")) == "UTC";
            section_ = Section::kData;
            return;
        }
        std::string_view keyword;
        std::string_view value;
        if (!split_keyword(text, keyword, value)) {
            refuse(n, "",
                   "expected KEYWORD = value or META_STOP in the metadata block, found " +
                       shown(text));
        }
        set_value(segment.metadata, kOemMetadataRules, keyword, value, n);
    }

    void data_line(geonav_oem &oem, std::string_view text, long n)
    {
        OemSegment &segment = oem.segments.back();
        const char first = text[0];
        // An epoch starts with a digit and no keyword of the message does, so one character tells
        // the frequent data lines from the rest before any other comparison.
        if (first >= '0' && first <= '9') {
            state_record(segment, text, n);
            return;
        }
        std::string_view comment;
        // Comments among the data lines are accepted but not kept, unlike those of the header and
        // metadata, so writing the message again leaves them out.
        if (comment_text(text, comment)) {
            return;
        }
        if (text == "META_START") {
            // Closing must come first: close_segment checks segments.back(), which open_segment
            // replaces with an empty segment.
            close_segment(oem, n);
            open_segment(oem);
            return;
        }
        if (text == "COVARIANCE_START") {
            close_segment(oem, n);
            // Set after close_segment, which leaves the section at kBetween.
            section_ = Section::kCovariance;
            matrix_row_ = 0;
            return;
        }
        std::string_view keyword;
        std::string_view value;
        // The line is refused in any case; splitting it only lets the message say whether a known
        // metadata keyword is misplaced or the keyword is unknown.
        if (split_keyword(text, keyword, value)) {
            refuse(n, keyword,
                   kOemMetadataRules.find(keyword) != nullptr
                       ? "metadata keyword outside a META_START / META_STOP block"
                       : "unknown keyword");
        }
        refuse(n, "", "expected a data line (epoch x y z x_dot y_dot z_dot), found " + shown(text));
    }

    // Checks the whole line before storing any of it, so that days, seconds, pos and vel always
    // describe the same number of records, with three values each in pos and vel.
    void state_record(OemSegment &segment, std::string_view text, long n)
    {
        std::size_t at = 0;
        const std::string_view epoch_text = next_field(text, at);
        Epoch epoch;
        if (!parse_ccsds_epoch(epoch_text, epoch)) {
            refuse(n, "EPOCH", shown(epoch_text) + " is not a time");
        }
        // Parsing the text alone cannot tell whether a leap second is allowed; that depends on the
        // segment's TIME_SYSTEM, kept in utc_.
        if (epoch.seconds >= 86400.0 && !utc_) {
            refuse(n, "EPOCH",
                   "23:59:60 is a leap second of UTC, not of the segment's "
                   "TIME_SYSTEM");
        }
        // Written as a negated less-than so that a repeated time is refused as well as an earlier
        // one.
        if (has_previous_ && !(previous_ < epoch)) {
            refuse(n, "EPOCH", "not after the record before it (times must increase)");
        }
        if (epoch < start_) {
            refuse(n, "EPOCH", "before the segment's START_TIME");
        }
        if (stop_ < epoch) {
            refuse(n, "EPOCH", "after the segment's STOP_TIME");
        }
        double values[9];
        int count = 0;
        for (;;) {
            const std::string_view field = next_field(text, at);
            if (field.empty()) {
                break;
            }
            // Tested before parsing, since a tenth number would be written past the end of values.
            if (count == 9) {
                refuse(n, "", "more than 9 numbers after the epoch");
            }
            if (!parse_number(field, values[count])) {
                refuse(n, kStateFields[count], shown(field) + " is not a number");
            }
            ++count;
        }
        // With 9 excluded, count is at most 8 here and indexes kStateFields validly. A line with 7
        // numbers names Y_DDOT, the first one missing.
        if (count != 6 && count != 9) {
            refuse(n, kStateFields[count],
                   "a data line has 6 numbers after the epoch (9 with accelerations); found " +
                       std::to_string(count));
        }
        segment.days.push_back(epoch.day);
        segment.seconds.push_back(epoch.seconds);
        segment.pos.insert(segment.pos.end(), values, values + 3);
        segment.vel.insert(segment.vel.end(), values + 3, values + 6);
        if (count == 9) {
            // acc stays empty until a record brings accelerations, then the earlier records are
            // filled with NaN. The current position is already in pos, hence the minus 3: if the
            // third record is the first with accelerations, pos holds 9 values and 6 NaN are put
            // in before its own 3.
            if (segment.acc.empty()) {
                segment.acc.assign(segment.pos.size() - 3,
                                   std::numeric_limits<double>::quiet_NaN());
            }
            segment.acc.insert(segment.acc.end(), values + 6, values + 9);
        } else if (!segment.acc.empty()) {
            // Once acc is in use, each record must add three values, or later accelerations would
            // belong to the wrong record. The writer takes NaN as accelerations not given.
            segment.acc.insert(segment.acc.end(), 3, std::numeric_limits<double>::quiet_NaN());
        }
        previous_ = epoch;
        has_previous_ = true;
    }

    // The records of a segment end: there must be some, and the last must
    // be at STOP_TIME (a KVN file has no end mark, so that is how a file cut
    // short shows).
    void close_segment(geonav_oem &oem, long n)
    {
        OemSegment &segment = oem.segments.back();
        // Must precede the next test: without a record in this segment, previous_ would still be
        // the last time of an earlier one.
        if (segment.days.empty()) {
            refuse(n, "EPOCH", "the segment has no data line");
        }
        // An exact comparison, with no tolerance: a last record a fraction of a second before
        // STOP_TIME is refused.
        if (!(previous_ == stop_)) {
            refuse(n, "STOP_TIME",
                   "the segment's last record is not at its STOP_TIME (truncated file?)");
        }
        section_ = Section::kBetween;
    }

    // Reads matrices as a lower triangle, where row r has r values. matrix_row_ is 0 between
    // matrices and otherwise the row expected next, from 1 to 6.
    void covariance_line(geonav_oem &oem, std::string_view text, long n)
    {
        OemSegment &segment = oem.segments.back();
        std::string_view comment;
        if (comment_text(text, comment)) {
            return;
        }
        if (text == "COVARIANCE_STOP") {
            // matrix_row_ is the row still to come, so after two rows it is 3 and the message
            // reports 2 of 6. A section without any matrix is accepted.
            if (matrix_row_ != 0) {
                refuse(n, "COVARIANCE_STOP",
                       "inside a covariance matrix (it has " + std::to_string(matrix_row_ - 1) +
                           " of its 6 rows)");
            }
            section_ = Section::kBetween;
            return;
        }
        std::string_view keyword;
        std::string_view value;
        if (split_keyword(text, keyword, value)) {
            if (keyword == "EPOCH") {
                if (matrix_row_ != 0) {
                    refuse(n, "EPOCH", "a covariance matrix before has fewer than 6 rows");
                }
                Epoch epoch;
                if (!parse_ccsds_epoch(value, epoch)) {
                    refuse(n, "EPOCH", shown(value) + " is not a time");
                }
                // One entry goes into each of the four arrays per matrix, so that they share an
                // index. The frame gets a placeholder, marked as absent until COV_REF_FRAME fills
                // it.
                segment.cov_days.push_back(epoch.day);
                segment.cov_seconds.push_back(epoch.seconds);
                segment.cov_frames.emplace_back();
                segment.cov_has_frame.push_back(0);
                matrix_row_ = 1;
                return;
            }
            if (keyword == "COV_REF_FRAME") {
                // Row 1 being next means an EPOCH was just read, so the arrays are not empty and
                // back() is valid. The flag, not the text, tells whether a frame was given.
                if (matrix_row_ != 1 || segment.cov_has_frame.back() != 0) {
                    refuse(n, "COV_REF_FRAME", "allowed once, after a covariance EPOCH");
                }
                if (value.empty()) {
                    refuse(n, "COV_REF_FRAME", "empty value");
                }
                segment.cov_frames.back() = std::string(value);
                segment.cov_has_frame.back() = 1;
                return;
            }
            refuse(n, keyword, "unknown keyword in a covariance section");
        }
        if (matrix_row_ == 0) {
            refuse(n, "EPOCH",
                   "a covariance matrix starts with EPOCH = time, found " + shown(text));
        }
        std::size_t at = 0;
        int count = 0;
        for (;;) {
            const std::string_view field = next_field(text, at);
            if (field.empty()) {
                break;
            }
            double value_read = 0.0;
            // A surplus value is caught before it is parsed; the same comparison then picks the
            // message, so surplus text is reported as too many values and not as a bad number.
            if (count == matrix_row_ || !parse_number(field, value_read)) {
                refuse(n, "COVARIANCE",
                       count == matrix_row_
                           ? "row " + std::to_string(matrix_row_) + " has more than " +
                                 std::to_string(matrix_row_) + " values"
                           : shown(field) + " is not a number");
            }
            // Values of all matrices follow one another, 1 + 2 + 3 + 4 + 5 + 6 = 21 each, so
            // matrix k starts at 21 * k.
            segment.cov.push_back(value_read);
            ++count;
        }
        if (count != matrix_row_) {
            refuse(n, "COVARIANCE",
                   "row " + std::to_string(matrix_row_) + " has " + std::to_string(count) +
                       " values, not " + std::to_string(matrix_row_));
        }
        // After row 6 the matrix is complete and only a new EPOCH or COVARIANCE_STOP may follow,
        // apart from comments.
        matrix_row_ = matrix_row_ == 6 ? 0 : matrix_row_ + 1;
    }

    void between_line(geonav_oem &oem, std::string_view text, long n)
    {
        std::string_view comment;
        if (comment_text(text, comment)) {
            return;
        }
        if (text == "META_START") {
            open_segment(oem);
            return;
        }
        // A section is kBetween only after a covariance section has ended, or briefly inside
        // close_segment, so another start here would be a second one for the same segment.
        if (text == "COVARIANCE_START") {
            refuse(n, "COVARIANCE_START", "a second covariance section for one segment");
        }
        refuse(n, "", "expected META_START after the segment, found " + shown(text));
    }

    LineSource &source_;
    Section section_ = Section::kHeader;
    // Set by the first accepted line; it also opens the header to comments.
    bool seen_version_ = false;
    bool has_previous_ = false;
    // Time of the latest record, meaningful only while has_previous_ is true or after the segment
    // has been closed.
    Epoch previous_{0.0, 0.0};
    Epoch start_{0.0, 0.0};
    Epoch stop_{0.0, 0.0};
    bool utc_ = false;
    int matrix_row_ = 0;
};

// The vectors grew one record at a time and may hold spare capacity; the function given to
// read_message asks for it to be released from the record arrays.
geonav_oem *read_all(LineSource &source, geonav_ancillary_error *error)
{
    return read_message<geonav_oem, OemReader>(source, error, [](geonav_oem &oem) {
        for (OemSegment &segment : oem.segments) {
            segment.days.shrink_to_fit();
            segment.seconds.shrink_to_fit();
            segment.pos.shrink_to_fit();
            segment.vel.shrink_to_fit();
            segment.acc.shrink_to_fit();
        }
    });
}

// A null result stands for no such segment or no message; the accessors turn it into null or 0.
const OemSegment *segment_of(const geonav_oem *oem, int segment)
{
    return oem != nullptr ? item_of(oem->segments, segment) : nullptr;
}

}  // namespace

extern "C" {

geonav_oem *geonav_oem_read(const char *path, geonav_ancillary_error *error)
{
    return read_path(path, error, read_all);
}

geonav_oem *geonav_oem_parse(const char *text, size_t length, const char *name,
                             geonav_ancillary_error *error)
{
    return read_text(text, length, name, error, read_all);
}

// Deleting null does nothing, so the result of a failed read may be passed here.
void geonav_oem_free(geonav_oem *oem) { delete oem; }

// Null means either that the keyword was not given or that an argument was null; the two are not
// told apart.
const char *geonav_oem_header(const geonav_oem *oem, const char *keyword)
{
    return oem != nullptr && keyword != nullptr ? oem->header.find(keyword) : nullptr;
}

int geonav_oem_segment_count(const geonav_oem *oem)
{
    return oem != nullptr ? static_cast<int>(oem->segments.size()) : 0;
}

const char *geonav_oem_metadata(const geonav_oem *oem, int segment, const char *keyword)
{
    const OemSegment *s = segment_of(oem, segment);
    return s != nullptr && keyword != nullptr ? s->metadata.find(keyword) : nullptr;
}

long geonav_oem_record_count(const geonav_oem *oem, int segment)
{
    const OemSegment *s = segment_of(oem, segment);
    return s != nullptr ? s->size() : 0;
}

const double *geonav_oem_epoch_days(const geonav_oem *oem, int segment)
{
    const OemSegment *s = segment_of(oem, segment);
    return s != nullptr ? data_or_null(s->days) : nullptr;
}

const double *geonav_oem_epoch_seconds(const geonav_oem *oem, int segment)
{
    const OemSegment *s = segment_of(oem, segment);
    return s != nullptr ? data_or_null(s->seconds) : nullptr;
}

const double *geonav_oem_positions(const geonav_oem *oem, int segment)
{
    const OemSegment *s = segment_of(oem, segment);
    return s != nullptr ? data_or_null(s->pos) : nullptr;
}

const double *geonav_oem_velocities(const geonav_oem *oem, int segment)
{
    const OemSegment *s = segment_of(oem, segment);
    return s != nullptr ? data_or_null(s->vel) : nullptr;
}

// When present, the array has three values per record, with NaN for the records whose line had
// none, so it can be indexed like the positions.
const double *geonav_oem_accelerations(const geonav_oem *oem, int segment)
{
    const OemSegment *s = segment_of(oem, segment);
    return s != nullptr ? data_or_null(s->acc) : nullptr;
}

long geonav_oem_covariance_count(const geonav_oem *oem, int segment)
{
    const OemSegment *s = segment_of(oem, segment);
    return s != nullptr ? static_cast<long>(s->cov_days.size()) : 0;
}

// The matrices lie one after another as 21 values, rows of the lower triangle in order: row 3 of
// matrix 1 starts at 21 + 1 + 2 = 24.
const double *geonav_oem_covariances(const geonav_oem *oem, int segment, const double **days,
                                     const double **seconds)
{
    const OemSegment *s = segment_of(oem, segment);
    // Both outputs are optional, and are set even when there is no segment, so that a caller never
    // reads an old pointer.
    if (days != nullptr) {
        *days = s != nullptr ? data_or_null(s->cov_days) : nullptr;
    }
    if (seconds != nullptr) {
        *seconds = s != nullptr ? data_or_null(s->cov_seconds) : nullptr;
    }
    return s != nullptr ? data_or_null(s->cov) : nullptr;
}

const char *geonav_oem_covariance_frame(const geonav_oem *oem, int segment, long k)
{
    const OemSegment *s = segment_of(oem, segment);
    // The range is tested before the flag is indexed. A matrix without its own frame gives null,
    // as does an index out of range.
    if (s == nullptr || k < 0 || k >= static_cast<long>(s->cov_frames.size()) ||
        s->cov_has_frame[static_cast<std::size_t>(k)] == 0) {
        return nullptr;
    }
    // Points into the stored string, so it must not be used after the message is freed or the
    // segment's covariances are replaced.
    return s->cov_frames[static_cast<std::size_t>(k)].c_str();
}

}  // extern "C"
