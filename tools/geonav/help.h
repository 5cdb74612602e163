// Help texts of the geonav tool; each fits one screen of 80 by 24.
#ifndef GEONAV_TOOLS_HELP_H
#define GEONAV_TOOLS_HELP_H

#include <string>
#include <string_view>

namespace geonav_cli {

// "geonav --help": the commands and the rules they share.
std::string overview_help();

// "geonav COMMAND --help"; empty for an unknown command.
std::string command_help(std::string_view command);

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_HELP_H
