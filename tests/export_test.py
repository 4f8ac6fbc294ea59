#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The booklet export, `trig --export DIR`, of the whole course.

    export_test.py TRIG SOURCE_DIR

Exports the course and checks what a teacher gets: the files (a picture of
every page and chapter card, index.html, course.txt) and the pictures'
sizes; the pictures against the headless shots of the same screens; the
HTML well formed, in Hebrew from right to left, with a table of contents
that names every chapter of the course's own chapter index screens; every
page's text against the course sources in course/; the plain-text file;
and the refusals: a folder that cannot be made or written, a folder of
other files, and a write that fails half way, none of which may leave a
partial booklet behind.
"""
import collections
import html.parser
import os
import pathlib
import pty
import re
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zlib

TRIG = None
SOURCE = None

# The course: both sections' pages (43 ends Section I and begins Section II).
SECTION_PAGES = {1: range(1, 44), 2: range(43, 85)}


def run(args, **kw):
    return subprocess.run([TRIG] + args, capture_output=True, text=True, cwd=os.path.dirname(TRIG), **kw)


# ---- PNG --------------------------------------------------------------------

def png_size(path):
    data = pathlib.Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", data[16:24])


def png_pixels(path):
    """(width, height, rows of (r, g, b)) of an 8-bit-or-less, non-interlaced PNG."""
    data = pathlib.Path(path).read_bytes()
    pos = 8
    idat = b""
    palette = None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    assert interlace == 0 and depth <= 8, path
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    bpp = max(1, channels * depth // 8)
    stride = (width * channels * depth + 7) // 8
    raw = zlib.decompress(idat)
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        if depth == 8:
            samples = list(line)
        else:
            per = 8 // depth
            samples = [(line[i // per] >> (8 - depth * (i % per + 1))) & ((1 << depth) - 1)
                       for i in range(width * channels)]
        px = []
        for x in range(width):
            s = samples[x * channels:(x + 1) * channels]
            if colour == 3:
                px.append(palette[s[0]])
            elif colour in (0, 4):
                px.append((s[0] * 255 // ((1 << depth) - 1),) * 3)
            else:
                px.append(tuple(s[:3]))
        rows.append(px)
    return width, height, rows


# ---- HTML -------------------------------------------------------------------

VOID = {"meta", "img", "br", "link", "hr", "input"}


class Node:
    def __init__(self, tag, attrs, parent):
        self.tag, self.attrs, self.parent, self.children = tag, dict(attrs), parent, []

    def text(self):
        return "".join(c if isinstance(c, str) else c.text() for c in self.children)

    def find_all(self, tag=None, cls=None):
        for c in self.children:
            if isinstance(c, Node):
                if (tag is None or c.tag == tag) and (cls is None or cls in c.attrs.get("class", "").split()):
                    yield c
                yield from c.find_all(tag, cls)


class TreeBuilder(html.parser.HTMLParser):
    """A tree of the document; any end tag that does not close the element
    open at that point, and any element left open, is a fault."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Node("#root", [], None)
        self.open = self.root
        self.faults = []

    def handle_starttag(self, tag, attrs):
        node = Node(tag, attrs, self.open)
        self.open.children.append(node)
        if tag not in VOID:
            self.open = node

    def handle_startendtag(self, tag, attrs):
        self.open.children.append(Node(tag, attrs, self.open))

    def handle_endtag(self, tag):
        if tag in VOID:
            self.faults.append(f"end tag of the void element {tag}")
        elif self.open.tag != tag:
            self.faults.append(f"</{tag}> closes <{self.open.tag}> at {self.getpos()}")
        else:
            self.open = self.open.parent

    def handle_data(self, data):
        self.open.children.append(data)


def parse_html(text):
    builder = TreeBuilder()
    builder.feed(text)
    builder.close()
    if builder.open is not builder.root:
        builder.faults.append(f"<{builder.open.tag}> is never closed")
    return builder.root, builder.faults


# ---- The course sources -----------------------------------------------------

LINE = re.compile(r"^(\d+)(?:\s+at\s+(\d+))?(\s+ltr)?\s*\| ?(.*)$")


def tidy(s):
    return " ".join(s.split())


READ_FORM = re.compile(r"^read (\d+)(?:-(\d+))? \| (.*)$")


