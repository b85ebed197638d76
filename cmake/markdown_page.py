#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Turns a Markdown document into a stand-alone HTML page that any browser opens from disk.

markdown_page.py CMARK_GFM IN.md OUT.html

cmark-gfm (with its table extension) writes the body. Headings get the ids that the
document's own table of contents links to, made as the usual Markdown hosts make them
(lower case, punctuation dropped, spaces to hyphens), so the same links work in the
repository and in the page. The page's title is the first heading; it needs nothing
from the network and runs no script.
"""
import html
import re
import subprocess
import sys

# Chinese characters and the full-width punctuation around them.
CJK = "[\u3000-\u303f\u3400-\u9fff\uff00-\uffef]"

STYLE = """
body { font-family: "WenQuanYi Micro Hei", "Noto Sans CJK SC", sans-serif; line-height: 1.6;
       max-width: 52em; margin: 1em auto; padding: 0 1em; color: #222; }
h1, h2, h3 { line-height: 1.3; }
h2 { border-bottom: 1px solid #ddd; padding-bottom: 0.2em; margin-top: 1.8em; }
table { border-collapse: collapse; margin: 0.8em 0; }
th, td { border: 1px solid #ccc; padding: 0.3em 0.6em; vertical-align: top; text-align: left; }
th { background: #f3f3f3; }
code, pre { font-family: monospace; background: #f5f5f5; }
pre { padding: 0.6em; overflow-x: auto; }
"""


def slug(text):
    text = re.sub(r"<[^>]+>", "", text)
    text = html.unescape(text).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def main():
    if len(sys.argv) != 4:
        sys.stderr.write("usage: markdown_page.py CMARK_GFM IN.md OUT.html\n")
        sys.exit(1)
    cmark, source, out = sys.argv[1:]
    body = subprocess.run([cmark, "--extension", "table", "--to", "html", source],
                          check=True, capture_output=True).stdout.decode("utf-8")
    title = "Sorvane"
    first = re.search(r"<h1>(.*?)</h1>", body)
    if first:
        title = html.unescape(re.sub(r"<[^>]+>", "", first.group(1)))

    def add_id(match):
        return '<h%s id="%s">%s</h%s>' % (match.group(1), html.escape(slug(match.group(2))),
                                          match.group(2), match.group(1))

    body = re.sub(r"<h([1-6])>(.*?)</h\1>", add_id, body)
    # A line break inside a Chinese sentence is no word gap: a browser would show it as a
    # space, so the lines of the source are joined where Chinese meets Chinese.
    body = re.sub("(%s)\n(?=(?:<[^>]+>)*(?:%s))" % (CJK, CJK), r"\1", body)
    page = ('<!DOCTYPE html>\n<html lang="zh-CN">\n<head>\n<meta charset="utf-8">\n'
            '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
            "<title>%s</title>\n<style>%s</style>\n</head>\n<body>\n%s</body>\n</html>\n"
            % (html.escape(title), STYLE, body))
    with open(out, "w", encoding="utf-8") as target:
        target.write(page)


main()
