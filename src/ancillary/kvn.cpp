// The keyword-value lines of the CCSDS messages (see kvn.h).
#include "ancillary/kvn.h"

#include <algorithm>
#include <cstring>

namespace geonav_ancillary {

namespace {

// The time scales a CCSDS message may name.
const char kTimeSystems[] = "GMST GPS MET MRT SCLK TAI TCB TDB TCG TT UT1 UTC";

// Goes through words field by field with next_field and compares each one whole, case included:
// "UT" does not match "UT1". An empty value matches nothing, since an empty field already means
// the end of the list.
bool is_word_of(std::string_view value, std::string_view words)
{
    std::size_t at = 0;
    for (;;) {
        const std::string_view word = next_field(words, at);
        if (word.empty()) {
            return false;
        }
        if (word == value) {
            return true;
        }
    }
}

// Turns the blank-separated list that is_word_of searches into message text: "TAI UTC" becomes
// "TAI, UTC".
std::string one_of(std::string_view words)
{
    std::string text;
    std::size_t at = 0;
    for (;;) {
        const std::string_view word = next_field(words, at);
        if (word.empty()) {
            return text;
        }
        if (!text.empty()) {
            text += ", ";
        }
        text += word;
    }
}

// Returns only when value suits the rule's kind; otherwise refuse throws with the keyword as the
// field. Nothing parsed is kept, so the metadata holds the text as it was given.
void check_value(const KeywordRule &rule, std::string_view value, long line)
{
    const std::string shown = "'" + std::string(value) + "'";
    if (value.empty()) {
        refuse(line, rule.name, "empty value");
    }
    // Builders can pass any string here. append_block writes values as they are, so a line feed
    // inside one would start a new line in the output, to be read as a separate entry.
    if (value.find_first_of("\r\n") != std::string_view::npos) {
        refuse(line, rule.name, "the value holds a line break");
    }
    switch (rule.kind) {
    case ValueKind::kText:
        return;
    case ValueKind::kEpoch: {
        // Parsed only as a test; epoch_value parses the stored text again when the time is needed.
        Epoch epoch;
        if (!parse_ccsds_epoch(value, epoch)) {
            refuse(line, rule.name,
                   shown + " is not a time (YYYY-MM-DDThh:mm:ss[.s] or YYYY-DDDThh:mm:ss[.s])");
        }
        return;
    }
    case ValueKind::kTimeSystem:
        if (!is_word_of(value, kTimeSystems)) {
            refuse(line, rule.name, shown + " is not a time system (" + one_of(kTimeSystems) + ")");
        }
        return;
    case ValueKind::kChoice:
    case ValueKind::kVersion:
        if (!is_word_of(value, rule.choices)) {
            refuse(line, rule.name,
                   shown +
                       (rule.kind == ValueKind::kVersion ? " is not a version read here ("
                                                         : " is not one of (") +
                       one_of(rule.choices) + ")");
        }
        return;
    case ValueKind::kDegree: {
        int degree = 0;
        if (!parse_int(value, degree) || degree < 1 || degree > 32) {
            refuse(line, rule.name, shown + " is not a whole number from 1 to 32");
        }
        return;
    }
    // The two notations may not be mixed: "321" and "ZYX" pass, "3Y1" does not. An axis may
    // repeat, as in "313".
    case ValueKind::kRotationSequence: {
        const bool digits =
            value.size() == 3 && value.find_first_not_of("123") == std::string_view::npos;
        const bool letters =
            value.size() == 3 && value.find_first_not_of("XYZ") == std::string_view::npos;
        if (!digits && !letters) {
            refuse(line, rule.name, shown + " is not a sequence of three axes (1 to 3, or X to Z)");
        }
        return;
    }
    }
}

}  // namespace

const KeywordRule *Rules::find(std::string_view name) const
{
    for (int i = 0; i < count; ++i) {
        if (name == rules[i].name) {
            return &rules[i];
        }
    }
    return nullptr;
}

// The pointer leads into this object's own strings, so adding a comment or an entry may invalidate
// it. Null means absent: has_comment tells a comment that is present but empty, which gives "",
// from none at all.
const char *Metadata::find(std::string_view keyword) const
{
    if (keyword == "COMMENT") {
        return has_comment ? comment.c_str() : nullptr;
    }
    for (const auto &entry : entries) {
        if (entry.first == keyword) {
            return entry.second.c_str();
        }
    }
    return nullptr;
}

// The line feed depends on has_comment, not on the text being non-empty, so an empty first line is
// kept: "" then "a" gives "\na", which append_block writes as two COMMENT lines.
void Metadata::add_comment(std::string_view text)
{
    if (has_comment) {
        comment += '\n';
    }
    comment.append(text.data(), text.size());
    has_comment = true;
}

// Only the first equals sign splits, so "A = b = c" gives "A" and "b = c". An empty value still
// returns true and is left for check_value to refuse. Both results are views into line and live no
// longer than its characters.
bool split_keyword(std::string_view line, std::string_view &keyword, std::string_view &value)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return false;
    }
    keyword = trim(line.substr(0, equals));
    value = trim(line.substr(equals + 1));
    return !keyword.empty();
}

