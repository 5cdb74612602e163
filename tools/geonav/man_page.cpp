// The manual page geonav(1), made from the help texts.  See help.h.
//
// Every text is the help exactly as the tool prints it, set in no-fill blocks so that its
// columns stand as on a terminal; only the characters that man(7) markup reads are escaped.
// What the page says beyond the help (the exit status, the environment) is written here once.
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "help.h"

namespace geonav_cli {

namespace {

const char *const kExitStatus =
    ".TP\n"
    ".B 0\n"
    "Every record was answered without error.\n"
    ".TP\n"
    ".B 1\n"
    "A record was answered by an \\fBERROR:\\fR line, or reading the "
    "input or writing the output failed (then \\fBgeonav: cannot read "
    "the input:\\fR or \\fBgeonav: cannot write the output:\\fR and the "
    "reason are printed on standard error, and the lines answered "
    "before stay answered), or the demo could not write a file.\n"
    ".TP\n"
    ".B 2\n"
    "A bad command line: an unknown command or option, an option "
    "without its value or with a bad one.  Nothing is read or "
    "written.\n";

const char *const kEnvironment = "\\fBpath\\fR reads the variables its paths name.  No other "
                                 "variable changes what \\fBgeonav\\fR does.\n";

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// One line of help as man(7) text: a backslash becomes \e and a minus \-, and a line that
// begins with a control character ('.' or '\'') is protected by \&.
std::string roff_line(const std::string &line)
{
    std::string out;
    if (!line.empty() && (line[0] == '.' || line[0] == '\'')) out += "\\&";
    for (const char c : line) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    return out;
}

// A help text split into its usage lines ("usage: " and the indented lines that continue it)
// and the rest.
struct SplitHelp {
    std::vector<std::string> usage;
    std::vector<std::string> body;
};

SplitHelp split_help(const std::string &text)
{
    const std::string prefix = "usage: ";
    SplitHelp split;
    const std::vector<std::string> lines = lines_of(text);
    std::size_t i = 0;
    if (i < lines.size() && lines[i].rfind(prefix, 0) == 0) {
        split.usage.push_back(lines[i].substr(prefix.size()));
        // A continuation is indented to line up under the command, past "usage: ".
        for (++i; i < lines.size() && lines[i].rfind(std::string(prefix.size(), ' '), 0) == 0;
             ++i) {
            split.usage.push_back(lines[i].substr(prefix.size()));
        }
    }
    split.body.assign(lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end());
    return split;
}

// Lines in a no-fill block, as printed.
void no_fill(std::string &page, const std::vector<std::string> &lines)
{
    page += ".nf\n";
    for (const std::string &line : lines) page += roff_line(line) + "\n";
    page += ".fi\n";
}

}  // namespace

std::string man_page(std::string_view version)
{
    const SplitHelp overview = split_help(overview_help());
    std::string summary = overview.body.empty() ? std::string() : overview.body.front();
    if (!summary.empty() && summary.back() == '.') summary.pop_back();

    std::string page;
    page += ".TH GEONAV 1 \"\" \"geonav " + std::string(version) + "\" \"User Commands\"\n";
    page += ".SH NAME\n";
    page += "geonav \\- " + roff_line(summary) + "\n";

    page += ".SH SYNOPSIS\n";
    std::vector<std::string> synopsis = overview.usage;
    for (const std::string_view command : command_names()) {
        const SplitHelp help = split_help(command_help(command));
        synopsis.insert(synopsis.end(), help.usage.begin(), help.usage.end());
    }
    synopsis.push_back("geonav --help");
    synopsis.push_back("geonav --version");
    no_fill(page, synopsis);

    page += ".SH DESCRIPTION\n";
    no_fill(page, overview.body);

    page += ".SH COMMANDS\n";
    for (const std::string_view command : command_names()) {
        const SplitHelp help = split_help(command_help(command));
        page += ".SS " + std::string(command) + "\n";
        no_fill(page, help.usage);
        page += ".PP\n";
        no_fill(page, help.body);
    }

    page += ".SH EXIT STATUS\n";
    page += kExitStatus;
    page += ".SH ENVIRONMENT\n";
    page += kEnvironment;
    return page;
}

}  // namespace geonav_cli
