// Rules shared by every line command: one output line per input line, errors in place.
#include <cerrno>
#include <cstring>
#include <exception>

#include "line_reader.h"
#include "records.h"

namespace geonav_cli {

namespace {

const char *const kOverlongReason = "longer than 4096 bytes";
static_assert(kMaxRecordLength == 4096, "the message above names the limit");

}  // namespace

std::string answer_record(std::string_view record, const RecordFunction &fn, bool &ok) {
    if (record.size() > kMaxRecordLength) {
        ok = false;
        return std::string("ERROR: ") + LineError(kOverlongReason).what();
    }
    switch (classify_record(record)) {
    case RecordKind::blank:
        return std::string();
    case RecordKind::comment:
        return std::string(record);
    case RecordKind::data:
        break;
    }
    try {
        return fn(record);
    } catch (const std::exception &error) {
        ok = false;
        return std::string("ERROR: ") + error.what();
    }
}

int run_record_stream(std::FILE *in, const RecordFunction &fn, Output &out) {
    bool ok = true;
    // Room for the longest record and a '\r' before its '\n', and one byte more to tell a
    // longer line.
    LineReader reader(in, kMaxRecordLength + 2);
    for (;;) {
        const LineReader::Result result = reader.next();
        if (result == LineReader::Result::end) break;
        if (result == LineReader::Result::error) {
            std::fprintf(stderr, "geonav: cannot read the input: %s\n",
                         std::strerror(reader.error_number()));
            return 1;
        }
        std::string_view record = reader.line();
        if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
        const std::string answer =
            reader.cut() ? std::string("ERROR: ") + LineError(kOverlongReason).what()
                         : answer_record(record, fn, ok);
        if (reader.cut()) ok = false;
        if (!out.write_line(answer)) return 1;
    }
    return ok ? 0 : 1;
}

int run_record_text(std::string_view text, const RecordFunction &fn, Output &out) {
    bool ok = true;
    for (const std::string &record : split_records(text)) {
        if (!out.write_line(answer_record(record, fn, ok))) return 1;
    }
    return ok ? 0 : 1;
}

}  // namespace geonav_cli