def source_lines(path):
    """(row, ltr, text as written, text as read) of each line of course text
    of a page file; a reading form (`read FIRST-LAST | TEXT`) stands in for
    the lines of the rows it covers, as one line read as it is written."""
    out = []
    forms = []
    for raw in pathlib.Path(path).read_text(encoding="utf-8-sig").splitlines():
        if not raw.strip() or raw.lstrip().startswith("#"):
            continue
        f = READ_FORM.match(raw.strip())
        if f:
            first = int(f.group(1))
            forms.append((first, int(f.group(2) or first), f.group(3)))
            continue
        if not raw.lstrip()[0].isdigit():
            continue  # a step of the page's drawing, or of its drill
        m = LINE.match(raw.rstrip())
        assert m, f"{path}: cannot read {raw!r}"
        text = "".join(c for c in m.group(4) if c not in "{}")
        out.append((int(m.group(1)), bool(m.group(3)), m.group(4), tidy(text)))
    out = [l for l in out if not any(a <= l[0] <= b for a, b, _ in forms)]
    out += [(a, False, text, tidy(text.replace("{", "").replace("}", ""))) for a, _, text in forms]
    return out


def characters(s):
    return collections.Counter(s.replace(" ", ""))


def in_order(shown, line):
    """Every word of `shown` is in `line`, in the same order; a figure's
    label written close to a line on the screen may come between them."""
    rest = iter(line.split())
    return all(any(w == r for r in rest) for w in shown.split())


def has_hebrew(s):
    return any("\u05d0" <= c <= "\u05ea" for c in s)


def chapter_index(section):
    """The chapter index screen of a section, as the headless mode reads it:
    (number, name, first page) of each chapter and sub-chapter."""
    with tempfile.TemporaryDirectory() as shots:
        r = run(["--headless", "--keys", f"x{section}2", "--shots", shots, "--text", "logical"])
        assert r.returncode == 3, r.stderr
        last = sorted(p for p in os.listdir(shots) if p.endswith(".txt"))[-1]
        lines = pathlib.Path(shots, last).read_text(encoding="utf-8").splitlines()
    entries = []
    for line in lines:
        # "6 הרחבת מושג הפונקציה 43": the dots between are read as blanks.
        m = re.match(r"^(\d+) (\D.*?) (\d+)$", line.strip())
        if m:
            entries.append((int(m.group(1)), m.group(2).strip(), int(m.group(3))))
    return entries


def headless_texts(keys):
    """The text shots, in reading order, of a headless run of `keys`: one
    list of lines a shot."""
    with tempfile.TemporaryDirectory() as shots:
        r = run(["--headless", "--keys", keys, "--shots", shots, "--text", "logical"])
        assert r.returncode == 3, r.stderr
        return [pathlib.Path(shots, n).read_text(encoding="utf-8").splitlines()
                for n in sorted(p for p in os.listdir(shots) if p.endswith(".txt"))]


# ---- The tests --------------------------------------------------------------

