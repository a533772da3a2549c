#!/usr/bin/python3
# Renders the toolkit's documents (docs/toolkit/*.md) as pages of the web
# site, with their pictures: OUT/NAME.html and OUT/img/.  Links between the
# documents become links between the pages.  Debian's python3-markdown.
#   /usr/bin/python3 scripts/render-docs.py OUT
import html
import pathlib
import re
import shutil
import sys

import markdown

PAGE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title}</title>
<link rel="icon" href="data:,">
<style>
body {{ max-width: 52em; margin: 0 auto; padding: 1em; font-family: system-ui, sans-serif; line-height: 1.45; color: #202020; }}
pre {{ background: #f2f2f2; padding: 0.6em; overflow: auto; }}
code {{ font-family: "DejaVu Sans Mono", monospace; font-size: 0.92em; }}
img {{ image-rendering: pixelated; width: 640px; max-width: 100%; }}
table {{ border-collapse: collapse; }}
td, th {{ border: 1px solid #c0c0c0; padding: 0.2em 0.5em; vertical-align: top; }}
nav {{ margin-bottom: 1em; }}
</style>
</head>
<body>
<nav><a href="../examples/index.html">the examples</a> · <a href="TUTORIAL.html">tutorial</a> · <a href="REFERENCE.html">reference</a> · <a href="CHEATSHEET.html">cheat sheet</a> · <a href="../index.html">the demo</a></nav>
{body}
</body>
</html>
"""


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: render-docs.py OUT")
    source = pathlib.Path(__file__).resolve().parent.parent / "docs" / "toolkit"
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    names = [p.stem for p in sorted(source.glob("*.md"))]
    for name in names:
        text = (source / f"{name}.md").read_text(encoding="utf-8")
        body = markdown.markdown(text, extensions=["tables", "fenced_code"])
        body = re.sub(r'href="(%s)\.md"' % "|".join(names), r'href="\1.html"', body)
        title = re.search(r"^# (.*)$", text, re.M)
        page = PAGE.format(title=html.escape(title.group(1) if title else name), body=body)
        (out / f"{name}.html").write_text(page, encoding="utf-8")
    shutil.copytree(source / "img", out / "img", dirs_exist_ok=True)


if __name__ == "__main__":
    main()
