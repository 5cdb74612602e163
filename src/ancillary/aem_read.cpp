// Reader of the CCSDS Attitude Ephemeris Message in KVN, and the accessors
// of what it keeps (the contract is in geonav.h).
//
// One pass over the lines, as the OEM reader: the header, then for each
// segment its metadata block and its data section, DATA_START to
// DATA_STOP.  Quaternions are kept as the file writes them; only their norm
// is checked.
#include <cmath>
#include <new>

#include "ancillary/ancillary_types.h"

using namespace geonav_ancillary;

namespace {

// Turns the text of an attitude message into a geonav_aem and hands out what it holds through C
// accessors. Both entry points pass read_all to a shared helper, and from there AemReader takes
// the lines one by one. The reader is a state machine: the current section decides how a line is
// understood, and marker lines such as META_START and DATA_STOP move it on. At META_STOP the
// metadata is checked, and the span, time system and component names are kept for the record
// checks that follow. A segment is filled in place as the last element of the segment list.
enum class Section { kHeader, kMetadata, kBeforeData, kData, kBetween };

}  // namespace

namespace geonav_ancillary {

// The names of a quaternion's four columns in the order QUATERNION_TYPE
// gives them.
const char *const *quaternion_fields(const Metadata &metadata)
{
    static const char *const kFirst[4] = {"QC", "Q1", "Q2", "Q3"};
    static const char *const kLast[4] = {"Q1", "Q2", "Q3", "QC"};
    // The keyword must be present, since find gives null for an absent one and a string_view
    // cannot be built from that. A value other than FIRST selects the order with QC last. The
    // arrays are static, so the reader can hold the pointer for the whole segment.
    return std::string_view(metadata.find("QUATERNION_TYPE")) == "FIRST" ? kFirst : kLast;
}

// Refuses, on line, an attitude type other than QUATERNION, by name.
void check_attitude_type(const Metadata &metadata, long line)
{
    const std::string_view type = metadata.find("ATTITUDE_TYPE");
    if (type != "QUATERNION") {
        refuse(line, "ATTITUDE_TYPE",
               "'" + std::string(type) + "' is not read here (only QUATERNION is)");
    }
}

// The order of the components does not matter here, so both quaternion types share the test. With
// a tolerance of 1e-5, (0, 0, 0, 1.000005) passes and (0, 0, 0, 1.00002) does not. A NaN component
// makes the comparison false and so fails too.
bool unit_norm(const double q[4])
{
    const double norm = std::sqrt(((q[0] * q[0] + q[1] * q[1]) + q[2] * q[2]) + q[3] * q[3]);
    return std::fabs(norm - 1.0) <= GEONAV_AEM_NORM_TOLERANCE;
}

}  // namespace geonav_ancillary

namespace {

// An instance serves one read: section_ and seen_version_ are not reset afterwards. The line
// handlers rely on refuse not returning, so the code after a refusal can assume that the check
// held.
class AemReader {
public:
    explicit AemReader(LineSource &source) : source_(source) {}

    void read(geonav_aem &aem)
    {
        std::string_view line;
        while (source_.next(line)) {
            const long n = source_.line_number();
            const std::string_view text = trim(line);
            // Blank lines are dropped in whatever section they stand, which also lets data_line
            // look at text[0] without a length test.
            if (text.empty()) {
                continue;
            }
            switch (section_) {
            case Section::kHeader:
                header_line(aem, text, n);
                break;
            case Section::kMetadata:
                metadata_line(aem, text, n);
                break;
            case Section::kBeforeData:
                before_data_line(text, n);
                break;
            case Section::kData:
                data_line(aem, text, n);
                break;
            case Section::kBetween:
                between_line(aem, text, n);
                break;
            }
        }
        // Only kBetween, reached by a DATA_STOP, is a complete file. The other sections name the
        // marker that was still due. The cases have no break because refuse does not return.
        const long last = source_.line_number();
        switch (section_) {
        case Section::kHeader:
            if (!seen_version_) {
                refuse(last, "CCSDS_AEM_VERS", "no AEM header: the file is empty");
            }
            refuse(last, "META_START", "the file ends before its first segment");
        case Section::kMetadata:
            refuse(last, "META_STOP", "the file ends inside a metadata block (truncated?)");
        case Section::kBeforeData:
            refuse(last, "DATA_START", "the file ends before the segment's data (truncated?)");
        case Section::kData:
            refuse(last, "DATA_STOP", "the file ends inside a data section (truncated?)");
        case Section::kBetween:
            break;
        }
    }

private:
    void header_line(geonav_aem &aem, std::string_view text, long n)
    {
        std::string_view comment;
        // A comment is accepted only after the version line. One placed before it falls through to
        // the tests below and is refused, so the version stays the first line that is not blank.
        if (seen_version_ && comment_text(text, comment)) {
            aem.header.add_comment(comment);
            return;
        }
        // The first META_START closes the header, so this is where a mandatory keyword can be
        // known to be missing. The segment added here is the one the metadata and data handlers
        // reach through segments.back().
        if (text == "META_START") {
            check_mandatory(aem.header, kAemHeaderRules, n, "header");
            aem.segments.emplace_back();
            section_ = Section::kMetadata;
            return;
        }
        std::string_view keyword;
        std::string_view value;
        if (!split_keyword(text, keyword, value)) {
            refuse(n, "", "expected a header line KEYWORD = value, found " + shown(text));
        }
        if (!seen_version_ && keyword != "CCSDS_AEM_VERS") {
            refuse(n, "CCSDS_AEM_VERS", "the first line must give CCSDS_AEM_VERS (not an AEM?)");
        }
        seen_version_ = true;
        set_value(aem.header, kAemHeaderRules, keyword, value, n);
    }

