// Command-line options of the geonav tool.  See options.h.
#include "options.h"

#include "format.h"
#include "line_parser.h"

namespace geonav_cli {

namespace {

// Matches the whole spelling exactly, against the name first and then the alias, and the first
// match in the list wins. The result points into `defs`, so it holds only while that vector is
// alive and unchanged; nullptr means no such option.
const OptionDef *find_option_def(const std::vector<OptionDef> &defs, const std::string &name)
{
    for (const OptionDef &def : defs) {
        if (name == def.name || (def.alias != nullptr && name == def.alias)) return &def;
    }
    return nullptr;
}

// True when an argument cannot be the value of a numeric option: it begins with '-' and no
// digit or point follows ("-5" and "-.5" are values, "--input-string" and "-x" are not).
bool looks_like_option(const std::string &argument)
{
    // A lone "-" counts as a possible value here, so after a numeric option it is stored and left
    // to the number parsing.
    if (argument.size() < 2 || argument[0] != '-') return false;
    const char next = argument[1];
    return !((next >= '0' && next <= '9') || next == '.');
}

}  // namespace

ParsedOptions parse_options(int argc, const char *const argv[], int first,
                            const std::vector<OptionDef> &defs)
{
    ParsedOptions parsed;
    for (int i = first; i < argc; ++i) {
        const std::string argument = argv[i];
        // Help does not end the loop: a bad argument after it still throws. A "-h" that follows a
        // text option is taken as that option's value and never gets here.
        if (argument == "-h" || argument == "--help") {
            parsed.help = true;
            continue;
        }
        if (argument.size() < 2 || argument[0] != '-') {
            throw UsageError("unexpected argument '" + shown(argument) +
                             "' (records are read from standard input or --input-string)");
        }
        std::string name = argument;
        std::string inline_value;
        bool has_inline_value = false;
        const OptionDef *def = nullptr;
        if (argument[1] == '-') {
            // Splitting at the first '=' keeps later ones in the value: "--input-string=a=b" gives
            // the value "a=b".
            const std::size_t equals = argument.find('=');
            if (equals != std::string::npos) {
                name = argument.substr(0, equals);
                inline_value = argument.substr(equals + 1);
                has_inline_value = true;
            }
            def = find_option_def(defs, name);
        } else {
            // Only the first two characters are looked up, so "-p6" finds "-p" with the value "6".
            def = find_option_def(defs, argument.substr(0, 2));
            if (def != nullptr && argument.size() > 2) {
                if (def->needs == nullptr) def = nullptr;  // "-xyz" is no bundle of flags here
                name = argument.substr(0, 2);
                inline_value = argument.substr(2);
                has_inline_value = true;
            }
        }
        if (def == nullptr) throw UsageError("unknown option " + shown(argument));

        // The check on `needs` matters even though flags never use this text: appending a null
        // pointer to a string is undefined.
        const std::string missing = "option " + name + " needs " + (def->needs ? def->needs : "");
        if (def->needs == nullptr) {
            if (has_inline_value) throw UsageError("option " + name + " takes no value");
            // Keyed by the definition's name, not the spelling typed, so "--precision 6" is found
            // under "-p".
            parsed.values[def->name] = "";
        } else if (has_inline_value) {
            // An empty text is a legitimate value, so "--input-string=" is accepted while
            // "--precision=" is not.
            if (inline_value.empty() && def->numeric) throw UsageError(missing);
            parsed.values[def->name] = inline_value;
        } else if (i + 1 < argc && !(def->numeric && looks_like_option(argv[i + 1]))) {
            // The increment consumes the value, so the loop does not read it again as an option.
            parsed.values[def->name] = argv[++i];
        } else {
            throw UsageError(missing);
        }
    }
    return parsed;
}

const OptionDef &precision_option_def()
{
    static const OptionDef kPrecision = {"-p", "--precision", "a number", true};
    return kPrecision;
}

const OptionDef &input_string_option_def()
{
    static const OptionDef kInputString = {"--input-string", nullptr, "a text", false};
    return kInputString;
}

int precision_option(const ParsedOptions &options)
{
    // This key must equal the name in precision_option_def, under which parse_options stores the
    // value.
    if (!options.has("-p")) return kDefaultPrecision;
    const std::string &text = options.value("-p");
    try {
        // The parser reports errors in terms of a record's field, so its LineError is turned into
        // a UsageError that names the option.
        return parse_integer_in(Field{text, 1, "precision"}, 0, kMaxPrecision);
    } catch (const LineError &) {
        throw UsageError("option -p: '" + shown(text) + "' is not an integer within 0.." +
                         std::to_string(kMaxPrecision));
    }
}

}  // namespace geonav_cli
