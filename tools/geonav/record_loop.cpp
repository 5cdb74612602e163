// Rules shared by every line command: one output line per input line, errors in place.
#include <stdio.h>  // getline
#include <sys/types.h>

#include <cstdlib>
#include <exception>

#include "records.h"

namespace geonav_cli {

namespace {

void write_line(std::FILE *out, const std::string &line) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
}

}  // namespace

std::string answer_record(std::string_view record, const RecordFunction &fn, bool &ok) {
    switch (classify_record(record)) {
    case RecordKind::blank:
        return std::string();
    case RecordKind::comment:
        return std::string(record);
    case RecordKind::data:
        break;
    }
    if (record.size() > kMaxRecordLength) {
        ok = false;
        return "ERROR: line longer than " + std::to_string(kMaxRecordLength) + " bytes";
    }
    try {
        return fn(record);
    } catch (const std::exception &error) {
        ok = false;
        return std::string("ERROR: ") + error.what();
    }
}

int run_record_stream(std::FILE *in, const RecordFunction &fn, std::FILE *out) {
    bool ok = true;
    char *buffer = nullptr;
    std::size_t capacity = 0;
    ssize_t length;
    while ((length = getline(&buffer, &capacity, in)) >= 0) {
        std::string_view record(buffer, static_cast<std::size_t>(length));
        if (!record.empty() && record.back() == '\n') record.remove_suffix(1);
        if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
        write_line(out, answer_record(record, fn, ok));
    }
    std::free(buffer);
    return ok ? 0 : 1;
}

int run_record_text(std::string_view text, const RecordFunction &fn, std::FILE *out) {
    bool ok = true;
    for (const std::string &record : split_records(text)) {
        write_line(out, answer_record(record, fn, ok));
    }
    return ok ? 0 : 1;
}

}  // namespace geonav_cli