class Booklet(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="trig-export-test-")
        cls.dir3 = os.path.join(cls.tmp, "booklet")
        cls.dir1 = os.path.join(cls.tmp, "small", "booklet")
        cls.run3 = run(["--export", cls.dir3])
        cls.run1 = run(["--export", cls.dir1, "--scale", "1"])
        assert cls.run3.returncode == 0, cls.run3.stderr
        assert cls.run1.returncode == 0, cls.run1.stderr
        cls.html = pathlib.Path(cls.dir3, "index.html").read_text(encoding="utf-8")
        cls.root, cls.faults = parse_html(cls.html)
        cls.articles = {a.attrs["id"]: a for a in cls.root.find_all("article")}
        cls.index = {s: chapter_index(s) for s in (1, 2)}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def expected_files(self):
        files = {"index.html", "course.txt", "answers.txt"}
        for section, pages in SECTION_PAGES.items():
            for suffix in ("", "-print"):
                files |= {f"section{section}-page{p:02d}{suffix}.png" for p in pages}
                files |= {f"section{section}-chapter{n}{suffix}.png" for n, _, _ in self.index[section] if n < 10}
        return files

    def test_every_page_and_card_and_nothing_else(self):
        self.assertEqual(len(self.index[1]) + len(self.index[2]), 20, "the chapter index screens")
        for d in (self.dir3, self.dir1):
            self.assertEqual(set(os.listdir(d)), self.expected_files(), d)
            # Nothing left beside the booklet.
            self.assertEqual([n for n in os.listdir(os.path.dirname(d)) if n.startswith(".")], [])
        pictures = (len(self.expected_files()) - 3) // 2
        self.assertIn(f": {pictures} pages (", self.run3.stderr)
        self.assertIn("8 chapter cards", self.run3.stderr)
        self.assertNotIn("\r", self.run3.stderr, "no progress line when stderr is no terminal")

    def test_pictures_are_4_to_3_at_the_scale(self):
        for d, size in ((self.dir3, (960, 720)), (self.dir1, (320, 240))):
            for name in os.listdir(d):
                if name.endswith(".png"):
                    self.assertEqual(png_size(os.path.join(d, name)), size, name)

    def test_pictures_are_the_headless_shots_of_a_student_studying_the_course(self):
        # The keys of a student who studies both sections from their first
        # pages: ENTER on every page, and on a drill page an empty answer,
        # ENTER to leave the questions and ENTER to go on; 9 leaves a
        # section's menu, ESC the main menu.
        keys = "x"
        for section, pages in SECTION_PAGES.items():
            keys += f"{section}1"
            for p in pages:
                lines = [s.text() for s in self.articles[f"s{section}-p{p:02d}"].find_all("span", "line")]
                keys += "<enter>" * (3 if "תשובה:" in lines else 1)
            keys += "9"
        keys += "<esc>"
        order = [a.attrs["id"] for a in self.root.find_all("article")]
        pictures = {a.attrs["id"]: next(a.find_all("img")).attrs["src"] for a in self.root.find_all("article")}
        with tempfile.TemporaryDirectory() as shots:
            r = run(["--headless", "--keys", keys, "--shots", shots, "--scale", "1"])
            self.assertEqual(r.returncode, 0, r.stderr)
            names = sorted(p for p in os.listdir(shots) if p.endswith(".png"))
            shot_bytes = [pathlib.Path(shots, n).read_bytes() for n in names]
        at = 0
        for ident in order:
            want = pathlib.Path(self.dir1, pictures[ident]).read_bytes()
            found = next((k for k in range(at, len(shot_bytes)) if shot_bytes[k] == want), None)
            self.assertIsNotNone(found, f"{pictures[ident]} is no headless shot after shot {at}")
            at = found
        # Each picture is the native shot with every source row 1.2 rows tall.
        with tempfile.TemporaryDirectory() as shots:
            run(["--headless", "--keys", "x11", "--shots", shots])
            native = sorted(p for p in os.listdir(shots) if p.endswith(".png"))[-1]
            w, h, src = png_pixels(os.path.join(shots, native))
            self.assertEqual((w, h), (320, 200))
            for d in (self.dir1, self.dir3):
                pw, ph, pic = png_pixels(os.path.join(d, "section1-page01.png"))
                wrong = sum(pic[y][x] != src[y * h // ph][x * w // pw] for y in range(ph) for x in range(pw))
                self.assertEqual(wrong, 0, d)
        # And the shots themselves at a scale.
        with tempfile.TemporaryDirectory() as shots:
            run(["--headless", "--keys", "x", "--shots", shots, "--scale", "2"])
            names = sorted(p for p in os.listdir(shots) if p.endswith(".png"))
            self.assertEqual(png_size(os.path.join(shots, names[0])), (640, 480))  # the title, graphics
            self.assertEqual(png_size(os.path.join(shots, names[-1])), (1280, 960))  # the main menu, text

    def test_html_is_well_formed_hebrew_from_right_to_left(self):
        self.assertEqual(self.faults, [])
        ET.fromstring(self.html.split("\n", 1)[1])  # well formed as XML too, after the doctype
        if shutil.which("xmllint"):
            r = subprocess.run(["xmllint", "--noout", os.path.join(self.dir3, "index.html")],
                               capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stderr)
        html_el = next(self.root.find_all("html"))
        self.assertEqual(html_el.attrs.get("lang"), "he")
        self.assertEqual(html_el.attrs.get("dir"), "rtl")
        self.assertTrue(any(m.attrs.get("charset") == "utf-8" for m in self.root.find_all("meta")))
        self.assertIn("@media print", self.html)
        self.assertRegex(self.html, r"\.sheet \{ break-before: page; break-inside: avoid;")

    def test_pages_in_course_order_with_heading_picture_and_text(self):
        order = [a.attrs["id"] for a in self.root.find_all("article")]
        expected = []
        for section, pages in SECTION_PAGES.items():
            first_pages = {p: n for n, _, p in self.index[section] if n < 10}
            for p in pages:
                if p in first_pages:
                    expected.append(f"s{section}-c{first_pages[p]}")
                expected.append(f"s{section}-p{p:02d}")
        self.assertEqual(order, expected)
        for ident, article in self.articles.items():
            heading = next(article.find_all("h3")).text()
            img = next(article.find_all("img"))
            path = os.path.join(self.dir3, img.attrs["src"])
            self.assertTrue(os.path.isfile(path), img.attrs["src"])
            self.assertEqual((int(img.attrs["width"]), int(img.attrs["height"])), png_size(path))
            self.assertGreater(len(img.attrs.get("alt", "")), 10, ident)
            lines = [s.text() for s in article.find_all("span", "line")]
            self.assertTrue(lines, f"{ident} has no text")
            if "-p" in ident:
                page = int(ident.split("-p")[1])
                self.assertIn(f"דף {page}", heading)
                # The picture is the page's own; the navigation prompt is left out.
                self.assertIn(f"page{page:02d}", img.attrs["src"])
                self.assertFalse(any("ENTER" in line for line in lines), ident)
            else:
                self.assertIn("כרטיס", heading)
        # A drill page shows its first question and its answer field, read
        # as the course's word for it.
        drill = [s.text() for s in self.articles["s1-p23"].find_all("span", "line")]
        self.assertIn("תשובה:", drill)
        self.assertGreater(len(drill), 2)

    def test_table_of_contents_names_every_chapter_of_the_index(self):
        toc = next(self.root.find_all("nav"))
        links = [(a.attrs["href"], a.text()) for a in toc.find_all("a")]
        ids = {n.attrs["id"] for n in self.root.find_all() if "id" in n.attrs}
        for href, _ in links:
            self.assertTrue(href.startswith("#") and href[1:] in ids, href)
        for section in (1, 2):
            for number, name, page in self.index[section]:
                found = [href for href, text in links if text == name or text.endswith(": " + name)]
                self.assertTrue(found, f"section {section}: chapter {number} {name}")
                target = found[0][1:]
                # A chapter leads to its card, a sub-chapter to its first page.
                want = f"s{section}-c{number}" if number < 10 else f"s{section}-p{page:02d}"
                self.assertEqual(target, want, name)
                self.assertIn(name, next(self.articles[f"s{section}-p{page:02d}"].find_all("h3")).text())
        # Every page is reached from the table.
        targets = {href[1:] for href, _ in links}
        for section, pages in SECTION_PAGES.items():
            for p in pages:
                self.assertIn(f"s{section}-p{p:02d}", targets)

    def test_every_page_text_holds_its_course_lines_in_reading_order(self):
        compared = 0
        wrong = []
        for path in sorted(pathlib.Path(SOURCE, "course", "original").glob("section*/page*.txt")):
            section = int(path.parent.name[-1])
            page = int(path.stem[4:])
            lines = [tidy(s.text()) for s in self.articles[f"s{section}-p{page:02d}"].find_all("span", "line")]
            at = 0
            for row, ltr, raw, shown in sorted(source_lines(path), key=lambda l: l[0]):
                # Fraction bars are drawing characters, which the reading
                # leaves out with the frames.
                if all("\u2500" <= c <= "\u257f" or c == " " for c in shown):
                    continue
                # Each line reads as it is written, word by word. A line
                # written left to right around Hebrew, or laid out in pieces,
                # reads in another order than it is written: all its
                # characters must be there, on one line.
                exact = not (ltr and has_hebrew(shown)) and not re.search(r"\S {3,}\S", raw)
                match = None
                for k in range(at, len(lines)):
                    if in_order(shown, lines[k]) if exact else characters(shown) <= characters(lines[k]):
                        match = k
                        break
                compared += 1
                if match is None:
                    wrong.append(f"{path.parent.name}/{path.name} row {row}:"
                                 f"\n  source:  {shown}\n  booklet: {lines[at:at + 2]}")
                at = match if match is not None else at
        self.assertGreater(compared, 550)  # the lines and reading forms of 83 pages
        self.assertEqual(wrong, [])

    def test_text_file_is_the_booklet_text_in_order(self):
        text = pathlib.Path(self.dir3, "course.txt").read_text(encoding="utf-8").splitlines()
        pos = 0
        for article in self.root.find_all("article"):
            heading = next(article.find_all("h3")).text()
            for want in [heading] + [s.text() for s in article.find_all("span", "line")]:
                while pos < len(text) and want not in text[pos]:
                    pos += 1
                self.assertLess(pos, len(text), f"course.txt lacks, in order: {want}")

    def test_print_pictures_are_ink_light_without_the_navigation_prompt(self):
        def darkness(rgb):
            r, g, b = rgb
            return 1 - (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255

        # The prompt's row (23) in a picture of 240 rows: output rows that
        # show source rows 176 to 183 of 200; the frame's sides stay.
        band = [y for y in range(240) if 176 <= y * 200 // 240 <= 183]
        cards = sorted(n for n in os.listdir(self.dir1) if "-chapter" in n and not n.endswith("-print.png"))
        samples = [(1, 1), (1, 23), (1, 25), (1, 31), (1, 43), (2, 57), (2, 67), (2, 84)]
        names = [f"section{s}-page{p:02d}.png" for s, p in samples] + cards[:2]
        for name in names:
            with self.subTest(picture=name):
                _, _, screen = png_pixels(os.path.join(self.dir1, name))
                w, h, paper = png_pixels(os.path.join(self.dir1, name[:-4] + "-print.png"))
                self.assertEqual((w, h), (320, 240))
                flat = [p for row in paper for p in row]
                mean = sum(darkness(p) for p in flat) / len(flat)
                self.assertLess(mean, 0.12, f"{name}: mean darkness {mean:.3f}")
                self.assertEqual(collections.Counter(flat).most_common(1)[0][0][0] >= 0xF0, True,
                                 f"{name}: the paper is not white or a light tint")
                # Where the screen is black the paper is white, but for
                # black letters written on a coloured fill.
                black = [(y, x) for y in range(h) for x in range(w) if screen[y][x] == (0, 0, 0)]
                white = sum(paper[y][x] == (255, 255, 255) for y, x in black)
                self.assertGreater(white, 0.8 * len(black), name)
                if "-page" in name:
                    ink = sum(darkness(paper[y][x]) > 0.1 for y in band for x in range(16, 304))
                    self.assertEqual(ink, 0, f"{name}: the navigation prompt is printed")

    def key(self):
        """{page: [(question, answer)]} of the answer key in index.html, and
        the section each key belongs to."""
        drills, sections = {}, {}
        for block in self.root.find_all("div", "key"):
            section = int(block.attrs["aria-labelledby"][1])
            page = None
            for node in block.find_all():
                if node.tag == "h4":
                    page = int(re.search(r"דף (\d+)", node.text()).group(1))
                    drills[page], sections[page] = [], section
                elif node.tag == "li":
                    drills[page].append((next(node.find_all("span", "q")).text(),
                                         next(node.find_all("span", "a")).text()))
        return drills, sections

    def test_answer_key_holds_every_bank_and_its_answers_are_judged_right(self):
        drills, sections = self.key()
        self.assertEqual(sections, {23: 1, 31: 1, 57: 2, 67: 2, 76: 2, 83: 2})
        for page, questions in drills.items():
            self.assertEqual(len(questions), 11, page)
            self.assertEqual(len({q for q, _ in questions}), 11, f"page {page}: questions repeat")
        # The key closes its section, after the section's last page.
        main = next(self.root.find_all("main"))
        blocks = [n for n in main.find_all() if n.tag == "article" or "key" in n.attrs.get("class", "")]
        names = [b.attrs.get("id") or b.attrs["aria-labelledby"] for b in blocks]
        at = names.index("s1-key")
        self.assertEqual(names[at - 1], "s1-p43")
        self.assertTrue(names[at + 1].startswith("s2-"), names[at + 1])
        self.assertEqual(names[-2:], ["s2-p84", "s2-key"])
        # answers.txt says the same.
        text = pathlib.Path(self.dir3, "answers.txt").read_text(encoding="utf-8")
        for page, questions in drills.items():
            for q, a in questions:
                self.assertIn(f"{q} — התשובה: {a}\n", text)
        # A student shown a question who types the key's answer is told it
        # is right: the first three questions of every drill page.
        verdict = re.compile(r"(^|\s)נכון($|\s)", re.M)
        for page, questions in drills.items():
            answers = {q.split(" · ")[0]: a for q, a in questions}
            keys = f"x{sections[page]}3{page}<enter>"
            for n in range(3):
                with self.subTest(page=page, question=n + 1):
                    texts = headless_texts(keys)
                    shown = [line for line in texts[-1] if line in answers]
                    self.assertEqual(len(shown), 1, f"page {page}: no question of the key is shown:\n"
                                     + "\n".join(texts[-1]))
                    keys += answers[shown[0]] + "<enter>"
                    after = "\n".join("\n".join(t) for t in headless_texts(keys)[len(texts):])
                    self.assertRegex(after, verdict, f"page {page}: {shown[0]} = {answers[shown[0]]}")
                    self.assertNotIn("טעות", after)
                    keys += "1"

    def test_two_pages_a_sheet_and_a_range_of_pages(self):
        d = os.path.join(self.tmp, "range", "booklet")
        r = run(["--export", d, "--scale", "1", "--pages", "24-31", "--per-sheet", "2"])
        self.assertEqual(r.returncode, 0, r.stderr)
        names = {f"section1-page{p:02d}" for p in range(24, 32)} | {"section1-chapter2"}
        self.assertEqual(set(os.listdir(d)), {"index.html", "course.txt", "answers.txt"}
                         | {n + ".png" for n in names} | {n + "-print.png" for n in names})
        page = pathlib.Path(d, "index.html").read_text(encoding="utf-8")
        root, faults = parse_html(page)
        self.assertEqual(faults, [])
        ids = {n.attrs["id"] for n in root.find_all() if "id" in n.attrs}
        links = [a.attrs["href"] for a in next(root.find_all("nav")).find_all("a")]
        self.assertTrue(links)
        for href in links:
            self.assertIn(href[1:], ids)
        # Only page 31's drill is in range, and its key is whole.
        self.assertEqual([h.text() for h in root.find_all("h4")], ["דף 31 · פרק 2: פתרון משולשים ישרי זוית"])
        self.assertEqual(len(list(next(root.find_all("div", "key")).find_all("li"))), 11)
        self.assertIn("break-before: auto", page.split("@media print")[-1])
        # A range given any other way is refused, and nothing is made.
        bad = os.path.join(self.tmp, "bad")
        for args, says in ((["--pages", "0-3"], "run from 1 to 84"), (["--pages", "31-24"], "no later"),
                           (["--pages", "x"], "such as 24-31"), (["--pages", "85"], "run from 1 to 84"),
                           (["--per-sheet", "3"], "--per-sheet")):
            with self.subTest(args=args):
                r = run(["--export", bad] + args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(says, r.stderr)
                self.assertFalse(os.path.exists(bad))
        r = run(["--pages", "24-31"])
        self.assertEqual(r.returncode, 2)
        self.assertIn("--pages requires --export", r.stderr)

    def test_progress_line_on_a_terminal(self):
        master, slave = pty.openpty()
        d = os.path.join(self.tmp, "tty", "booklet")
        p = subprocess.Popen([TRIG, "--export", d, "--scale", "1"], stderr=slave, stdout=subprocess.DEVNULL,
                             cwd=os.path.dirname(TRIG))
        os.close(slave)
        out = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            out += chunk
        os.close(master)
        self.assertEqual(p.wait(), 0)
        text = out.decode("utf-8", "replace")
        self.assertIn("\r", text)
        self.assertIn("93 of 93", text)
        self.assertIn("93 pages", text)


class Refusals(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="trig-export-refusal-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def assertRefused(self, r, target, says):
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn(f"cannot export the booklet to {target}: ", r.stderr)
        self.assertIn(says, r.stderr)

    def leftovers(self, folder):
        return [n for n in os.listdir(folder) if ".partial-" in n or n.endswith(".old")]

    def test_a_folder_that_cannot_be_made_or_used(self):
        a_file = os.path.join(self.tmp, "a-file")
        pathlib.Path(a_file).write_text("mine")
        other = os.path.join(self.tmp, "other")
        os.mkdir(other)
        pathlib.Path(other, "notes.txt").write_text("mine too")
        # A booklet's file names, but no booklet: a teacher's own texts.
        own_text = os.path.join(self.tmp, "own-text")
        os.mkdir(own_text)
        pathlib.Path(own_text, "course.txt").write_text("my course")
        own_page = os.path.join(self.tmp, "own-page")
        os.mkdir(own_page)
        pathlib.Path(own_page, "index.html").write_text("<html><body>my page</body></html>")
        cases = [
            (os.path.join(a_file, "booklet"), "cannot make the folder"),  # under a file
            (a_file, "not a folder"),
            (other, "the folder holds notes.txt, which no booklet has"),
            (own_text, "the folder holds course.txt but no booklet's index.html"),
            (own_page, "its index.html is not a booklet's"),
            ("/proc/trig-booklet", "cannot make a folder in /proc"),
        ]
        for target, says in cases:
            with self.subTest(target=target):
                self.assertRefused(run(["--export", target, "--scale", "1"]), target, says)
                self.assertEqual(self.leftovers(self.tmp), [])
        self.assertEqual(pathlib.Path(a_file).read_text(), "mine")
        self.assertEqual(os.listdir(other), ["notes.txt"])
        self.assertEqual(pathlib.Path(own_text, "course.txt").read_text(), "my course")
        self.assertEqual(os.listdir(own_page), ["index.html"])

    @unittest.skipIf(os.geteuid() == 0, "permissions do not stop root")
    def test_a_folder_without_write_permission(self):
        locked = os.path.join(self.tmp, "locked")
        os.mkdir(locked, 0o555)
        try:
            self.assertRefused(run(["--export", os.path.join(locked, "booklet")]), locked, "cannot write")
            self.assertEqual(os.listdir(locked), [])
        finally:
            os.chmod(locked, 0o755)

    def test_a_write_that_fails_half_way_leaves_no_booklet(self):
        target = os.path.join(self.tmp, "booklet")
        good = run(["--export", target, "--scale", "1"])
        self.assertEqual(good.returncode, 0, good.stderr)
        largest_picture = max(os.path.getsize(os.path.join(target, n)) for n in os.listdir(target)
                              if n.endswith(".png"))
        self.assertGreater(os.path.getsize(os.path.join(target, "index.html")), largest_picture)
        earlier = pathlib.Path(target, "index.html").read_bytes()
        earlier_files = sorted(os.listdir(target))
        # Files may grow only so large: the first picture fails, or every
        # picture is written and index.html fails.
        for limit, where in ((64, ".png"), (largest_picture + 1, "index.html")):
            for earlier_booklet in (False, True):
                with self.subTest(limit=limit, earlier_booklet=earlier_booklet):
                    if not earlier_booklet:
                        shutil.rmtree(target)

                    def limited(limit=limit):
                        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

                    r = run(["--export", target, "--scale", "1"], preexec_fn=limited)
                    self.assertRefused(r, target, "cannot write")
                    self.assertIn(where, r.stderr)
                    self.assertEqual(self.leftovers(self.tmp), [])
                    if earlier_booklet:
                        self.assertEqual(pathlib.Path(target, "index.html").read_bytes(), earlier)
                        self.assertEqual(sorted(os.listdir(target)), earlier_files)
                    else:
                        self.assertFalse(os.path.exists(target))
                    good = run(["--export", target, "--scale", "1"])
                    self.assertEqual(good.returncode, 0, good.stderr)

    def test_an_earlier_booklet_or_an_empty_folder_is_replaced(self):
        target = os.path.join(self.tmp, "booklet")
        os.mkdir(target)
        self.assertEqual(run(["--export", target, "--scale", "1"]).returncode, 0)
        self.assertEqual(png_size(os.path.join(target, "section1-page01.png")), (320, 240))
        r = run(["--export", target + "/", "--scale", "2"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(png_size(os.path.join(target, "section1-page01.png")), (640, 480))
        self.assertEqual(os.listdir(self.tmp), ["booklet"])



def peak_memory_kb(args):
    """The peak resident memory of `trig ARGS`, in a process of its own."""
    probe = ("import resource, subprocess, sys\n"
             "subprocess.run(sys.argv[1:], cwd=%r, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)\n"
             "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)" % os.path.dirname(TRIG))
    out = subprocess.run([sys.executable, "-c", probe, TRIG] + args, capture_output=True, text=True, check=True)
    return int(out.stdout)


class Memory(unittest.TestCase):
    def test_headless_shots_at_scale_16_stay_within_what_the_export_takes(self):
        # A text screen at scale 16 is 10240 x 7680: 315 MB as RGB, more
        # than the export ever held. Shots of the title, the main menu (a
        # text screen) and a page.
        with tempfile.TemporaryDirectory() as tmp:
            shots = peak_memory_kb(["--headless", "--keys", "x11", "--shots", os.path.join(tmp, "s"),
                                    "--scale", "16"])
            booklet = peak_memory_kb(["--export", os.path.join(tmp, "b"), "--scale", "16"])
            self.assertTrue(any(n.endswith(".png") for n in os.listdir(os.path.join(tmp, "s"))))
        print(f"peak at --scale 16: shots {shots / 1024:.1f} MB, booklet {booklet / 1024:.1f} MB", file=sys.stderr)
        self.assertLess(shots, 64 * 1024)
        self.assertLessEqual(shots, booklet * 1.25)


class StartedExport:
    """An export with its progress line on a terminal, held at its first
    page: SIGSTOP as soon as the line says a page is written, so that a
    test can act while it runs (a scale of 4 leaves seconds of pages)."""

    def __init__(self, target, scale="4"):
        self.master, slave = pty.openpty()
        self.p = subprocess.Popen([TRIG, "--export", target, "--scale", scale], stderr=slave,
                                  stdout=subprocess.DEVNULL, cwd=os.path.dirname(TRIG))
        os.close(slave)
        self.out = b""
        while b" of 93 screens" not in self.out:
            chunk = os.read(self.master, 4096)
            assert chunk, self.out
            self.out += chunk
        self.p.send_signal(signal.SIGSTOP)

    def finish(self, sig=signal.SIGCONT):
        if sig != signal.SIGCONT:
            self.p.send_signal(sig)
        self.p.send_signal(signal.SIGCONT)
        while True:
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                break
            if not chunk:
                break
            self.out += chunk
        os.close(self.master)
        return self.p.wait(), self.out.decode("utf-8", "replace")


class NothingOfTheUsersIsDeleted(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="trig-export-keeps-")
        self.target = os.path.join(self.tmp, "booklet")
        r = run(["--export", self.target, "--scale", "1"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.booklet = sorted(os.listdir(self.target))

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_what_a_teacher_added_to_an_earlier_booklet_is_refused_by_name_and_kept(self):
        cases = [
            ("notes.txt", lambda p: pathlib.Path(p).write_text("for Tuesday")),
            ("my-pictures", lambda p: (os.mkdir(p), pathlib.Path(p, "a.png").write_text("mine"))),
            # A booklet's name, but not a file: a link, a folder.
            ("section1-page99.png", lambda p: os.symlink("/etc/hostname", p)),
            ("course.txt.bak", lambda p: pathlib.Path(p).write_text("old")),
        ]
        for name, make in cases:
            with self.subTest(name=name):
                path = os.path.join(self.target, name)
                make(path)
                r = run(["--export", self.target, "--scale", "1"])
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(f"the folder holds {name}, which no booklet has", r.stderr)
                self.assertIn(name, os.listdir(self.target))
                self.assertEqual(sorted(n for n in os.listdir(self.target) if n != name), self.booklet)
                self.assertEqual(os.listdir(self.tmp), ["booklet"])
                if os.path.isdir(path) and not os.path.islink(path):
                    shutil.rmtree(path)
                else:
                    os.unlink(path)

    def test_a_file_saved_into_the_folder_while_the_export_runs_is_kept(self):
        export = StartedExport(self.target)
        pathlib.Path(self.target, "saved-meanwhile.txt").write_text("keep me")
        status, err = export.finish()
        self.assertEqual(status, 2, err)
        self.assertIn("the folder holds saved-meanwhile.txt", err)
        self.assertEqual(pathlib.Path(self.target, "saved-meanwhile.txt").read_text(), "keep me")
        self.assertEqual(os.listdir(self.tmp), ["booklet"], "the partial folder goes")

    def test_a_stopped_export_leaves_nothing_and_ends_by_its_signal(self):
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            for where in (self.target, os.path.join(self.tmp, "new")):
                with self.subTest(signal=sig.name, where=where):
                    status, err = StartedExport(where).finish(sig)
                    self.assertEqual(status, -sig, err)
                    self.assertEqual(sorted(os.listdir(self.tmp)), ["booklet"])
                    self.assertEqual(sorted(os.listdir(self.target)), self.booklet)

    def test_a_killed_exports_partial_folder_goes_with_the_next_export_and_nothing_else(self):
        status, _ = StartedExport(self.target).finish(signal.SIGKILL)
        self.assertEqual(status, -signal.SIGKILL)
        partial = [n for n in os.listdir(self.tmp) if n.startswith(".booklet.partial-")]
        self.assertEqual(len(partial), 1, os.listdir(self.tmp))
        # Look-alikes that are not ours: no marker, or another folder's name.
        os.mkdir(os.path.join(self.tmp, ".booklet.partial-mine00"))
        pathlib.Path(self.tmp, ".booklet.partial-mine00", "section1-page01.png").write_text("mine")
        os.mkdir(os.path.join(self.tmp, ".other.partial-abcdef"))
        pathlib.Path(self.tmp, ".other.partial-abcdef", ".trig-export-partial").write_text("")
        r = run(["--export", self.target, "--scale", "1"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(self.tmp)), [".booklet.partial-mine00", ".other.partial-abcdef", "booklet"])
        self.assertEqual(pathlib.Path(self.tmp, ".booklet.partial-mine00", "section1-page01.png").read_text(), "mine")

    def test_paths_in_messages_are_escaped(self):
        odd = os.path.join(self.tmp, "\x1b[2Jbooklet\u202e")
        os.mkdir(odd)
        pathlib.Path(odd, "notes\x1b[31m.txt").write_text("mine")
        r = run(["--export", odd, "--scale", "1"])
        self.assertEqual(r.returncode, 2)
        self.assertNotIn("\x1b", r.stderr)
        self.assertNotIn("\u202e", r.stderr)
        self.assertIn("\\x1B[2Jbooklet\\u202E: the folder holds notes\\x1B[31m.txt", r.stderr)
        os.unlink(os.path.join(odd, "notes\x1b[31m.txt"))
        r = run(["--export", odd, "--scale", "1"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("wrote the booklet to " + self.tmp + "/\\x1B[2Jbooklet\\u202E:", r.stderr)


if __name__ == "__main__":
    TRIG = os.path.abspath(sys.argv[1])
    SOURCE = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
