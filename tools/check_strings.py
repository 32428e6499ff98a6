#!/usr/bin/env python3
"""Checks the bug reporter's string tables in bugreporter/resources.

Every interface language other than English has a folder "<code>.lproj" holding "Localizable.strings".
Each table must parse, hold exactly the English keys the framework looks up, and give no empty value.
Every other ".strings" file under the folder must parse too.

Usage: tools/check_strings.py [resources folder]   (default: bugreporter/resources beside this script)
Exit status 0 when every check passes, 1 otherwise; each problem is printed on its own line.
"""

import re
import sys
from pathlib import Path

# The language codes of the tables, one per language other than English.
LANGUAGE_CODES = [
    "hi", "gu", "ar", "zh-Hans", "nl", "fr", "de", "el", "id", "it",
    "ja", "ko", "ru", "es", "tr", "uk", "mr", "ta", "te",
]

# The English texts the framework looks up, exactly as it shows them (misspellings included).
KEYS = [
    "Okay",
    "Description here",
    "Email(Optional)",
    "Replace Image?",
    "Replace Video?",
    "Send",
    "Please add a description before continuing.",
    "Please enter valid email address.",
    "Please attach feedback image.",
    "Thanks for your help!",
    "Bug submitted",
    "Shake your mobile to report a bug",
    "Tap any where to dismiss",
    "Pen",
    "Hide",
    "Stop",
    "Prior to use bug reporting, your app must need 'NSPhotoLibraryUsageDescription' permission in your "
    "project plist.",
    "We need your Photo library access prior to record screen. Please go to the Privacy Setting in your iPhone "
    "and enable it.",
    "Cancel",
    "Settings",
    "Record Screen?",
    "Stop Recording?",
    "Stop Recording",
    "Cancel Video",
    "Choose Video?",
    "Annotate your bug",
    "Add Details",
]

TABLE_NAME = "Localizable.strings"

# printf-style placeholders (%@, %d, %1$@, %ld, %%, ...): a translation keeps those of its key.
PLACEHOLDER = re.compile(r"%(?:\d+\$)?[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|q|z|t|j)?[@dDiuUxXoOfFeEgGcCsSpaA%]")

WORD_CHARACTERS = set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$+/:.-")
SPACES = set(" \t\n\r\v\f\u2028\u2029\ufeff")
SIMPLE_ESCAPES = {"a": "\a", "b": "\b", "f": "\f", "n": "\n", "r": "\r", "t": "\t", "v": "\v"}


class ParseError(Exception):
    pass


def decode(data):
    """Text of a .strings file: UTF-16 with a byte-order mark, or UTF-8 with or without one."""
    try:
        if data.startswith(b"\xff\xfe") or data.startswith(b"\xfe\xff"):
            return data.decode("utf-16")
        if data.startswith(b"\xef\xbb\xbf"):
            return data[3:].decode("utf-8")
        return data.decode("utf-8")
    except UnicodeDecodeError as error:
        raise ParseError(f"not valid UTF-8 or UTF-16: {error}") from None


