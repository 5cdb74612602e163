// What the two CCSDS messages in KVN share: the split of a line into
// keyword and value, metadata held by keyword, and the rules each keyword's
// value is held to (the readers and the builders apply the same rules, so
// that whatever is written reads back).
#ifndef GEONAV_ANCILLARY_KVN_H
#define GEONAV_ANCILLARY_KVN_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ancillary/ancillary_text.h"

namespace geonav_ancillary {

// What a keyword's value must be.
enum class ValueKind {
    kText,              // any non-empty text
    kEpoch,             // a CCSDS time
    kTimeSystem,        // one of the CCSDS time scales
    kChoice,            // one of the words of `choices`
    kDegree,            // a whole number from 1 to 32
    kRotationSequence,  // three axes, 1 to 3 or X to Z
    kVersion,           // one of the words of `choices`: the message versions
};

struct KeywordRule {
    const char *name;
    bool mandatory;
    ValueKind kind;
    // For kChoice and kVersion: the accepted words, separated by blanks.
    const char *choices;
};

struct Rules {
    const KeywordRule *rules;
    int count;
    const KeywordRule *find(std::string_view name) const;
};

// Values by keyword, in the order given; COMMENT lines joined by line feeds.
struct Metadata {
    std::vector<std::pair<std::string, std::string>> entries;
    std::string comment;
    bool has_comment = false;

    const char *find(std::string_view keyword) const;
    void add_comment(std::string_view text);
};

// A line of the form "KEYWORD = value": true, with both trimmed.
bool split_keyword(std::string_view line, std::string_view &keyword, std::string_view &value);
// A COMMENT line: true, with the text after the keyword (one blank after
// it dropped).
bool comment_text(std::string_view line, std::string_view &text);

// Holds value to the rule of keyword and adds it: an unknown keyword, a
// repeated one or a bad value is refused on line (0 for a builder's value).
void set_value(Metadata &metadata, const Rules &rules, std::string_view keyword,
               std::string_view value, long line);
// Refuses, on line, the first mandatory keyword missing from metadata.
void check_mandatory(const Metadata &metadata, const Rules &rules, long line,
                     std::string_view block);

// Metadata from a builder's pairs (COMMENT allowed, with line breaks).
Metadata metadata_from_pairs(const Rules &rules, const char *const keywords[],
                             const char *const values[], int count, std::string_view block);

// The epoch a keyword holds (the value already checked).
Epoch epoch_value(const Metadata &metadata, std::string_view keyword);

// Appends the comment lines and then the "KEYWORD = value" lines (in the
// order given), as the messages place them; the keyword first (the
// message's version) is written before the comments.
void append_block(std::string &out, const Metadata &metadata, std::string_view first = {});

}  // namespace geonav_ancillary

#endif
