#!/usr/bin/env python3
"""Copies the summary of docs/performance.md into the README's performance
section, between its two marker comments, so the README shows the figures of
the last run of scripts/bench."""
import re
import sys

BEGIN = "<!-- performance table: written by scripts/bench -->"
END = "<!-- end of performance table -->"


# The sections whose tables the README shows, by the start of their titles.
SECTIONS = ("Per-call cost", "This machine's scaling ceiling", "Whole granule", "Whole-line calls",
            "Python package", "Granule campaigns", "Orbit input", "Terrain-corrected")


def tables_of(body):
    """The Markdown tables of a section's body, each as one string, in order."""
    tables, current = [], []
    for line in body.splitlines():
        if line.startswith("|"):
            current.append(line)
        elif current:
            tables.append("\n".join(current))
            current = []
    if current:
        tables.append("\n".join(current))
    return tables


def summary(performance):
    """The measurement line and the tables of the summary sections, each table apart."""
    lines = performance.splitlines()
    measured = next(line for line in lines if line.startswith("Measured "))
    sections = re.split(r"^## ", performance, flags=re.M)
    wanted = [s for s in sections if s.startswith(SECTIONS)]
    tables = []
    for section in wanted:
        title, _, body = section.partition("\n")
        tables.append("**" + title.strip() + "**\n\n" + "\n\n".join(tables_of(body)))
    return measured + "\n\n" + "\n\n".join(tables)


def main(readme_path, performance_path):
    with open(performance_path) as f:
        performance = f.read()
    with open(readme_path) as f:
        readme = f.read()
    if BEGIN not in readme or END not in readme:
        sys.exit(f"{readme_path}: no performance markers")
    head, rest = readme.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    with open(readme_path, "w") as f:
        f.write(head + BEGIN + "\n" + summary(performance) + "\n" + END + tail)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
