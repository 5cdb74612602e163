#!/bin/sh
# Checks the dynamic symbol table of the built library against the list of
# exported names: every listed name must be defined, and nothing else may be.
# Usage: check_exported_symbols.sh LIBRARY NAME_LIST
set -eu
library=$1
list=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

grep -v '^#' "$list" | sed '/^$/d' | sort -u > "$work/expected"
# Defined dynamic symbols, less the ones the linker itself defines.
nm -D --defined-only "$library" | awk '{print $3}' \
    | grep -v -x -E '_init|_fini|_edata|_end|__bss_start' | sort -u > "$work/actual"

status=0
missing=$(comm -23 "$work/expected" "$work/actual")
extra=$(comm -13 "$work/expected" "$work/actual")
if [ -n "$missing" ]; then
    echo "Names missing from $library:"
    printf '  %s\n' $missing
    status=1
fi
if [ -n "$extra" ]; then
    echo "Names exported by $library that are not in the list:"
    printf '  %s\n' $extra
    status=1
fi
if [ $status -eq 0 ]; then
    echo "$(wc -l < "$work/expected") names exported, no others"
fi
exit $status
