#!/bin/sh
# Checks that the manual page lists every command that "geonav --help" lists, every option
# that help names, and, in each command's section, every option of "geonav COMMAND --help";
# and that groff, when installed, formats the page without a warning.
# Usage: check_man_page.sh TOOL MAN_PAGE
set -eu
tool=$1
page=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The page as plain text: font changes dropped, "\-" as "-".
sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' "$page" > "$work/page"

# Options named in a text: "-p" or "--name", not inside a word or a number.
options_of() {
    grep -o -E '(^|[^A-Za-z0-9-])--?[a-z][a-z-]*' "$1" | sed -E 's/^[^-]*//' | sort -u
}

"$tool" --help > "$work/help"
# The commands: the first word of each two-space indented line under "Commands:".
commands=$(sed -n '/^Commands:/,/^[^ ]/p' "$work/help" | grep -E '^  [a-z]+ ' | awk '{print $1}')
[ -n "$commands" ] || { echo "no commands found in geonav --help"; exit 1; }

status=0
for option in $(options_of "$work/help"); do
    if ! grep -q -F -e "$option" "$work/page"; then
        echo "geonav --help names $option; the manual page does not"
        status=1
    fi
done
for command in $commands; do
    # The command's section: from ".SS command" to the next section heading.
    awk -v name="$command" '
        /^\.S[SH] / { inside = ($0 == ".SS " name) }
        inside' "$work/page" > "$work/section"
    if [ ! -s "$work/section" ]; then
        echo "the manual page has no section for the command $command"
        status=1
        continue
    fi
    if ! grep -q -F -e "geonav $command" "$work/page"; then
        echo "the manual page's synopsis lacks geonav $command"
        status=1
    fi
    "$tool" "$command" --help > "$work/command_help"
    for option in $(options_of "$work/command_help"); do
        if ! grep -q -F -e "$option" "$work/section"; then
            echo "geonav $command --help names $option; its section of the manual page does not"
            status=1
        fi
    done
done
# The page itself must format without a warning, where groff is installed.
if command -v groff > /dev/null 2>&1; then
    if ! groff -man -ww -z "$page" > "$work/groff" 2>&1 || [ -s "$work/groff" ]; then
        echo "groff warns about the manual page:"
        cat "$work/groff"
        status=1
    fi
fi
if [ $status -eq 0 ]; then
    echo "the manual page lists the commands $(echo $commands) and all their options"
fi
exit $status
