#!/bin/sh
# Checks the manual page that the build makes from the help texts: groff formats it without a
# warning, every line of "geonav --help" and of each "geonav COMMAND --help" reads on the
# formatted page as the tool prints it (nothing dropped or mangled by the markup), and the
# page's footer names the version that "geonav --version" prints.
# Usage: check_man_page.sh TOOL MAN_PAGE
set -eu
tool=$1
page=$2

if ! command -v groff > /dev/null 2>&1; then
    echo "groff is needed to check the manual page (Debian: groff-base)"
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
if ! groff -man -ww -z "$page" > "$work/groff" 2>&1 || [ -s "$work/groff" ]; then
    echo "groff warns about the manual page:"
    cat "$work/groff"
    status=1
fi

# The page as a terminal shows it, in plain ASCII, each line without its indentation.
groff -man -Tascii -P-cbou "$page" | sed -e 's/^ *//' -e 's/ *$//' > "$work/page"

# Every non-blank line of a help, "usage: " dropped, must be a line of the page.
check_help() {
    what=$1
    shift
    "$tool" "$@" > "$work/help"
    sed -e 's/^usage: //' -e 's/^ *//' -e 's/ *$//' -e '/^$/d' "$work/help" > "$work/lines"
    [ -s "$work/lines" ] || { echo "$what printed nothing"; status=1; return; }
    while IFS= read -r line; do
        if ! grep -q -x -F -e "$line" "$work/page"; then
            echo "$what prints a line that the manual page lacks: $line"
            status=1
        fi
    done < "$work/lines"
}

"$tool" --help > "$work/overview"
commands=$(sed -n '/^Commands:/,/^[^ ]/p' "$work/overview" | grep -E '^  [a-z]+ ' | awk '{print $1}')
check_help "geonav --help" --help
[ -n "$commands" ] || { echo "no commands found in geonav --help"; exit 1; }
for command in $commands; do
    check_help "geonav $command --help" "$command" --help
done

version=$("$tool" --version)
if ! grep -q -F -e "$version" "$work/page"; then
    echo "the manual page does not name the version: $version"
    status=1
fi
if [ $status -eq 0 ]; then
    echo "the manual page formats cleanly and holds the help of $(echo $commands) as printed"
fi
exit $status
