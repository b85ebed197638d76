#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the package's changelog.gz from CHANGELOG.md.

debian_changelog.py CHANGELOG.md OUT.gz PACKAGE VERSION "NAME <EMAIL>"

A native package's changelog.gz is read by dpkg-parsechangelog and lintian, so each
`## VERSION (YYYY-MM-DD)` section becomes an entry in Debian's changelog format; the
list items keep their lines. Two versions of one day tell their order by a time of day,
`## VERSION (YYYY-MM-DD HH:MM)`, in UTC. The newest section must be the version being packed, so a
release never ships without its notes. Compressed as Debian wants it: maximum
compression, no name or time in the gzip header, so the same input gives the same bytes.
"""
import datetime
import gzip
import re
import sys

HEADING = re.compile(r"^## (\S+) \((\d{4}-\d{2}-\d{2}(?: \d{2}:\d{2})?)\)\s*$")


def fail(message):
    sys.stderr.write("debian_changelog.py: %s\n" % message)
    sys.exit(1)


def read_sections(path):
    sections = []  # (version, date, [entry lines])
    with open(path, encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            line = line.rstrip("\n").rstrip()
            if line.startswith("## "):
                match = HEADING.match(line)
                if not match:
                    fail("%s:%d: a version heading is `## VERSION (YYYY-MM-DD[ HH:MM])`" % (path, number))
                sections.append((match.group(1), match.group(2), []))
            elif not sections or not line:
                continue  # the text above the first version, and the gaps between items
            elif line.startswith("- "):
                sections[-1][2].append("  * " + line[2:])
            elif line.startswith("  "):
                if not sections[-1][2]:
                    fail("%s:%d: a continued line before any item" % (path, number))
                sections[-1][2].append("  " + line)
            else:
                fail("%s:%d: only `- ` items and their indented lines go under a version" % (path, number))
    return sections


def main():
    if len(sys.argv) != 6:
        fail("usage: debian_changelog.py CHANGELOG.md OUT.gz PACKAGE VERSION 'NAME <EMAIL>'")
    source, out, package, version, maintainer = sys.argv[1:]
    sections = read_sections(source)
    if not sections:
        fail("%s holds no version" % source)
    if sections[0][0] != version:
        fail("%s starts with %s, not the version being built, %s" % (source, sections[0][0], version))
    text = []
    for number, (entry_version, date, lines) in enumerate(sections):
        if not lines:
            fail("%s: version %s lists nothing" % (source, entry_version))
        if number and date >= sections[number - 1][1]:
            fail("%s: version %s is not older than the one above it" % (source, entry_version))
        form = "%Y-%m-%d %H:%M" if " " in date else "%Y-%m-%d"
        day = datetime.datetime.strptime(date, form).replace(tzinfo=datetime.timezone.utc)
        text.append("%s (%s) unstable; urgency=medium\n\n" % (package, entry_version))
        text.append("".join(line + "\n" for line in lines))
        text.append("\n -- %s  %s\n" % (maintainer, day.strftime("%a, %d %b %Y %H:%M:%S +0000")))
        if number + 1 < len(sections):
            text.append("\n")
    data = "".join(text).encode("utf-8")
    with open(out, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as packed:
            packed.write(data)


main()
