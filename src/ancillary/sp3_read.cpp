// Reader of SP3-c and SP3-d precise orbits, and the accessors of what it
// keeps (the contract is in geonav.h).
//
// The header lines are read by their blank-separated fields where the
// format separates them, and the records by their fixed columns (the
// numbers of a P line may touch: a field of 14 is full at -100000.000000).
// One pass: each epoch line opens a row of NaN for every satellite of the
// list, and its records fill the row.
#include <cmath>
#include <limits>
#include <new>

#include "ancillary/ancillary_types.h"

using namespace geonav_ancillary;

namespace {

// A coordinate, clock, velocity or rate that no record supplied keeps this value. NaN compares
// unequal to everything, itself included, so a user of the arrays has to test with isnan and not
// with ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The value the format writes for a bad or absent clock (and some writers
// for a bad coordinate).
constexpr double kBadValue = 999999.999999;
// dm/s and 1e-4 microseconds a second, to km/s and microseconds a second.
constexpr double kVelocityDivisor = 10000.0;
// The satellite (+) and accuracy (++) lines share this layout: 17 fields of three columns, from
// column 10 to column 60.
constexpr int kIdsPerLine = 17;

// Strips blanks and tabs from the right only, so the columns counted from the left stay where they
// were. The reader compares whole lines with "+" and "EOF", which trailing blanks would defeat.
std::string_view right_trimmed(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Columns first to last (from 1) of a line, blank where the line is short.
std::string_view columns(std::string_view line, std::size_t first, std::size_t last)
{
    // This test also keeps substr from throwing, as it does when its start lies past the end of
    // the text.
    if (line.size() < first) {
        return std::string_view();
    }
    // For columns 10 to 12 of a line of 11 characters this is substr(9, 2): the part that exists,
    // not padded. Callers that need the full width check the size of the result.
    return line.substr(first - 1, std::min(last, line.size()) - (first - 1));
}

class Sp3Reader {
public:
    // Only a reference is kept, so the source must outlive the reader.
    explicit Sp3Reader(LineSource &source) : source_(source) {}

    // Dispatches each line by its number and by in_records_, then checks what only the end of the
    // input can show: that there was a first line, an epoch line, an EOF line and the promised
    // number of epochs.
    void read(geonav_sp3 &sp3)
    {
        std::string_view raw;
        bool ended = false;
        while (source_.next(raw)) {
            const long n = source_.line_number();
            const std::string_view line = right_trimmed(raw);
            // After the EOF line blank lines are let through and other text is refused, so two
            // files joined together do not pass as one.
            if (ended) {
                if (!line.empty()) {
                    refuse(n, "EOF", "lines after the EOF line");
                }
                continue;
            }
            if (n == 1) {
                first_line(sp3, line, n);
            } else if (n == 2) {
                second_line(sp3, line, n);
            } else if (!in_records_) {
                header_line(sp3, line, n);
            } else {
                ended = record_line(sp3, line, n);
            }
        }
        const long last = source_.line_number();
        if (last == 0) {
            refuse(0, "#", "the file is empty");
        }
        if (!in_records_) {
            refuse(last, "*", "the file ends inside its header (truncated?)");
        }
        // Tested before the epoch count, so that a file cut off between two records is reported as
        // truncated, with how far it got, and not as a mere mismatch of counts.
        if (!ended) {
            refuse(last, "EOF",
                   "no EOF line: the file is truncated (" + std::to_string(sp3.days.size()) +
                       " of " + std::to_string(epoch_count_) + " epochs)");
        }
        // Only too few epochs can be found here; epoch_line refuses the first one beyond the
        // count.
        if (static_cast<long>(sp3.days.size()) != epoch_count_) {
            refuse(last, "EPOCH_COUNT",
                   "the first line says " + std::to_string(epoch_count_) +
                       " epochs; the file has " + std::to_string(sp3.days.size()));
        }
    }

private:
    // Header values are kept as trimmed text in the order they are read, even those that were also
    // parsed as numbers.
    void set(geonav_sp3 &sp3, const char *name, std::string_view value)
    {
        sp3.header.entries.emplace_back(name, std::string(trim(value)));
    }

    // Sets what the later lines depend on: version_ decides the satellite limits, has_velocities
    // whether epoch_line makes velocity rows, and epoch_count_ and start_ what the epoch lines are
    // checked against.
    void first_line(geonav_sp3 &sp3, std::string_view line, long n)
    {
        // The length test comes first because the three characters are then read by index.
        if (line.size() < 3 || line[0] != '#' || (line[1] != 'c' && line[1] != 'd')) {
            refuse(n, "VERSION",
                   "the first line must start #c or #d (SP3-c or SP3-d), found " + shown(line));
        }
        version_ = line[1];
        if (line[2] != 'P' && line[2] != 'V') {
            refuse(n, "POS_VEL_FLAG", "must be P or V, found " + shown(line.substr(2, 1)));
        }
        sp3.has_velocities = line[2] == 'V';
        set(sp3, "VERSION", line.substr(1, 1));
        set(sp3, "POS_VEL_FLAG", line.substr(2, 1));
        // Starts right behind the three flag characters, since the year may touch them, as in
        // "#cP2024". The same position then runs on through the seven numbers and the four
        // trailing names.
        std::size_t at = 3;
        static const char *const kNames[7] = {"YEAR",   "MONTH",  "DAY",        "HOUR",
                                              "MINUTE", "SECOND", "EPOCH_COUNT"};
        std::string_view fields[7];
        for (int i = 0; i < 7; ++i) {
            fields[i] = next_field(line, at);
            if (fields[i].empty()) {
                refuse(n, kNames[i], "missing from the first line");
            }
        }
        Epoch start;
        // Only the first six of the seven fields are read here; the seventh is the epoch count.
        if (!epoch_of(fields, start)) {
            refuse(n, "START_TIME", "not a time: " + shown(line.substr(3, 29)));
        }
        if (!parse_int(fields[6], epoch_count_) || epoch_count_ < 1) {
            refuse(n, "EPOCH_COUNT", shown(fields[6]) + " is not a positive whole number");
        }
        set(sp3, "EPOCH_COUNT", fields[6]);
        static const char *const kTail[4] = {"DATA_USED", "COORDINATE_SYSTEM", "ORBIT_TYPE",
                                             "AGENCY"};
        for (const char *name : kTail) {
            const std::string_view field = next_field(line, at);
            if (field.empty()) {
                refuse(n, name, "missing from the first line");
            }
            set(sp3, name, field);
        }
        // Kept for epoch_line, which requires the first epoch to equal it.
        start_ = start;
    }

    // Five numbers, each checked to be one and then stored as text. Only the epoch interval has a
    // further condition.
    void second_line(geonav_sp3 &sp3, std::string_view line, long n)
    {
        if (line.substr(0, 2) != "##") {
            refuse(n, "##", "the second line must start ##, found " + shown(line));
        }
        std::size_t at = 2;
        static const char *const kNames[5] = {"GPS_WEEK", "SECONDS_OF_WEEK", "EPOCH_INTERVAL",
                                              "MJD", "MJD_FRACTION"};
        for (const char *name : kNames) {
            const std::string_view field = next_field(line, at);
            double value = 0.0;
            if (!parse_number(field, value)) {
                refuse(n, name, shown(field) + " is not a number");
            }
            // Written as !(value > 0.0), not value <= 0.0, so that a NaN would be refused too.
            if (std::string_view(name) == "EPOCH_INTERVAL" && !(value > 0.0)) {
                refuse(n, name, "must be positive");
            }
            set(sp3, name, field);
        }
    }

    // Chooses by the leading characters. The counts kept here (plus_lines_, accuracy_lines_,
    // percent_c_) are judged only when the first epoch line arrives, by check_header_whole.
    void header_line(geonav_sp3 &sp3, std::string_view line, long n)
    {
        // The blank after the plus tells a satellite line from a "++" accuracy line; a bare "+" is
        // such a line whose blanks were trimmed.
        if (line.substr(0, 2) == "+ " || line == "+") {
            // The number of satellites is read from the first + line alone; satellite_ids needs it
            // to know where the list stops and the filler begins.
            if (plus_lines_ == 0) {
                int count = 0;
                if (!parse_int(trim(columns(line, 2, 6)), count) || count < 1 ||
                    count > (version_ == 'c' ? 85 : 999)) {
                    refuse(n, "SATELLITE_COUNT",
                           shown(columns(line, 2, 6)) + " is not a number of satellites (1 to " +
                               (version_ == 'c' ? "85" : "999") + ")");
                }
                satellite_count_ = count;
                sp3.satellites.reserve(static_cast<std::size_t>(count));
            }
            satellite_ids(sp3, line, n);
            ++plus_lines_;
            return;
        }
        if (line.substr(0, 2) == "++") {
            accuracy_line(sp3, line, n);
            return;
        }
        if (line.substr(0, 2) == "%c") {
            // Only the first %c line is read; later ones are counted and otherwise skipped.
            if (percent_c_ == 0) {
                set(sp3, "FILE_TYPE", columns(line, 4, 5));
                const std::string_view system = trim(columns(line, 10, 12));
                if (system != "GPS" && system != "GLO" && system != "GAL" && system != "TAI" &&
                    system != "UTC" && system != "BDT" && system != "QZS" && system != "IRN") {
                    refuse(n, "TIME_SYSTEM",
                           shown(system) + " is not a time system of SP3 (GPS, GLO, GAL, "
                                           "TAI, UTC, BDT, QZS, IRN)");
                }
                set(sp3, "TIME_SYSTEM", system);
            }
            ++percent_c_;
            return;
        }
        if (line.substr(0, 2) == "%f" || line.substr(0, 2) == "%i") {
            return;
        }
        if (line.substr(0, 2) == "/*") {
            const std::string_view text = line.size() > 3 ? line.substr(3) : std::string_view();
            sp3.header.add_comment(text);
            return;
        }
        if (line[0] == 'P' || line[0] == 'V') {
            refuse(n, "*", "a record before the first epoch line");
        }
        if (line.substr(0, 1) == "*") {
            // The header has to be complete before the first row is opened, because the rows are
            // made for the satellites listed by then.
            check_header_whole(sp3, n);
            in_records_ = true;
            // The same line is the first epoch line, so it is handed on at once; otherwise the
            // first epoch would be lost. It cannot be the EOF line, so the result is not needed.
            record_line(sp3, line, n);
            return;
        }
        refuse(n, "", "not a header line of SP3 (+, ++, %c, %f, %i, /*): " + shown(line));
    }

    // Appends up to 17 identifiers to the list and enters each in index_. With a count of 32 the
    // first line gives 17, the second 15, and the remaining fields are passed over.
    void satellite_ids(geonav_sp3 &sp3, std::string_view line, long n)
    {
        for (int k = 0; k < kIdsPerLine; ++k) {
            // Field k starts at column 10 + 3k: column 10 for the first, column 58 for the last.
            const std::size_t first = 10 + 3 * static_cast<std::size_t>(k);
            std::string id(columns(line, first, first + 2));
            // The list is full, so what follows is filler and is not checked.
            if (static_cast<int>(sp3.satellites.size()) >= satellite_count_) {
                continue;
            }
            if (id.size() != 3) {
                refuse(n, "SATELLITE_ID", "the list is shorter than its count");
            }
            // An identifier with a blank for its letter is taken as G, so " 05" is stored as
            // "G05". record_satellite does the same, and the two must agree for records to find
            // their satellite.
            if (id[0] == ' ') {
                id[0] = 'G';
            }
            // Must come before slot is used below: only a capital letter and two digits give a
            // number inside index_.
            if (!(id[0] >= 'A' && id[0] <= 'Z') || id[1] < '0' || id[1] > '9' || id[2] < '0' ||
                id[2] > '9') {
                refuse(n, "SATELLITE_ID", shown(id) + " is not a satellite identifier");
            }
            if (index_of(id) >= 0) {
                refuse(n, "SATELLITE_ID", id + " listed twice");
            }
            // The size before the append is the position the new satellite will have, so this must
            // precede emplace_back.
            index_[slot(id)] = static_cast<int>(sp3.satellites.size());
            sp3.satellites.emplace_back();
            sp3.satellites.back().id = id;
        }
    }

    // Accuracies carry no identifier and are matched by position, so the + lines must have filled
    // the list before. A blank field counts as 0.
    void accuracy_line(geonav_sp3 &sp3, std::string_view line, long n)
    {
        for (int k = 0; k < kIdsPerLine; ++k) {
            // Field 3 of the second line (accuracy_lines_ 1, k 3) gives 17 + 3 = 20, the 21st
            // satellite.
            const int index = accuracy_lines_ * kIdsPerLine + k;
            if (index >= static_cast<int>(sp3.satellites.size())) {
                break;
            }
            const std::size_t first = 10 + 3 * static_cast<std::size_t>(k);
            const std::string_view field = trim(columns(line, first, first + 2));
            int exponent = 0;
            if (!field.empty() && !parse_int(field, exponent)) {
                refuse(n, "ACCURACY", shown(field) + " is not a whole number");
            }
            sp3.satellites[static_cast<std::size_t>(index)].accuracy = exponent;
        }
        ++accuracy_lines_;
    }

    void check_header_whole(const geonav_sp3 &sp3, long n)
    {
        // Rounds the count up to whole lines, with a minimum of 5: 85 satellites need 5 lines, and
        // 86 need (86 + 16) / 17 = 6.
        const int lines_needed = std::max(5, (satellite_count_ + kIdsPerLine - 1) / kIdsPerLine);
        if (plus_lines_ == 0 || static_cast<int>(sp3.satellites.size()) < satellite_count_) {
            refuse(n, "+", "the satellite list is missing or short");
        }
        if (plus_lines_ < lines_needed || (version_ == 'c' && plus_lines_ != 5)) {
            refuse(n, "+",
                   std::to_string(plus_lines_) + " satellite lines; SP3-" + version_ +
                       (version_ == 'c' ? " has 5" : " has at least 5"));
        }
        // One accuracy line is required for each satellite line, filler lines included.
        if (accuracy_lines_ != plus_lines_) {
            refuse(n, "++", "the accuracy lines are missing or short");
        }
        if (percent_c_ < 1) {
            refuse(n, "%c", "missing: the time system is not given");
        }
    }

    // The first six fields of an epoch line (year, month, day, hour,
    // minute, second) as a time.
    static bool epoch_of(const std::string_view fields[6], Epoch &epoch)
    {
        int year = 0;
        int month = 0;
        int day = 0;
        int hour = 0;
        int minute = 0;
        double second = 0.0;
        if (!parse_int(fields[0], year) || !parse_int(fields[1], month) ||
            !parse_int(fields[2], day) || !parse_int(fields[3], hour) ||
            !parse_int(fields[4], minute) || !parse_number(fields[5], second)) {
            return false;
        }
        // Seconds up to but not including 61 admit a leap second. The negated form also turns away
        // a NaN.
        if (!valid_date(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
            !(second >= 0.0 && second < 61.0)) {
            return false;
        }
        epoch.day = julian_day_of(year, month, day);
        // Seconds since the start of the day: 13:45:30 gives 46800 + 2700 + 30 = 49530. In a leap
        // second the sum reaches 86400 or more and the day stays the same.
        epoch.seconds = static_cast<double>(hour * 3600 + minute * 60) + second;
        return true;
    }

    // One line after the header; true for the EOF line.
    bool record_line(geonav_sp3 &sp3, std::string_view line, long n)
    {
        // Blank lines are skipped, and the test must stay ahead of line[0], which an empty line
        // does not have.
        if (line.empty()) {
            return false;
        }
        switch (line[0]) {
        case '*':
            epoch_line(sp3, line, n);
            return false;
        case 'P':
            position_record(sp3, line, n);
            return false;
        case 'V':
            velocity_record(sp3, line, n);
            return false;
        default:
            break;
        }
        // Compared whole, so EOF followed by other text on the line is refused below.
        if (line == "EOF") {
            return true;
        }
        // The EP and EV records are accepted but none of their content is kept.
        if (line.substr(0, 2) == "EP" || line.substr(0, 2) == "EV") {
            if (sp3.days.empty()) {
                refuse(n, "*", "a record before the first epoch line");
            }
            return false;
        }
        refuse(n, "", "not an SP3 record (*, P, V, EP, EV or EOF): " + shown(line));
    }

    // Opens the row of a new epoch once its time has passed every check. Days, seconds and the
    // arrays of all satellites grow together here and nowhere else, so one epoch number is valid
    // for all of them.
    void epoch_line(geonav_sp3 &sp3, std::string_view line, long n)
    {
        std::size_t at = 1;
        std::string_view fields[6];
        for (auto &field : fields) {
            field = next_field(line, at);
        }
        Epoch epoch;
        if (!epoch_of(fields, epoch)) {
            refuse(n, "EPOCH", "not a time: " + shown(line));
        }
        // A seventh field means the line was not split as expected, so its time is not relied on.
        if (!next_field(line, at).empty()) {
            refuse(n, "EPOCH", "more than six fields on an epoch line");
        }
        if (sp3.days.empty()) {
            // The comparison is exact, with no tolerance for a start time rounded differently on
            // the two lines.
            if (!(epoch == start_)) {
                refuse(n, "EPOCH", "the first epoch is not the start time of the first line");
            }
        } else if (!(Epoch{sp3.days.back(), sp3.seconds.back()} < epoch)) {
            refuse(n, "EPOCH", "not after the epoch before it (epochs must increase)");
        }
        // Tested before the row is added, so at most epoch_count_ rows are ever made.
        if (static_cast<long>(sp3.days.size()) == epoch_count_) {
            refuse(n, "EPOCH_COUNT",
                   "more epochs than the first line says (" + std::to_string(epoch_count_) + ")");
        }
        sp3.days.push_back(epoch.day);
        sp3.seconds.push_back(epoch.seconds);
        for (Sp3Satellite &satellite : sp3.satellites) {
            // Three numbers an epoch in one flat array: X, Y and Z of epoch e stand at 3e, 3e + 1
            // and 3e + 2.
            satellite.pos.insert(satellite.pos.end(), 3, kNaN);
            satellite.clock.push_back(kNaN);
            if (sp3.has_velocities) {
                satellite.vel.insert(satellite.vel.end(), 3, kNaN);
                satellite.rate.push_back(kNaN);
            }
        }
        // Clears the marks for the new epoch, so each satellite may again have one P and one V
        // record.
        seen_position_.assign(sp3.satellites.size(), 0);
        seen_velocity_.assign(sp3.satellites.size(), 0);
    }

    // The satellite of a record line, by its identifier in columns 2 to 4.
    int record_satellite(const geonav_sp3 &sp3, std::string_view line, long n,
                         std::vector<char> &seen, const char *kind)
    {
        if (sp3.days.empty()) {
            refuse(n, "*", std::string("a ") + kind + " record before the first epoch line");
        }
        std::string id(columns(line, 2, 4));
        if (id.size() == 3 && id[0] == ' ') {
            id[0] = 'G';
        }
        // The length is tested first because a short line yields fewer than three characters. An
        // identifier that is well formed but not listed gives -1 as well.
        const int index = id.size() == 3 ? index_of(id) : -1;
        if (index < 0) {
            refuse(n, "SATELLITE_ID", shown(id) + " is not in the header's satellite list");
        }
        if (seen[static_cast<std::size_t>(index)] != 0) {
            refuse(n, "SATELLITE_ID",
                   id + ": a second " + kind + " record for this satellite in one epoch");
        }
        // P and V records pass different vectors for seen, so one of each is allowed for a
        // satellite in an epoch.
        seen[static_cast<std::size_t>(index)] = 1;
        return index;
    }

    // The four numbers of columns 5-18, 19-32, 33-46 and 47-60.
    static void record_values(std::string_view line, long n, double values[4],
                              const char *const names[4])
    {
        // The clock ends in column 60, so even a line without its trailing
        // blanks reaches it.
        if (line.size() < 60) {
            // Names the first number that is not complete: a line of 40 characters holds X and Y
            // in full, so Z is reported.
            refuse(n,
                   names[line.size() < 18   ? 0
                         : line.size() < 32 ? 1
                         : line.size() < 46 ? 2
                                            : 3],
                   "the record is cut short (truncated?)");
        }
        for (int c = 0; c < 4; ++c) {
            // Number c starts at column 5 + 14c, so c = 2 covers columns 33 to 46. Nothing after
            // column 60 is read.
            const std::size_t first = 5 + 14 * static_cast<std::size_t>(c);
            const std::string_view field = trim(columns(line, first, first + 13));
            if (!parse_number(field, values[c])) {
                refuse(n, names[c], shown(field) + " is not a number");
            }
        }
    }

    // The format writes a bad or absent coordinate as 0 (all three) and a
    // bad clock as 999999.999999; both are kept as NaN.
    static void store(std::vector<double> &xyz, std::vector<double> &clock, std::size_t epoch,
                      const double values[4], double divisor)
    {
        // The tests use the numbers as written, before the division; a velocity already scaled
        // would no longer equal the bad value.
        const bool zero = values[0] == 0.0 && values[1] == 0.0 && values[2] == 0.0;
        const bool bad = std::fabs(values[0]) == kBadValue || std::fabs(values[1]) == kBadValue ||
                         std::fabs(values[2]) == kBadValue;
        // One bad coordinate discards all three, and a single 0 among other values is kept.
        // Nothing is written in the refused case, because epoch_line already put NaN there.
        if (!zero && !bad) {
            for (int c = 0; c < 3; ++c) {
                xyz[3 * epoch + c] = values[c] / divisor;
            }
        }
        // Judged apart from the coordinates, so a good position survives a bad clock and the
        // reverse. Anything of that size or larger, of either sign, stays NaN.
        if (std::fabs(values[3]) < kBadValue) {
            clock[epoch] = values[3] / divisor;
        }
    }

    void position_record(geonav_sp3 &sp3, std::string_view line, long n)
    {
        static const char *const kNames[4] = {"X", "Y", "Z", "CLOCK"};
        const int index = record_satellite(sp3, line, n, seen_position_, "P");
        double values[4];
        record_values(line, n, values, kNames);
        Sp3Satellite &satellite = sp3.satellites[static_cast<std::size_t>(index)];
        // Writes to the newest epoch, the row opened last. The divisor 1.0 keeps the units of the
        // file.
        store(satellite.pos, satellite.clock, sp3.days.size() - 1, values, 1.0);
    }

    void velocity_record(geonav_sp3 &sp3, std::string_view line, long n)
    {
        static const char *const kNames[4] = {"X_DOT", "Y_DOT", "Z_DOT", "CLOCK_RATE"};
        // Without the V flag epoch_line makes no velocity rows, so store would write outside empty
        // arrays.
        if (!sp3.has_velocities) {
            refuse(n, "POS_VEL_FLAG", "a V record in a file whose first line says P");
        }
        const int index = record_satellite(sp3, line, n, seen_velocity_, "V");
        double values[4];
        record_values(line, n, values, kNames);
        Sp3Satellite &satellite = sp3.satellites[static_cast<std::size_t>(index)];
        // The rates are scaled on the way in: 25000 dm/s becomes 2.5 km/s.
        store(satellite.vel, satellite.rate, sp3.days.size() - 1, values, kVelocityDivisor);
    }

    // A slot for every identifier: a letter (or none) and two digits.
    static int slot(const std::string &id)
    {
        // "G05" gives 6 * 100 + 0 + 5 = 605, and "Z99" gives 2599, the last entry of index_. The
        // identifier must have been checked before, as nothing is tested here.
        return (id[0] - 'A') * 100 + (id[1] - '0') * 10 + (id[2] - '0');
    }
    // Position in the satellite list, or -1 for an identifier that is malformed or not listed. The
    // check of the form keeps slot within the table.
    int index_of(const std::string &id) const
    {
        if (id.size() != 3 || id[0] < 'A' || id[0] > 'Z' || id[1] < '0' || id[1] > '9' ||
            id[2] < '0' || id[2] > '9') {
            return -1;
        }
        return index_[slot(id)];
    }

    LineSource &source_;
    char version_ = 'c';
    Epoch start_{0.0, 0.0};
    int epoch_count_ = 0;
    int satellite_count_ = 0;
    int plus_lines_ = 0;
    int accuracy_lines_ = 0;
    int percent_c_ = 0;
    bool in_records_ = false;
    // One entry for each of 26 letters times 100 numbers, -1 while not listed. It makes finding
    // the satellite of a record a direct lookup, where the list could hold up to 999 names.
    std::vector<int> index_ = std::vector<int>(2600, -1);
    // One mark per satellite for the current epoch, in list order; epoch_line sizes and clears
    // both vectors.
    std::vector<char> seen_position_;
    std::vector<char> seen_velocity_;
};

// The one reading routine behind both the file and the text entry points. The function passed last
// does nothing, since Sp3Reader::read has already checked the file as a whole.
geonav_sp3 *read_all(LineSource &source, geonav_ancillary_error *error)
{
    return read_message<geonav_sp3, Sp3Reader>(source, error, [](geonav_sp3 &) {});
}

// Shared by the accessors that take a satellite number; they test its result for null before using
// it.
const Sp3Satellite *satellite_of(const geonav_sp3 *sp3, int k)
{
    return sp3 != nullptr ? item_of(sp3->satellites, k) : nullptr;
}

}  // namespace

extern "C" {

geonav_sp3 *geonav_sp3_read(const char *path, geonav_ancillary_error *error)
{
    return read_path(path, error, read_all);
}

geonav_sp3 *geonav_sp3_parse(const char *text, size_t length, const char *name,
                             geonav_ancillary_error *error)
{
    return read_text(text, length, name, error, read_all);
}

// Deleting a null pointer does nothing, so null may be passed. The identifier strings handed out
// belong to the object and end with it.
void geonav_sp3_free(geonav_sp3 *sp3) { delete sp3; }

const char *geonav_sp3_header(const geonav_sp3 *sp3, const char *name)
{
    return sp3 != nullptr && name != nullptr ? sp3->header.find(name) : nullptr;
}

int geonav_sp3_satellite_count(const geonav_sp3 *sp3)
{
    return sp3 != nullptr ? static_cast<int>(sp3->satellites.size()) : 0;
}

const char *geonav_sp3_satellite(const geonav_sp3 *sp3, int k)
{
    const Sp3Satellite *s = satellite_of(sp3, k);
    // Points into the stored identifier, so the caller must not free it.
    return s != nullptr ? s->id.c_str() : nullptr;
}

int geonav_sp3_satellite_index(const geonav_sp3 *sp3, const char *id)
{
    if (sp3 == nullptr || id == nullptr) {
        return -1;
    }
    // Compares the list one by one, since the reader's index_ does not outlive the reading. The
    // match is exact against the stored form: "G05" is found even if the file wrote " 05", but "
    // 05" is not.
    for (std::size_t k = 0; k < sp3->satellites.size(); ++k) {
        if (sp3->satellites[k].id == id) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

int geonav_sp3_accuracy(const geonav_sp3 *sp3, int k)
{
    const Sp3Satellite *s = satellite_of(sp3, k);
    // A result of 0 does not tell a missing satellite from one whose accuracy field was 0 or
    // blank.
    return s != nullptr ? s->accuracy : 0;
}

long geonav_sp3_epoch_count(const geonav_sp3 *sp3)
{
    return sp3 != nullptr ? static_cast<long>(sp3->days.size()) : 0;
}

const double *geonav_sp3_epoch_days(const geonav_sp3 *sp3)
{
    // Entry e goes with entry e of the seconds; the two together make the time of an epoch.
    return sp3 != nullptr ? data_or_null(sp3->days) : nullptr;
}

const double *geonav_sp3_epoch_seconds(const geonav_sp3 *sp3)
{
    return sp3 != nullptr ? data_or_null(sp3->seconds) : nullptr;
}

const double *geonav_sp3_positions(const geonav_sp3 *sp3, int k)
{
    const Sp3Satellite *s = satellite_of(sp3, k);
    // Three values an epoch, with NaN in all three where the position was absent or bad.
    return s != nullptr ? data_or_null(s->pos) : nullptr;
}

const double *geonav_sp3_clocks(const geonav_sp3 *sp3, int k)
{
    const Sp3Satellite *s = satellite_of(sp3, k);
    return s != nullptr ? data_or_null(s->clock) : nullptr;
}

const double *geonav_sp3_velocities(const geonav_sp3 *sp3, int k)
{
    const Sp3Satellite *s = satellite_of(sp3, k);
    // The array stays empty when the first line of the file says P, as it does for the clock rates
    // below.
    return s != nullptr ? data_or_null(s->vel) : nullptr;
}

const double *geonav_sp3_clock_rates(const geonav_sp3 *sp3, int k)
{
    const Sp3Satellite *s = satellite_of(sp3, k);
    return s != nullptr ? data_or_null(s->rate) : nullptr;
}

}  // extern "C"
