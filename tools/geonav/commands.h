// The command-line entry of the geonav tool: dispatch to the commands.
#ifndef GEONAV_TOOLS_COMMANDS_H
#define GEONAV_TOOLS_COMMANDS_H

namespace geonav_cli {

// Runs "geonav ARGS...": returns the exit status (0 success, 1 a bad record or a failed write,
// 2 a bad command line).  Reads standard input, writes standard output and standard error.
int run_command_line(int argc, const char *const argv[]);

}  // namespace geonav_cli

#endif  // GEONAV_TOOLS_COMMANDS_H
