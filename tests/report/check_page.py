#!/usr/bin/env python3
"""Checks a page that Caloria wrote (the statistics report, the sweep's page).

  check_page.py PAGE [--svgs N] [--picture]
  check_page.py --batch CALORIA_BATCH

The second form runs a short batch run with --report, with drawing and
without, and checks both pages (six charts; the picture only when it draws).

The page must parse as HTML with every element closed in order, run nothing
and fetch nothing; each inline SVG must be well-formed XML and render with
rsvg-convert to a picture that is not blank; with --svgs exactly N of them;
with --picture the page must hold one embedded PNG, not blank either.
Exit status 0 when all holds, 1 with the reasons otherwise.
"""
import base64
import html.parser
import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.dom.minidom
import zlib

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}


class Structure(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []
        self.problems = []
        self.images = []

    def handle_starttag(self, tag, attrs):
        self.check(tag, attrs)
        if tag not in VOID:
            self.stack.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.check(tag, attrs)

    def handle_endtag(self, tag):
        if not self.stack or self.stack[-1] != tag:
            self.problems.append(f"</{tag}> closes <{self.stack[-1] if self.stack else 'nothing'}> at {self.getpos()}")
            return
        self.stack.pop()

    def check(self, tag, attrs):
        if tag in ("script", "iframe", "object", "embed", "link"):
            self.problems.append(f"<{tag}> at {self.getpos()}")
        for name, value in attrs:
            value = value or ""
            if name.startswith("on"):
                self.problems.append(f"event handler {name} at {self.getpos()}")
            if name in ("src", "href", "xlink:href") and not value.startswith(("data:", "#")):
                self.problems.append(f"{name}={value[:60]} fetches from outside at {self.getpos()}")
            if tag == "img" and name == "src":
                self.images.append(value)
        if "url(" in " ".join(v or "" for _, v in attrs) and "url(#" not in " ".join(v or "" for _, v in attrs):
            self.problems.append(f"url() to outside at {self.getpos()}")


def png_pixels(data):
    """(width, height, rows of RGBA tuples) of an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat, width, height, channels = 8, b"", 0, 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if zlib.crc32(kind + body) != struct.unpack(">I", data[at + 8 + length:at + 12 + length])[0]:
            raise ValueError(f"bad CRC in {kind}")
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), f"depth {depth} colour {colour}"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    return width, height, rows, channels


def blank_reason(data):
    """Why the picture counts as blank, or None."""
    width, height, rows, channels = png_pixels(data)
    if width == 0 or height == 0:
        return "no pixels"
    colours = {}
    for line in rows:
        for x in range(0, len(line), channels * 3):  # every third pixel is enough
            key = bytes(line[x:x + channels])
            colours[key] = colours.get(key, 0) + 1
    total = sum(colours.values())
    most = max(colours.values())
    if len(colours) < 3:
        return f"{len(colours)} colours"
    if most > 0.995 * total:
        return "one colour covers it"
    return None


def batch_pages(batch):
    """Short runs of the batch runner, each checked; the number that failed."""
    failed = 0
    with tempfile.TemporaryDirectory() as folder:
        for draw in (True, False):
            page = os.path.join(folder, "drawn" if draw else "undrawn", "report.html")
            command = [batch, "--population", "random", "--count", "400", "--seed", "5", "--steps", "120",
                       "--quiet", "--report", page] + ([] if draw else ["--no-draw"])
            run = subprocess.run(command, capture_output=True, text=True)
            if run.returncode != 0:
                print(f"{' '.join(command)}: exit {run.returncode}\n{run.stderr}")
                failed += 1
                continue
            failed += check_page(page, 7, draw, forbid_picture=not draw)
    return failed


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__)
        return 2
    if args[0] == "--batch":
        return 1 if batch_pages(args[1]) else 0
    want_svgs = int(args[args.index("--svgs") + 1]) if "--svgs" in args else None
    return check_page(args[0], want_svgs, "--picture" in args)


def check_page(page_path, want_svgs, want_picture, forbid_picture=False):
    with open(page_path, encoding="utf-8") as f:
        page = f.read()

    problems = []
    if not page.startswith("<!DOCTYPE html>"):
        problems.append("no <!DOCTYPE html>")
    parser = Structure()
    parser.feed(page)
    parser.close()
    problems += parser.problems
    if parser.stack:
        problems.append(f"left open: {parser.stack}")

    svgs = re.findall(r"<svg\b.*?</svg>", page, flags=re.S)
    if want_svgs is not None and len(svgs) != want_svgs:
        problems.append(f"{len(svgs)} SVG charts, {want_svgs} expected")
    with tempfile.TemporaryDirectory() as folder:
        for i, svg in enumerate(svgs):
            try:
                xml.dom.minidom.parseString(svg.encode("utf-8"))
            except Exception as error:  # noqa: BLE001 - any parse error is the finding
                problems.append(f"SVG {i} is not well-formed: {error}")
                continue
            source = os.path.join(folder, f"{i}.svg")
            target = os.path.join(folder, f"{i}.png")
            with open(source, "w", encoding="utf-8") as f:
                f.write(svg)
            run = subprocess.run(["rsvg-convert", "-o", target, source], capture_output=True, text=True)
            if run.returncode != 0:
                problems.append(f"SVG {i}: rsvg-convert failed: {run.stderr.strip()}")
                continue
            with open(target, "rb") as f:
                reason = blank_reason(f.read())
            if reason:
                problems.append(f"SVG {i} renders blank: {reason}")

    pictures = [src for src in parser.images if src.startswith("data:image/png;base64,")]
    if forbid_picture and pictures:
        problems.append(f"{len(pictures)} embedded pictures in a run that does not draw")
    if want_picture:
        if len(pictures) != 1:
            problems.append(f"{len(pictures)} embedded pictures, 1 expected")
        else:
            reason = blank_reason(base64.b64decode(pictures[0].split(",", 1)[1]))
            if reason:
                problems.append(f"the room's picture is blank: {reason}")

    for problem in problems:
        print(f"{page_path}: {problem}")
    if not problems:
        print(f"{page_path}: {len(svgs)} charts render, {len(pictures)} picture(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
