// Rules shared by every line command: one output line per input line, errors in place.
#include <cstdio>
#include <cstring>
#include <exception>

#include "line_reader.h"
#include "records.h"

namespace geonav_cli {

namespace {

// The answer to a record over kMaxRecordLength: "ERROR: line: longer than 4096 bytes".
std::string overlong_answer()
{
    return std::string("ERROR: ") +
           LineError("longer than " + std::to_string(kMaxRecordLength) + " bytes").what();
}

}  // namespace

std::string answer_record(std::string_view record, const RecordFunction &fn, bool &ok)
{
    if (record.size() > kMaxRecordLength) {
        ok = false;
        return overlong_answer();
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

int run_record_stream(std::FILE *in, const RecordFunction &fn, Output &out)
{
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
        if (reader.cut()) ok = false;
        const std::string answer = reader.cut() ? overlong_answer() : answer_record(record, fn, ok);
        if (!out.write_line(answer)) return 1;
    }
    return ok ? 0 : 1;
}

int run_record_text(std::string_view text, const RecordFunction &fn, Output &out)
{
    bool ok = true;
    for (const std::string &record : split_records(text)) {
        if (!out.write_line(answer_record(record, fn, ok))) return 1;
    }
    return ok ? 0 : 1;
}

}  // namespace geonav_cli
