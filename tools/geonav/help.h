// Help texts of the geonav tool; each fits one screen of 80 by 24.
#ifndef GEONAV_TOOLS_HELP_H
#define GEONAV_TOOLS_HELP_H

#include <string>
#include <string_view>
#include <vector>

namespace geonav_cli {

// "geonav --help": the commands and the rules they share.
std::string overview_help();

// "geonav COMMAND --help"; empty for an unknown command.
std::string command_help(std::string_view command);

// The commands, in the order of "geonav --help".
const std::vector<std::string_view> &command_names();

// The manual page geonav(1), in man(7) markup, made from the texts above: the synopsis from each
// command's usage lines, the description from the overview, a section per command with its help
// as printed, then the exit status and the environment.  `version` goes into the title line.
std::string man_page(std::string_view version);

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_HELP_H
