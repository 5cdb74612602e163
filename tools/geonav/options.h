// Command-line options of the geonav tool.
#ifndef GEONAV_TOOLS_OPTIONS_H
#define GEONAV_TOOLS_OPTIONS_H

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace geonav_cli {

// A bad command line: the message goes to standard error and the tool exits with status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OptionDef {
    const char *name;   // the key under which the value is kept, e.g. "--pos" or "-p"
    const char *alias;  // another spelling, or nullptr (e.g. "--precision" for "-p")
    const char *needs;  // what the value is, for "option -p needs a number"; nullptr: a flag
    bool numeric;       // a value must begin like a number, so "-p --input-string" lacks one
};

struct ParsedOptions {
    bool help = false;
    std::map<std::string, std::string> values;  // by OptionDef::name; flags map to ""

    bool has(const std::string &name) const { return values.count(name) != 0; }
    const std::string &value(const std::string &name) const { return values.at(name); }
};

// Parses argv[first..argc).  Accepts "--name value", "--name=value", "-p value" and "-pVALUE";
// "-h" and "--help" set `help`.  A later occurrence of an option replaces an earlier one.
// Throws UsageError on an unknown option, a missing value ("option -p needs a number", also
// when a numeric option is followed by another option) or any argument that is not an option.
ParsedOptions parse_options(int argc, const char *const argv[], int first,
                            const std::vector<OptionDef> &defs);

// Options of the line commands: -p (for the commands whose answers have decimals) and
// --input-string (for all).
const OptionDef &precision_option_def();
const OptionDef &input_string_option_def();

// The value of -p (kDefaultPrecision when absent); throws UsageError unless it is an integer
// within 0..kMaxPrecision.
int precision_option(const ParsedOptions &options);

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_OPTIONS_H
