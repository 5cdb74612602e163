// geonav: the library's navigation and solar routines from the shell.
#include "commands.h"

int main(int argc, char **argv) { return geonav_cli::run_command_line(argc, argv); }
