#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every Hebrew word the course shows, checked with hspell.

The words come from the course text (course/**/*.txt, logical-order UTF-8,
the source of txt.dat) and from the Hebrew string literals of the program's
own code (titles, menus, drill questions, drawings' labels, messages).
Those are mostly in display order, and a few messages in logical order,
reordered when drawn; each literal is read the way in which more of its
words are known, display order when neither wins.

hspell does not know some terms of the subject (טנגנס, קוטנגנס...); those
are listed in tests/hspell_terms.txt, one word a line, and are accepted
with the prefixes Hebrew joins to a word (ו, ה, ב, כ, ל, מ, ש). The
program's fixed texts (titles, index lines, drill questions, drawings'
labels, the closing page) stay as it has always shown them; the old spellings they hold are
listed in tests/hspell_fixed_texts.txt and accepted in the code and in the
original edition's fixed texts (every line of course/original but its
lines of page text) only. Each
word hspell rejects and no list holds is named with its file and line.

    tests/spelling_test.py ROOT         check the tree at ROOT
    tests/spelling_test.py --self-test  show that the check finds a fault
"""
import contextlib
import io
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

TERMS = "tests/hspell_terms.txt"
FIXED = "tests/hspell_fixed_texts.txt"
# The folders whose code draws text on the screen.
CODE = ["text", "screen", "pages", "drills", "shell", "app"]

# A Hebrew word: letters, with a gershayim or geresh inside (ע"י) or at the
# end (א'). Code page 862 has no niqqud, so the text has none.
LETTER = "\u05d0-\u05ea"
MARKS = "\"'`\u05f3\u05f4"
WORD = re.compile(f"[{LETTER}]+(?:[{MARKS}][{LETTER}]+)*[{MARKS}]?")
# The letters that Hebrew joins to the front of a word: "והמשולש", "ל-90°".
PREFIX_LETTERS = "ובכלמשה"
PREFIX = re.compile(f"[{PREFIX_LETTERS}]{{1,3}}")
# A C++ string literal (no raw strings in this code), or a // comment.
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"|//.*')


def course_lines(root):
    """(file, line number, text, fixed) of every course text line; fixed
    when it is one of the original edition's fixed texts (a title, an index
    line, a drill question, a drawing's label, a screen text: every line
    of course/original that is not a line of page text)."""
    for path in sorted((root / "course").rglob("*.txt")):
        rel = path.relative_to(root)
        original = rel.parts[:2] == ("course", "original")
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            if not line.strip() or line.lstrip().startswith("#") or "|" not in line:
                continue
            page_text = line.lstrip()[:1].isdigit()
            yield rel, number, line.split("|", 1)[1], original and not page_text


def code_lines(root):
    """(file, line number, text) of every Hebrew string on a code line, as
    written. Adjacent literals are one string, as C++ joins them
    ("י" "\\"" "ע" is one abbreviation)."""
    for folder in CODE:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            rel = path.relative_to(root)
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                pieces, last_end = [], None
                for m in LITERAL.finditer(line):
                    if m.group(1) is None:  # a comment: the rest of the line
                        break
                    text = re.sub(r"\\(.)", r"\1", m.group(1))
                    if pieces and line[last_end : m.start()].strip() == "":
                        pieces[-1] += text
                    else:
                        pieces.append(text)
                    last_end = m.end()
                for text in pieces:
                    if re.search(f"[{LETTER}]", text):
                        yield rel, number, text


def words(text):
    """The Hebrew words of a line of text, in logical order.

    A letter alone is no word: it is a label (א., ב.) or a prefix before a
    hyphen (ל-90°, ו-cot); so are two or three prefix letters before a
    hyphen (וב-A)."""
    for m in WORD.finditer(text):
        word = m.group()
        if len(word) == 1:
            continue
        if text[m.end() : m.end() + 1] == "-" and PREFIX.fullmatch(word):
            continue
        yield word


def for_hspell(word):
    """The word as hspell reads it: the course writes the geresh as a back
    quote (א`), code page 862 having none."""
    return word.translate(str.maketrans({"`": "'", "\u05f3": "'", "\u05f4": '"'}))


def unknown_to_hspell(candidates):
    """The words of `candidates` that hspell rejects."""
    if shutil.which("hspell") is None:
        sys.exit("hspell is not installed: run scripts/install-deps.sh --test")
    ordered = sorted(candidates)
    # hspell reads and writes ISO-8859-8; in its ispell mode (-a) it answers
    # each input line with one line per word and then an empty line: "*"
    # for a known word, "&" or "#" for an unknown one.
    run = subprocess.run(
        ["hspell", "-a"],
        input="".join(for_hspell(w) + "\n" for w in ordered).encode("iso-8859-8"),
        capture_output=True,
        check=True,
    )
    answers = [
        line for line in run.stdout.decode("iso-8859-8").splitlines()[1:] if line.strip()
    ]
    if len(answers) != len(ordered):
        sys.exit(f"hspell gave {len(answers)} answers for {len(ordered)} words")
    return {w for w, a in zip(ordered, answers) if a[0] in "&#"}


def read_list(root, name):
    terms = set()
    path = root / name
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        if not WORD.fullmatch(line):
            sys.exit(f"{name}:{number}: not one Hebrew word: {line!r}")
        terms.add(line)
    return terms


def listed(word, terms):
    if word in terms:
        return True
    for n in range(1, 4):
        if PREFIX.fullmatch(word[:n]) and word[n:] in terms:
            return True
    return False


def check(root):
    """Prints each unknown word with its file and line; returns how many."""
    terms = read_list(root, TERMS)
    fixed = read_list(root, FIXED)
    course = [(r, n, list(words(t)), fixed_text) for r, n, t, fixed_text in course_lines(root)]
    code = [(r, n, list(words(t)), list(words(t[::-1]))) for r, n, t in code_lines(root)]
    candidates = {w for _, _, ws, _ in course for w in ws}
    candidates |= {w for _, _, *both in code for ws in both for w in ws}
    unknown = unknown_to_hspell(candidates)
    def known(word, in_code):
        return word not in unknown or listed(word, terms) or (in_code and word in fixed)

    places = [(r, n, w, fixed_text) for r, n, ws, fixed_text in course for w in ws]
    for rel, number, as_written, reversed_ in code:
        logical = sum(known(w, True) for w in as_written) > sum(known(w, True) for w in reversed_)
        places += [(rel, number, w, True) for w in (as_written if logical else reversed_)]
    faults = [(r, n, w) for r, n, w, in_code in places if not known(w, in_code)]
    for rel, number, word in faults:
        print(f"{rel}:{number}: hspell does not know \"{word}\"")
    if faults:
        print(
            f"\n{len(faults)} unknown word(s). Mend a misspelled word where it stands "
            f"(hspell -c suggests spellings; it reads ISO-8859-8: "
            f"echo WORD | iconv -t iso-8859-8 | hspell -c | iconv -f iso-8859-8). "
            f"A correct term of the subject that hspell does not know goes into "
            f"{TERMS}, one word a line, without prefixes (ו, ה, ב, כ, ל, מ, ש)."
        )
    # A term the text no longer uses is only noted: the list stays short,
    # and a change of wording does not fail the suite.
    for term in sorted(t for t in terms if not any(listed(w, {t}) for _, _, w, _ in places)):
        print(f"{TERMS}: note: \"{term}\" is used nowhere and can go")
    return len(faults)


def self_test():
    """A small tree with misspelled words on known lines, among a listed
    term with a prefix, labels, prefixes before hyphens, comments, literals
    in both orders and a fixed text's spelling: only the misspellings may
    be reported, each with its file and line."""
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        (root / "course" / "section1").mkdir(parents=True)
        (root / "course" / "section1" / "page01.txt").write_text(
            "# a comment: פתגורס\n"
            "4 | א. המשולש ו-cot, ל-90° ובטנגנס\n"
            "5 | משפט פתגורס\n"
            "6 | כל זוית\n",
            encoding="utf-8",
        )
        (root / "shell").mkdir()
        (root / "shell" / "bank.cpp").write_text(
            '{"cos150 :הדח תיוז לש י" "\\"" "ע אטב", "70"},  // "סרוגתפ"\n'
            'const char* k = "סרוגתפ טפשמ";\n'
            'HebrewLine("לא ניתן לקרוא את הקובץ. חלק א`");\n'
            'HebrewLine("משפט פתגורס הוא מקרה פרטי");\n',
            encoding="utf-8",
        )
        (root / "tests").mkdir()
        (root / TERMS).write_text("# terms\nטנגנס\n", encoding="utf-8")
        (root / FIXED).write_text("זוית\n", encoding="utf-8")
        expected = [
            'course/section1/page01.txt:3: hspell does not know "פתגורס"',
            'course/section1/page01.txt:4: hspell does not know "זוית"',
            'shell/bank.cpp:2: hspell does not know "פתגורס"',
            'shell/bank.cpp:4: hspell does not know "פתגורס"',
        ]
        # Without the term in the list, its prefixed form is reported too.
        with_no_terms = expected + ['course/section1/page01.txt:2: hspell does not know "ובטנגנס"']
        for terms, faults in (("# terms\nטנגנס\n", expected), ("# none\n", with_no_terms)):
            (root / TERMS).write_text(terms, encoding="utf-8")
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                count = check(root)
            reported = [line for line in out.getvalue().splitlines() if re.match(r"\S+:\d+: ", line)]
            if count != len(faults) or sorted(reported) != sorted(faults) or TERMS not in out.getvalue():
                print(out.getvalue())
                print("expected exactly:\n" + "\n".join(faults))
                return 1
    print("the spelling check finds misspellings, with file and line")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    return 1 if check(pathlib.Path(sys.argv[1])) else 0


if __name__ == "__main__":
    sys.exit(main())
