// The keywords of the CCSDS orbit and attitude ephemeris messages, each
// with what its value must be, and the checks of a segment's time span
// (see ancillary_types.h).
#include "ancillary/ancillary_types.h"

namespace geonav_ancillary {

namespace {

// clang-format off
const KeywordRule kOemHeader[] = {
    {"CCSDS_OEM_VERS", true,  ValueKind::kVersion, "1.0 2.0 3.0"},
    {"CREATION_DATE",  true,  ValueKind::kEpoch,   nullptr},
    {"ORIGINATOR",     true,  ValueKind::kText,    nullptr},
    {"MESSAGE_ID",     false, ValueKind::kText,    nullptr},
};

// TIME_SYSTEM, START_TIME and STOP_TIME must stay mandatory: check_span_keywords and the reader's
// META_STOP step read them without a null test, and only an earlier check_mandatory makes that
// hold. The optional times are looked up with find before use.
const KeywordRule kOemMetadata[] = {
    {"OBJECT_NAME",          true,  ValueKind::kText,       nullptr},
    {"OBJECT_ID",            true,  ValueKind::kText,       nullptr},
    {"CENTER_NAME",          true,  ValueKind::kText,       nullptr},
    {"REF_FRAME",            true,  ValueKind::kText,       nullptr},
    {"REF_FRAME_EPOCH",      false, ValueKind::kEpoch,      nullptr},
    {"TIME_SYSTEM",          true,  ValueKind::kTimeSystem, nullptr},
    {"START_TIME",           true,  ValueKind::kEpoch,      nullptr},
    {"USEABLE_START_TIME",   false, ValueKind::kEpoch,      nullptr},
    {"USEABLE_STOP_TIME",    false, ValueKind::kEpoch,      nullptr},
    {"STOP_TIME",            true,  ValueKind::kEpoch,      nullptr},
    {"INTERPOLATION",        false, ValueKind::kChoice,     "HERMITE LAGRANGE LINEAR"},
    {"INTERPOLATION_DEGREE", false, ValueKind::kDegree,     nullptr},
};

// The versions are listed apart from the OEM's: an AEM marked 3.0 is refused, while an OEM marked
// 3.0 is accepted.
const KeywordRule kAemHeader[] = {
    {"CCSDS_AEM_VERS", true,  ValueKind::kVersion, "1.0 2.0"},
    {"CREATION_DATE",  true,  ValueKind::kEpoch,   nullptr},
    {"ORIGINATOR",     true,  ValueKind::kText,    nullptr},
    {"MESSAGE_ID",     false, ValueKind::kText,    nullptr},
};

// ATTITUDE_TYPE takes every type the message defines, so that a file of
// another type is refused by its type's name after the metadata is read.
const KeywordRule kAemMetadata[] = {
    {"OBJECT_NAME",          true,  ValueKind::kText,       nullptr},
    {"OBJECT_ID",            true,  ValueKind::kText,       nullptr},
    {"CENTER_NAME",          false, ValueKind::kText,       nullptr},
    {"REF_FRAME_A",          true,  ValueKind::kText,       nullptr},
    {"REF_FRAME_B",          true,  ValueKind::kText,       nullptr},
    {"ATTITUDE_DIR",         true,  ValueKind::kChoice,     "A2B B2A"},
    {"TIME_SYSTEM",          true,  ValueKind::kTimeSystem, nullptr},
    {"START_TIME",           true,  ValueKind::kEpoch,      nullptr},
    {"USEABLE_START_TIME",   false, ValueKind::kEpoch,      nullptr},
    {"USEABLE_STOP_TIME",    false, ValueKind::kEpoch,      nullptr},
    {"STOP_TIME",            true,  ValueKind::kEpoch,      nullptr},
    {"ATTITUDE_TYPE",        true,  ValueKind::kChoice,
     "QUATERNION QUATERNION/DERIVATIVE QUATERNION/RATE QUATERNION/ANGVEL EULER_ANGLE "
     "EULER_ANGLE/RATE EULER_ANGLE/DERIVATIVE EULER_ANGLE/ANGVEL SPIN SPIN/NUTATION "
     "SPIN/NUTATION_MOM"},
    {"QUATERNION_TYPE",      true,  ValueKind::kChoice,     "FIRST LAST"},
    {"EULER_ROT_SEQ",        false, ValueKind::kRotationSequence, nullptr},
    {"RATE_FRAME",           false, ValueKind::kChoice,     "REF_FRAME_A REF_FRAME_B"},
    {"ANGVEL_FRAME",         false, ValueKind::kText,       nullptr},
    {"INTERPOLATION_METHOD", false, ValueKind::kText,       nullptr},
    {"INTERPOLATION_DEGREE", false, ValueKind::kDegree,     nullptr},
};
// clang-format on

template <int N> constexpr Rules rules_of(const KeywordRule (&table)[N]) { return Rules{table, N}; }

}  // namespace

// rules_of takes the count from the array's type, so a row added to a table is counted without
// another edit: kOemHeader has 4 rows and gives a count of 4. Rules keeps only a pointer, so the
// tables must outlive it, as these static ones do.
const Rules kOemHeaderRules = rules_of(kOemHeader);
const Rules kOemMetadataRules = rules_of(kOemMetadata);
const Rules kAemHeaderRules = rules_of(kAemHeader);
const Rules kAemMetadataRules = rules_of(kAemMetadata);

// Holds the times to START_TIME <= USEABLE_START_TIME <= USEABLE_STOP_TIME <= STOP_TIME, leaving
// out the useable ones that are not given. Equal times pass, so a segment of a single record is
// allowed. The mandatory keywords must have been checked before the call.
void check_span_keywords(const Metadata &metadata, long line)
{
    // A missing TIME_SYSTEM would build a string_view from null, which is undefined.
    const bool utc = std::string_view(metadata.find("TIME_SYSTEM")) == "UTC";
    for (const char *keyword :
         {"START_TIME", "USEABLE_START_TIME", "USEABLE_STOP_TIME", "STOP_TIME"}) {
        // A leap second keeps its day and counts on past its end: 23:59:60.5 is 82800 + 3540 +
        // 60.5 = 86400.5 seconds. The test waits until the block is complete because TIME_SYSTEM
        // may come after the times it governs.
        if (metadata.find(keyword) != nullptr && !utc &&
            epoch_value(metadata, keyword).seconds >= 86400.0) {
            refuse(line, keyword,
                   "23:59:60 is a leap second of UTC, not of the segment's "
                   "TIME_SYSTEM");
        }
    }
    const Epoch start = epoch_value(metadata, "START_TIME");
    const Epoch stop = epoch_value(metadata, "STOP_TIME");
    if (stop < start) {
        refuse(line, "STOP_TIME", "before START_TIME");
    }
    if (metadata.find("USEABLE_START_TIME") != nullptr &&
        epoch_value(metadata, "USEABLE_START_TIME") < start) {
        refuse(line, "USEABLE_START_TIME", "before START_TIME");
    }
    if (metadata.find("USEABLE_STOP_TIME") != nullptr &&
        stop < epoch_value(metadata, "USEABLE_STOP_TIME")) {
        refuse(line, "USEABLE_STOP_TIME", "after STOP_TIME");
    }
    // The two tests above do not cover this pair: in a span from 0h to 10h, a useable start of 8h
    // and a useable stop of 2h each lie inside, yet are reversed.
    if (metadata.find("USEABLE_START_TIME") != nullptr &&
        metadata.find("USEABLE_STOP_TIME") != nullptr &&
        epoch_value(metadata, "USEABLE_STOP_TIME") < epoch_value(metadata, "USEABLE_START_TIME")) {
        refuse(line, "USEABLE_STOP_TIME", "before USEABLE_START_TIME");
    }
}

// Narrows the given span to the useable times, moving a bound inwards only. A span starting at
// 10:00 keeps that start when USEABLE_START_TIME is 09:30 and moves to 10:30 when it is 10:30.
// With neither keyword the span comes back unchanged.
Span useable_span(const Metadata &metadata, const Epoch &first, const Epoch &last)
{
    Span span{first, last};
    if (metadata.find("USEABLE_START_TIME") != nullptr) {
        const Epoch start = epoch_value(metadata, "USEABLE_START_TIME");
        if (span.first < start) {
            span.first = start;
        }
    }
    if (metadata.find("USEABLE_STOP_TIME") != nullptr) {
        const Epoch stop = epoch_value(metadata, "USEABLE_STOP_TIME");
        if (stop < span.last) {
            span.last = stop;
        }
    }
    return span;
}

}  // namespace geonav_ancillary