    void metadata_line(geonav_aem &aem, std::string_view text, long n)
    {
        AemSegment &segment = aem.segments.back();
        std::string_view comment;
        if (comment_text(text, comment)) {
            segment.metadata.add_comment(comment);
            return;
        }
        // The mandatory check comes first so that the lookups after it can count on the mandatory
        // keywords. The span, the time system and the component names are then held in members,
        // which spares record() from searching the metadata for each line.
        if (text == "META_STOP") {
            check_mandatory(segment.metadata, kAemMetadataRules, n, "metadata block");
            check_attitude_type(segment.metadata, n);
            check_span_keywords(segment.metadata, n);
            start_ = epoch_value(segment.metadata, "START_TIME");
            stop_ = epoch_value(segment.metadata, "STOP_TIME");
            utc_ = std::string_view(segment.metadata.find("TIME_SYSTEM")) == "UTC";
            fields_ = quaternion_fields(segment.metadata);
            section_ = Section::kBeforeData;
            return;
        }
        std::string_view keyword;
        std::string_view value;
        if (!split_keyword(text, keyword, value)) {
            refuse(n, "",
                   "expected KEYWORD = value or META_STOP in the metadata block, found " +
                       shown(text));
        }
        set_value(segment.metadata, kAemMetadataRules, keyword, value, n);
    }

    void before_data_line(std::string_view text, long n)
    {
        std::string_view comment;
        // Comments here and in the data section are passed over without being stored, unlike those
        // of the header and the metadata.
        if (comment_text(text, comment)) {
            return;
        }
        if (text != "DATA_START") {
            refuse(n, "DATA_START", "expected after META_STOP, found " + shown(text));
        }
        // Times must increase within a segment only, so the first record of a new segment is not
        // compared with the last one of the segment before.
        has_previous_ = false;
        section_ = Section::kData;
    }

    void data_line(geonav_aem &aem, std::string_view text, long n)
    {
        AemSegment &segment = aem.segments.back();
        const char first = text[0];
        // Data lines are known by the leading digit of their epoch, and no marker or keyword
        // tested below starts with one.
        if (first >= '0' && first <= '9') {
            record(segment, text, n);
            return;
        }
        std::string_view comment;
        if (comment_text(text, comment)) {
            return;
        }
        if (text == "DATA_STOP") {
            // A segment that was read therefore holds at least one record.
            if (segment.days.empty()) {
                refuse(n, "EPOCH", "the segment has no data line");
            }
            section_ = Section::kBetween;
            return;
        }
        std::string_view keyword;
        std::string_view value;
        // A keyword line is refused in any case; the lookup only picks the clearer message.
        // START_TIME = ... inside the data is reported as misplaced metadata, not as unknown.
        if (split_keyword(text, keyword, value)) {
            refuse(n, keyword,
                   kAemMetadataRules.find(keyword) != nullptr
                       ? "metadata keyword outside a META_START / META_STOP block"
                       : "unknown keyword");
        }
        if (text == "META_START") {
            refuse(n, "DATA_STOP", "missing before the next META_START");
        }
        refuse(n, "",
               "expected a data line (epoch and four quaternion components), found " + shown(text));
    }