class Parser:
    """Reads the pairs of a .strings file, in file order (duplicates kept, so that they can be reported)."""

    def __init__(self, text):
        self.text = text
        self.pos = 0

    def fail(self, message):
        line = self.text.count("\n", 0, self.pos) + 1
        raise ParseError(f"line {line}: {message}")

    def at_end(self):
        return self.pos >= len(self.text)

    def peek(self):
        return self.text[self.pos]

    def skip_space_and_comments(self):
        while not self.at_end():
            c = self.peek()
            if c in SPACES:
                self.pos += 1
            elif self.text.startswith("/*", self.pos):
                end = self.text.find("*/", self.pos + 2)
                if end < 0:
                    self.fail("unterminated /* comment")
                self.pos = end + 2
            elif self.text.startswith("//", self.pos):
                while not self.at_end() and self.peek() not in "\r\n":
                    self.pos += 1
            else:
                return

    def read_string(self):
        if self.at_end():
            self.fail("a string is missing at the end of the file")
        if self.peek() in "\"'":
            return self.read_quoted()
        start = self.pos
        while not self.at_end() and self.peek() in WORD_CHARACTERS:
            self.pos += 1
        if self.pos == start:
            self.fail(f"expected a string, found {self.peek()!r}")
        return self.text[start:self.pos]

    def read_quoted(self):
        quote = self.peek()
        self.pos += 1
        out = []
        pending_high = None  # a \U high surrogate waiting for its low half

        def flush():
            nonlocal pending_high
            if pending_high is not None:
                out.append("\ufffd")
                pending_high = None

        while True:
            if self.at_end():
                self.fail("unterminated string")
            c = self.peek()
            self.pos += 1
            if c == quote:
                flush()
                return "".join(out)
            if c == "\0":
                self.fail("NUL character in a string")
            if c != "\\":
                flush()
                out.append(c)
                continue
            if self.at_end():
                self.fail("unterminated escape")
            e = self.peek()
            self.pos += 1
            if e in "Uu":
                digits = ""
                while len(digits) < 4 and not self.at_end() and self.peek() in "0123456789abcdefABCDEF":
                    digits += self.peek()
                    self.pos += 1
                if not digits:
                    self.fail("\\U escape without hex digits")
                unit = int(digits, 16)
                if 0xD800 <= unit <= 0xDBFF:
                    flush()
                    pending_high = unit
                elif 0xDC00 <= unit <= 0xDFFF:
                    if pending_high is not None:
                        out.append(chr(0x10000 + ((pending_high - 0xD800) << 10) + (unit - 0xDC00)))
                        pending_high = None
                    else:
                        out.append("\ufffd")
                else:
                    flush()
                    out.append(chr(unit) if unit else "\ufffd")
                continue
            flush()
            if e in "01234567":
                value = int(e)
                for _ in range(2):
                    if self.at_end() or self.peek() not in "01234567":
                        break
                    value = value * 8 + int(self.peek())
                    self.pos += 1
                out.append(chr(value) if value else "\ufffd")
                continue
            out.append(SIMPLE_ESCAPES.get(e, e))  # \" \' \\ and any other character stand for themselves

    def pairs(self):
        result = []
        while True:
            self.skip_space_and_comments()
            if self.at_end():
                return result
            key = self.read_string()
            self.skip_space_and_comments()
            if self.at_end():
                self.fail(f"entry {key!r} is not finished")
            if self.peek() == ";":
                value = key
            else:
                if self.peek() != "=":
                    self.fail(f"expected '=' or ';' after {key!r}")
                self.pos += 1
                self.skip_space_and_comments()
                value = self.read_string()
                self.skip_space_and_comments()
                if self.at_end() or self.peek() != ";":
                    self.fail(f"expected ';' after the value of {key!r}")
            self.pos += 1
            result.append((key, value))


def parse_file(path):
    return Parser(decode(path.read_bytes())).pairs()


def check(resources):
    problems = []
    if not resources.is_dir():
        return [f"{resources}: no such folder"]

    expected_keys = set(KEYS)
    tables = {}
    for path in sorted(resources.rglob("*.strings")):
        name = path.relative_to(resources)
        try:
            pairs = parse_file(path)
        except ParseError as error:
            problems.append(f"{name}: {error}")
            continue
        seen = set()
        for key, _ in pairs:
            if key in seen:
                problems.append(f"{name}: duplicate key {key!r}")
            seen.add(key)
        tables[path] = dict(pairs)

    for code in LANGUAGE_CODES:
        folder = resources / f"{code}.lproj"
        path = folder / TABLE_NAME
        if not folder.is_dir():
            problems.append(f"{code}.lproj: missing language folder")
            continue
        if not path.is_file():
            problems.append(f"{code}.lproj: missing {TABLE_NAME}")
            continue
        table = tables.get(path)
        if table is None:
            continue  # its parse error is already reported
        name = path.relative_to(resources)
        for key in KEYS:
            if key not in table:
                problems.append(f"{name}: missing key {key!r}")
        for key, value in table.items():
            if key not in expected_keys:
                problems.append(f"{name}: unexpected key {key!r}")
            elif not value.strip():
                problems.append(f"{name}: empty value for {key!r}")
            elif sorted(PLACEHOLDER.findall(key)) != sorted(PLACEHOLDER.findall(value)):
                problems.append(f"{name}: placeholders of {key!r} differ in its value {value!r}")

    known = {f"{code}.lproj" for code in LANGUAGE_CODES}
    for folder in sorted(resources.glob("*.lproj")):
        if folder.name not in known:
            problems.append(f"{folder.name}: not a language of the framework")
    return problems


def main(argv):
    if len(argv) > 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    resources = Path(argv[1]) if len(argv) == 2 else Path(__file__).resolve().parent.parent / "bugreporter" / "resources"
    problems = check(resources)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} problem(s) in {resources}", file=sys.stderr)
        return 1
    print(f"{len(LANGUAGE_CODES)} tables with {len(KEYS)} keys each: all good")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