bool comment_text(std::string_view line, std::string_view &text)
{
    constexpr std::string_view kComment = "COMMENT";
    const std::string_view trimmed = trim(line);
    if (trimmed.substr(0, kComment.size()) != kComment) {
        return false;
    }
    if (trimmed.size() == kComment.size()) {
        text = std::string_view();
        return true;
    }
    // A longer word such as "COMMENTS" is not a comment line. The index is in range because the
    // equal length has already returned.
    if (!is_blank(trimmed[kComment.size()])) {
        return false;
    }
    // Drops just the one blank that append_block puts after the word, so further indentation of
    // the comment survives.
    text = trimmed.substr(kComment.size() + 1);
    return true;
}

// The entry is stored only after every check has passed, so a refusal leaves metadata unchanged.
// Entries keep the order they came in, which append_block follows.
void set_value(Metadata &metadata, const Rules &rules, std::string_view keyword,
               std::string_view value, long line)
{
    const KeywordRule *rule = rules.find(keyword);
    if (rule == nullptr) {
        refuse(line, keyword, "unknown keyword");
    }
    if (metadata.find(keyword) != nullptr) {
        refuse(line, keyword, "keyword given twice");
    }
    check_value(*rule, value, line);
    metadata.entries.emplace_back(std::string(keyword), std::string(value));
}

// Stops at the first missing keyword in the order of the rules. It can only run once the block is
// complete, and line is where the refusal is reported.
void check_mandatory(const Metadata &metadata, const Rules &rules, long line,
                     std::string_view block)
{
    for (int i = 0; i < rules.count; ++i) {
        if (rules.rules[i].mandatory && metadata.find(rules.rules[i].name) == nullptr) {
            refuse(line, rules.rules[i].name,
                   "mandatory keyword missing from the " + std::string(block));
        }
    }
}

Metadata metadata_from_pairs(const Rules &rules, const char *const keywords[],
                             const char *const values[], int count, std::string_view block)
{
    Metadata metadata;
    for (int i = 0; i < count; ++i) {
        if (keywords == nullptr || values == nullptr || keywords[i] == nullptr ||
            values[i] == nullptr) {
            refuse(0, "", "a null keyword or value in the " + std::string(block));
        }
        const std::string_view keyword = keywords[i];
        const std::string_view value = values[i];
        // A reader trims each line's ends: a value with blanks at its ends
        // would not read back as it was given.
        if (keyword == "COMMENT") {
            if (metadata.has_comment) {
                refuse(0, keyword, "keyword given twice");
            }
            // Visits each line of the comment. For "a\nb" (size 3) end is 1, then 3, and at
            // becomes 4, which stops the loop. Leading blanks are allowed, since comment_text
            // keeps them.
            for (std::size_t at = 0; at <= value.size();) {
                const std::size_t end = std::min(value.find('\n', at), value.size());
                if (end > at && is_blank(value[end - 1])) {
                    refuse(0, keyword, "a comment line ends in a blank");
                }
                at = end + 1;
            }
            metadata.comment = values[i];
            metadata.has_comment = true;
            continue;
        }
        if (trim(value) != value) {
            refuse(0, keyword, "blanks at the ends of the value");
        }
        set_value(metadata, rules, keyword, value, 0);
    }
    check_mandatory(metadata, rules, 0, block);
    return metadata;
}

// The keyword must be present, because find's result is used without a null test. The parse result
// is not tested either: a value that is no time leaves day and seconds at 0.
Epoch epoch_value(const Metadata &metadata, std::string_view keyword)
{
    Epoch epoch{0.0, 0.0};
    parse_ccsds_epoch(metadata.find(keyword), epoch);
    return epoch;
}

// Writes the entry named first, then the comment lines, then the other entries in stored order.
// With an empty first the comments lead the block.
void append_block(std::string &out, const Metadata &metadata, std::string_view first)
{
    const auto append_entry = [&out](const std::pair<std::string, std::string> &entry) {
        out += entry.first;
        out += " = ";
        out += entry.second;
        out += '\n';
    };
    if (!first.empty()) {
        for (const auto &entry : metadata.entries) {
            if (entry.first == first) {
                append_entry(entry);
            }
        }
    }
    if (metadata.has_comment) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = metadata.comment.find('\n', start);
            // On the last line end is npos, and the oversized count is cut by substr to what
            // remains.
            const std::string_view line =
                std::string_view(metadata.comment).substr(start, end - start);
            out += "COMMENT";
            // An empty comment line is written as the bare word, without a trailing blank;
            // comment_text reads that back as empty text.
            if (!line.empty()) {
                out += ' ';
                out.append(line.data(), line.size());
            }
            out += '\n';
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
    }
    for (const auto &entry : metadata.entries) {
        if (entry.first != first) {
            append_entry(entry);
        }
    }
}

}  // namespace geonav_ancillary