    // Checks the whole line before storing any of it, so days, seconds and q stay in step: record
    // i has its time at index i and its components at 4 * i to 4 * i + 3.
    void record(AemSegment &segment, std::string_view text, long n)
    {
        std::size_t at = 0;
        const std::string_view epoch_text = next_field(text, at);
        Epoch epoch;
        if (!parse_ccsds_epoch(epoch_text, epoch)) {
            refuse(n, "EPOCH", shown(epoch_text) + " is not a time");
        }
        // Seconds count from 0h, so 23:59:60 gives 23 * 3600 + 59 * 60 + 60 = 86400, a value that
        // an ordinary time of day stays below.
        if (epoch.seconds >= 86400.0 && !utc_) {
            refuse(n, "EPOCH",
                   "23:59:60 is a leap second of UTC, not of the segment's "
                   "TIME_SYSTEM");
        }
        // The test is strict, so a repeated time is refused as well. Interpolation divides by the
        // difference of neighbouring times and needs it above zero.
        if (has_previous_ && !(previous_ < epoch)) {
            refuse(n, "EPOCH", "not after the record before it (times must increase)");
        }
        // Both ends of the span are inclusive: a record exactly at START_TIME or STOP_TIME is
        // kept.
        if (epoch < start_) {
            refuse(n, "EPOCH", "before the segment's START_TIME");
        }
        if (stop_ < epoch) {
            refuse(n, "EPOCH", "after the segment's STOP_TIME");
        }
        double q[4];
        // The names in fields_ follow the file's column order, so a bad second component is
        // reported as Q1 when QUATERNION_TYPE is FIRST and as Q2 otherwise.
        for (int c = 0; c < 4; ++c) {
            const std::string_view field = next_field(text, at);
            if (field.empty()) {
                refuse(n, fields_[c], "missing: a QUATERNION line has four components");
            }
            if (!parse_number(field, q[c])) {
                refuse(n, fields_[c], shown(field) + " is not a number");
            }
        }
        if (!next_field(text, at).empty()) {
            refuse(n, "", "more than four numbers after the epoch of a QUATERNION line");
        }
        if (!unit_norm(q)) {
            refuse(n, "QUATERNION", "norm differs from 1 by more than 1e-5");
        }
        segment.days.push_back(epoch.day);
        segment.seconds.push_back(epoch.seconds);
        segment.q.insert(segment.q.end(), q, q + 4);
        previous_ = epoch;
        has_previous_ = true;
    }

    void between_line(geonav_aem &aem, std::string_view text, long n)
    {
        std::string_view comment;
        if (comment_text(text, comment)) {
            return;
        }
        if (text == "META_START") {
            aem.segments.emplace_back();
            section_ = Section::kMetadata;
            return;
        }
        refuse(n, "", "expected META_START after DATA_STOP, found " + shown(text));
    }

    // Held by reference, so the source must outlive the reader.
    LineSource &source_;
    Section section_ = Section::kHeader;
    bool seen_version_ = false;
    bool has_previous_ = false;
    // Meaningful only while has_previous_ is true; the zero epoch is never compared with a record.
    Epoch previous_{0.0, 0.0};
    Epoch start_{0.0, 0.0};
    Epoch stop_{0.0, 0.0};
    bool utc_ = false;
    // Null until the first META_STOP, which comes before any data line can be reached.
    const char *const *fields_ = nullptr;
};

geonav_aem *read_all(LineSource &source, geonav_ancillary_error *error)
{
    // The callback asks the vectors to give back the spare capacity left by appending record by
    // record.
    return read_message<geonav_aem, AemReader>(source, error, [](geonav_aem &aem) {
        for (AemSegment &segment : aem.segments) {
            segment.days.shrink_to_fit();
            segment.seconds.shrink_to_fit();
            segment.q.shrink_to_fit();
        }
    });
}

const AemSegment *segment_of(const geonav_aem *aem, int segment)
{
    return aem != nullptr ? item_of(aem->segments, segment) : nullptr;
}

}  // namespace

extern "C" {

geonav_aem *geonav_aem_read(const char *path, geonav_ancillary_error *error)
{
    return read_path(path, error, read_all);
}

geonav_aem *geonav_aem_parse(const char *text, size_t length, const char *name,
                             geonav_ancillary_error *error)
{
    return read_text(text, length, name, error, read_all);
}

void geonav_aem_free(geonav_aem *aem) { delete aem; }

const char *geonav_aem_header(const geonav_aem *aem, const char *keyword)
{
    return aem != nullptr && keyword != nullptr ? aem->header.find(keyword) : nullptr;
}

int geonav_aem_segment_count(const geonav_aem *aem)
{
    // A null aem counts as having no segments, so a loop over the count does nothing.
    return aem != nullptr ? static_cast<int>(aem->segments.size()) : 0;
}

const char *geonav_aem_metadata(const geonav_aem *aem, int segment, const char *keyword)
{
    const AemSegment *s = segment_of(aem, segment);
    return s != nullptr && keyword != nullptr ? s->metadata.find(keyword) : nullptr;
}

long geonav_aem_record_count(const geonav_aem *aem, int segment)
{
    const AemSegment *s = segment_of(aem, segment);
    return s != nullptr ? s->size() : 0;
}

const double *geonav_aem_epoch_days(const geonav_aem *aem, int segment)
{
    const AemSegment *s = segment_of(aem, segment);
    return s != nullptr ? data_or_null(s->days) : nullptr;
}

const double *geonav_aem_epoch_seconds(const geonav_aem *aem, int segment)
{
    const AemSegment *s = segment_of(aem, segment);
    return s != nullptr ? data_or_null(s->seconds) : nullptr;
}

// Four values per record in the file's column order, so component c of record i is at 4 * i + c;
// QUATERNION_TYPE in the metadata tells which one is QC.
const double *geonav_aem_quaternions(const geonav_aem *aem, int segment)
{
    const AemSegment *s = segment_of(aem, segment);
    return s != nullptr ? data_or_null(s->q) : nullptr;
}

}  // extern "C"
