#!/usr/bin/env python3
r"""Turns the constant tables of Client/Const/Data into the tables compiled into the program.

    ConstGen.py --data DIR --out DIR --modules NAME... [--stamp FILE]
        check, then write <module>.inc for each module, ConstTables.h and ConstPlaceholder.inc
        (files whose contents are unchanged are left alone), and touch the stamp
    ConstGen.py --data DIR --check
        check only

Every broken rule is reported as "file:line: message" and the run fails, which fails the build.

Data files (UTF-8 unless the first line is "@encoding NAME"): "#" starts a comment; "@table NAME"
starts a table's rows; one row per line, or over several lines while a "[" is open; "N:" at the
start of a row is its index, checked. Tokens: numbers (decimal or 0x hex); "a..b" every number
from a to b; "X*N" the token X N times; "null" no file; "..." every remaining field of the row
takes its placeholder; strings in double quotes (escapes \\ \" \n \t \xNN \uNNNN); "[ ... ]" a
list. A value the real data has not supplied yet is a placeholder: "?" takes the column's
placeholder value, "?N" or ?"text" a chosen one, "?@label" the same placeholder file for every
use of the label in the table. "@placeholder" marks a whole table as incomplete; translations
of the embedded texts ("@language N") count as placeholders unless their section says
"@given". Placeholder file ids lie in a range of their own that no real file uses, so a
placeholder never passes for a real download; the compiled tables record which rows hold
placeholders (ConstIsPlaceholder).
"""
import argparse
import codecs
import math
import os
import re
import struct
import sys

TEXT_NONE = 100298          # string id of no text; the number of string ids
MISSIONS = 880
LANGUAGES = 18
TEXT_FILES = 99
TEXTEMBS = 72
KEYS = 117
KEY_FIRST = 128
KEY_TERM = 298

# Placeholder file ids: PH_FIRST + (table number << 16) + k. The range lies above every real
# file id and below the largest id an archive path can hold (65280 x 65280).
PH_FIRST = 0xF0000000
PH_END = 0xFE000000
ARCHIVE_ID_MAX = 65280 * 65280

# Code page of each embedded-text variant (languages 0 to 10).
TEXTEMB_CODE_PAGES = ['cp1252', 'cp949', 'cp1252', 'cp1252', 'cp1252', 'cp1252',
                      'cp950', 'cp936', 'cp932', 'cp1250', 'cp1251']


class GenError(Exception):
    """A fault that stops reading a file or a row; its text starts with "file:line: "."""


class Errors:
    def __init__(self):
        self.list = []

    def add(self, where, message):
        self.list.append('%s: %s' % (where, message))

    def raised(self, error):
        self.list.append(str(error))


class Ph:
    """A placeholder token: its own value (or None for the column's) and a shared-file label."""
    def __init__(self, value=None, label=None):
        self.value = value
        self.label = label


class Str:
    def __init__(self, text, ph=False):
        self.text = text
        self.ph = ph


NULL = object()
REST = object()


class Row:
    def __init__(self, where, label, tokens):
        self.where = where
        self.label = label
        self.tokens = tokens
        self.values = {}
        self.ph = False
        self.index = None


class Section:
    def __init__(self, name, where):
        self.name = name
        self.where = where
        self.rows = []
        self.directives = {}


def read_text(path):
    data = open(path, 'rb').read()
    encoding = 'utf-8'
    first = data.split(b'\n', 1)[0].strip()
    if first.startswith(b'@encoding'):
        encoding = first.split()[1].decode('ascii')
    try:
        codecs.lookup(encoding)
        return data.decode(encoding), encoding
    except (LookupError, UnicodeDecodeError) as e:
        raise GenError('%s:1: cannot read the file as %s: %s' % (os.path.basename(path), encoding, e))


STRING_ESCAPES = {'\\': '\\', '"': '"', 'n': '\n', 't': '\t'}


def tokenize(path, text):
    """The sections of a data file, each with its rows of raw tokens."""
    name = os.path.basename(path)
    sections = []
    section = None
    row = []
    row_line = 0
    stack = []
    line = 1
    i = 0
    n = len(text)

    def where(at):
        return '%s:%d' % (name, at)

    def end_row():
        nonlocal row, section
        if not row:
            return
        first = row[0]
        if isinstance(first, tuple) and first[0] == 'word' and first[1].startswith('@'):
            args = [t[1] if isinstance(t, tuple) else t for t in row[1:]]
            directive = first[1][1:]
            if directive == 'table':
                if len(args) != 1:
                    raise GenError('%s: @table takes one name' % where(row_line))
                section = Section(args[0], where(row_line))
                sections.append(section)
            elif directive == 'encoding':
                pass
            elif section is None:
                raise GenError('%s: @%s before any @table' % (where(row_line), directive))
            else:
                section.directives[directive] = (args, where(row_line))
        else:
            if section is None:
                raise GenError('%s: row before any @table' % where(row_line))
            label = None
            if isinstance(first, tuple) and first[0] == 'word' and re.fullmatch(r'\d+:', first[1]):
                label = int(first[1][:-1])
                row = row[1:]
            section.rows.append(Row(where(row_line), label, row))
        row = []

    def add(token):
        nonlocal row_line
        if stack:
            stack[-1].append(token)
        else:
            if not row:
                row_line = line
            row.append(token)

    while i < n:
        c = text[i]
        if c == '\n':
            if not stack:
                end_row()
            line += 1
            i += 1
        elif c in ' \t\r':
            i += 1
        elif c == '#':
            while i < n and text[i] != '\n':
                i += 1
        elif c == '[':
            if not stack and not row:
                row_line = line
            stack.append([])
            i += 1
        elif c == ']':
            if not stack:
                raise GenError('%s: "]" without "["' % where(line))
            items = stack.pop()
            add(('list', items, line))
            i += 1
        elif c == '"' or (c == '?' and i + 1 < n and text[i + 1] == '"'):
            ph = c == '?'
            i += 2 if ph else 1
            out = []
            while True:
                if i >= n or text[i] == '\n':
                    raise GenError('%s: string not closed' % where(line))
                ch = text[i]
                if ch == '"':
                    i += 1
                    break
                if ch == '\\':
                    e = text[i + 1] if i + 1 < n else ''
                    if e in STRING_ESCAPES:
                        out.append(STRING_ESCAPES[e])
                        i += 2
                    elif e == 'x':
                        out.append(chr(int(text[i + 2:i + 4], 16)))
                        i += 4
                    elif e == 'u':
                        out.append(chr(int(text[i + 2:i + 6], 16)))
                        i += 6
                    else:
                        raise GenError('%s: unknown escape \\%s' % (where(line), e))
                else:
                    out.append(ch)
                    i += 1
            add(('str', ''.join(out), ph, line))
        else:
            j = i
            while j < n and text[j] not in ' \t\r\n#[]"':
                j += 1
            add(('word', text[i:j], line))
            i = j
    if stack:
        raise GenError('%s: "[" not closed' % where(line))
    end_row()
    return sections


# The tests validate many damaged copies of the data in one process, each differing from the
# data in one or two files: the others are not tokenized again.
s_tokenized = {}


def tokenize_cached(path, text):
    """tokenize, remembered by file name and text. The sections and rows are new on every call
    (parsing fills in the rows); the tokens are shared, as nothing changes them."""
    key = (os.path.basename(path), text)
    sections = s_tokenized.get(key)
    if sections is None:
        sections = tokenize(path, text)
        s_tokenized[key] = sections
    copies = []
    for s in sections:
        copy = Section(s.name, s.where)
        copy.directives = dict(s.directives)
        copy.rows = [Row(r.where, r.label, r.tokens) for r in s.rows]
        copies.append(copy)
    return copies


def parse_number(word, where):
    try:
        return int(word, 0)
    except ValueError:
        pass
    try:
        value = float(word)
        if math.isfinite(value):
            return value
    except ValueError:
        pass
    raise GenError('%s: "%s" is not a number' % (where, word))


def expand(tokens, where):
    """Raw tokens to values: int, Ph, NULL, REST, Str or a list of values."""
    out = []
    for t in tokens:
        kind = t[0]
        at = '%s:%d' % (where.rsplit(':', 1)[0], t[-1])
        if kind == 'str':
            out.append(Str(t[1], t[2]))
        elif kind == 'list':
            out.append(expand(t[1], at))
        else:
            word = t[1]
            m = re.fullmatch(r'(.+)\*(\d+)', word)
            if m:
                item = expand([('word', m.group(1), t[-1])], at)
                out.extend(item * int(m.group(2)))
            elif word == '?':
                out.append(Ph())
            elif word.startswith('?@'):
                out.append(Ph(label=word[2:]))
            elif word.startswith('?'):
                out.append(Ph(value=parse_number(word[1:], at)))
            elif word == 'null':
                out.append(NULL)
            elif word == '...':
                out.append(REST)
            elif '..' in word:
                a, b = word.split('..', 1)
                a, b = parse_number(a, at), parse_number(b, at)
                if b < a:
                    raise GenError('%s: empty range %s' % (at, word))
                out.extend(range(a, b + 1))
            else:
                out.append(parse_number(word, at))
    return out


class F:
    """A field: its type, how many values (1, a fixed count or 'list'), its range and the
    value a "?" gives it. A range is (low, high) inclusive or a set. A list with a group
    holds records of group values each (of the C type ctype); one with span='range' is written
    as begin and end pointers instead of a count and a pointer."""
    def __init__(self, name, type, count=1, rng=None, default=None, nested=False, group=None, ctype=None,
                 span=None):
        self.name = name
        self.type = type
        self.count = count
        self.rng = rng
        self.default = default
        self.nested = nested
        self.group = group
        self.ctype = ctype
        self.span = span


INT_TYPES = {
    'u8': (0, 0xFF), 'u16': (0, 0xFFFF), 'u32': (0, 0xFFFFFFFF),
    'i8': (-0x80, 0x7F), 'i16': (-0x8000, 0x7FFF), 'i32': (-0x80000000, 0x7FFFFFFF),
    'text': (0, TEXT_NONE), 'map': (0, MISSIONS), 'file': (0, 0xFFFFFFFF),
}
# The C type of a list's or an array's elements.
C_TYPES = {'u8': 'uint8_t', 'u16': 'uint16_t', 'u32': 'uint32_t', 'i8': 'int8_t', 'i16': 'int16_t',
           'i32': 'int32_t', 'text': 'uint32_t', 'map': 'uint32_t', 'file': 'uint32_t', 'f32': 'float',
           'path': 'const char16_t*'}
F32_MAX = 3.4028234663852886e38


class Table:
    def __init__(self, name, module, kind, fields=None, rows=None, ctype=None, index=None,
                 exact=False, elem=None, count=None, bits=None, emit=None):
        self.name = name
        self.module = module
        self.kind = kind            # 'records', 'array', 'bitset' or 'textemb'
        self.fields = fields or []
        self.rows_expected = rows
        self.ctype = ctype
        self.index = index          # the field that repeats the row index
        self.exact = exact          # every value is given: no placeholders
        self.elem = elem            # array element field
        self.count = count
        self.bits = bits
        self.emit = emit
        self.number = 0
        self.sections = []
        self.rows = []
        self.placeholder = False
        self.ph_counter = 0
        self.ph_labels = {}
        self.values = []            # arrays: the elements; bitsets: the set ids
        self.value_ph = []

    @property
    def where(self):
        return self.sections[0].where if self.sections else self.name

    def enum(self):
        name = self.name[2:]
        return 'CONST_TABLE_' + re.sub(r'(?<!^)(?=[A-Z])', '_', name).upper()


def fresh_placeholder_file(table, label=None):
    if label is not None and label in table.ph_labels:
        return table.ph_labels[label]
    fid = PH_FIRST + (table.number << 16) + table.ph_counter
    table.ph_counter += 1
    if label is not None:
        table.ph_labels[label] = fid
    return fid


def is_ph_file(fid):
    return fid is not None and PH_FIRST <= fid < PH_END


def convert(table, field, value, where, errors):
    """One value of a field as Python data; returns (value, is placeholder)."""
    ph = False
    t = field.type
    if isinstance(value, Ph):
        ph = True
        if t in ('file', 'path'):
            if value.value is None and value.label is None and field.default is not None:
                return field.default, True
            if value.value is not None:
                if value.value != 0 or t == 'path':
                    raise GenError('%s: %s: a placeholder file is "?", "?@label" or "?0"' % (where, field.name))
                return 0, True
            return fresh_placeholder_file(table, value.label), True
        if value.label is not None:
            raise GenError('%s: %s: "?@" is for files only' % (where, field.name))
        value = value.value if value.value is not None else field.default
        if value is None:
            raise GenError('%s: %s has no placeholder value: write "?N"' % (where, field.name))
    if t in INT_TYPES:
        if not isinstance(value, int) or isinstance(value, bool):
            raise GenError('%s: %s must be a whole number' % (where, field.name))
        lo, hi = INT_TYPES[t]
        if not lo <= value <= hi:
            raise GenError('%s: %s = %d does not fit %s' % (where, field.name, value, t))
        if t == 'file' and value and not ph and value >= PH_FIRST:
            raise GenError('%s: %s = %d lies in the placeholder range' % (where, field.name, value))
    elif t == 'f32':
        if not isinstance(value, (int, float)) or isinstance(value, bool) or abs(value) > F32_MAX:
            raise GenError('%s: %s must be a single-precision number' % (where, field.name))
        value = float(value)
    elif t == 'path':
        if value is NULL:
            return None, ph
        if not isinstance(value, int) or not 0 < value <= ARCHIVE_ID_MAX:
            raise GenError('%s: %s must be a file id or null' % (where, field.name))
        if not ph and value >= PH_FIRST:
            raise GenError('%s: %s = %d lies in the placeholder range' % (where, field.name, value))
    elif t in ('str16', 'str8', 'code2'):
        if not isinstance(value, Str):
            raise GenError('%s: %s must be a string' % (where, field.name))
        ph = ph or value.ph
        value = value.text
        if t == 'code2' and len(value) != 2:
            raise GenError('%s: %s must be two characters' % (where, field.name))
    else:
        raise GenError('%s: unknown type %s' % (where, t))
    if field.rng is not None and isinstance(value, (int, float)):
        ok = value in field.rng if isinstance(field.rng, (set, frozenset)) else field.rng[0] <= value <= field.rng[1]
        if not ok:
            errors.add(where, '%s = %s is out of range' % (field.name, value))
    return value, ph


def parse_records(table, errors):
    for section in table.sections:
        for row in section.rows:
            row.index = len(table.rows)
            table.rows.append(row)
            if row.label is not None and row.label != row.index:
                errors.add(row.where, 'row label %d but this is row %d' % (row.label, row.index))
            try:
                values = expand(row.tokens, row.where)
                pos = 0
                rest = False
                for field in table.fields:
                    count = field.count

                    def take():
                        nonlocal pos, rest
                        if rest:
                            return Ph()
                        if pos >= len(values):
                            raise GenError('%s: too few values (%s missing)' % (row.where, field.name))
                        v = values[pos]
                        pos += 1
                        if v is REST:
                            rest = True
                            return Ph()
                        return v

                    if count == 1:
                        v = take()
                        if isinstance(v, list):
                            raise GenError('%s: %s takes one value, not a list' % (row.where, field.name))
                        row.values[field.name], ph = convert(table, field, v, row.where, errors)
                        row.ph |= ph
                    elif count == 'list':
                        v = take()
                        if isinstance(v, Ph):
                            raise GenError('%s: %s must be a list' % (row.where, field.name))
                        if not isinstance(v, list):
                            raise GenError('%s: %s must be a "[ ]" list' % (row.where, field.name))
                        if field.group and len(v) % field.group:
                            raise GenError('%s: %s holds records of %d values: %d values are left over'
                                           % (row.where, field.name, field.group, len(v) % field.group))
                        items = []
                        for item in v:
                            c, ph = convert(table, field, item, row.where, errors)
                            items.append(c)
                            row.ph |= ph
                        if field.group:
                            items = [items[k:k + field.group] for k in range(0, len(items), field.group)]
                        row.values[field.name] = items
                    else:
                        items = None
                        if not rest and pos < len(values) and isinstance(values[pos], list):
                            items = values[pos]
                            pos += 1
                            if len(items) != count:
                                raise GenError('%s: %s takes %d values, not %d' % (row.where, field.name, count, len(items)))
                        else:
                            items = [take() for _ in range(count)]
                        out = []
                        for item in items:
                            c, ph = convert(table, field, item, row.where, errors)
                            out.append(c)
                            row.ph |= ph
                        row.values[field.name] = out
                if pos != len(values) and not rest:
                    raise GenError('%s: %d values too many' % (row.where, len(values) - pos))
            except GenError as e:
                errors.raised(e)


def parse_array(table, errors):
    for section in table.sections:
        for row in section.rows:
            try:
                values = expand(row.tokens, row.where)
                if row.label is not None and row.label != len(table.values):
                    errors.add(row.where, 'row label %d but the next element is %d' % (row.label, len(table.values)))
                for v in values:
                    if isinstance(v, list) or v is REST:
                        raise GenError('%s: an array holds single values' % row.where)
                    c, ph = convert(table, table.elem, v, row.where, errors)
                    table.values.append(c)
                    table.value_ph.append(ph)
            except GenError as e:
                errors.raised(e)


def parse_bitset(table, errors):
    seen = set()
    for section in table.sections:
        for row in section.rows:
            try:
                for v in expand(row.tokens, row.where):
                    if not isinstance(v, int):
                        raise GenError('%s: a bit set holds ids and id ranges' % row.where)
                    if not 0 <= v < table.bits:
                        errors.add(row.where, 'id %d is outside the set (0 to %d)' % (v, table.bits - 1))
                        continue
                    if v in seen:
                        errors.add(row.where, 'id %d is listed twice' % v)
                    seen.add(v)
            except GenError as e:
                errors.raised(e)
    table.values = sorted(seen)


def parse_textemb(table, errors):
    """The English rows, then one section per translation ("@language N"); each variant is
    read in its file's encoding and must be writable in its language's code page."""
    table.variants = [[None] * TEXTEMBS for _ in range(11)]
    table.variant_ph = [[False] * TEXTEMBS for _ in range(11)]
    table.variant_where = [[None] * TEXTEMBS for _ in range(11)]
    english_seen = False
    for section in table.sections:
        language = 0
        if 'language' in section.directives:
            args, where = section.directives['language']
            language = parse_number(args[0], where)
            if not 1 <= language <= 10:
                errors.add(where, 'a translation is for language 1 to 10')
                continue
        elif english_seen:
            errors.add(section.where, 'a second English section (translations say "@language N")')
            continue
        else:
            english_seen = True
        whole_ph = 'placeholder' in section.directives or language != 0 and 'given' not in section.directives
        for row in section.rows:
            try:
                values = expand(row.tokens, row.where)
                if row.label is None or len(values) != 1 or not isinstance(values[0], Str):
                    raise GenError('%s: a row is "N: \\"text\\""' % row.where)
            except GenError as e:
                errors.raised(e)
                continue
            if not 0 <= row.label < TEXTEMBS:
                errors.add(row.where, 'embedded text %d does not exist (0 to %d)' % (row.label, TEXTEMBS - 1))
                continue
            if table.variants[language][row.label] is not None:
                errors.add(row.where, 'embedded text %d is given twice' % row.label)
            text = values[0].text
            try:
                text.encode(TEXTEMB_CODE_PAGES[language])
            except UnicodeEncodeError:
                errors.add(row.where, 'embedded text %d cannot be written in code page %s'
                           % (row.label, TEXTEMB_CODE_PAGES[language][2:]))
            table.variants[language][row.label] = text
            table.variant_ph[language][row.label] = values[0].ph or whole_ph
            table.variant_where[language][row.label] = row.where
    if not english_seen:
        errors.add(table.where, 'no English section')


def expect(errors, where, condition, message):
    if not condition:
        errors.add(where, message)
    return condition


def check_counts(table, errors):
    if table.kind == 'records':
        if table.rows_expected is not None and len(table.rows) != table.rows_expected:
            errors.add(table.where, '%s has %d rows, not %d' % (table.name, len(table.rows), table.rows_expected))
        if table.index:
            for row in table.rows:
                if row.values[table.index] != row.index:
                    errors.add(row.where, '%s is %d in row %d' % (table.index, row.values[table.index], row.index))
        if table.exact:
            for row in table.rows:
                if row.ph:
                    errors.add(row.where, '%s is given in full: it holds no placeholders' % table.name)
    elif table.kind == 'array':
        if table.count is not None and len(table.values) != table.count:
            errors.add(table.where, '%s has %d entries, not %d' % (table.name, len(table.values), table.count))
        if table.exact and any(table.value_ph):
            errors.add(table.where, '%s is given in full: it holds no placeholders' % table.name)
    if table.exact and table.placeholder:
        errors.add(table.where, '%s is given in full: it cannot be @placeholder' % table.name)


def check_file_id(t, db, errors):
    seen = {}
    starts = {0: [13230] + list(range(185424, 185451)) + list(range(191702, 191706)),
              1: [13231, 185452], 17: [13232, 185676], 9: list(range(276723, 276780)),
              10: list(range(286239, 286302))}
    for row in t.rows:
        files = row.values['files']
        if 11 <= row.index <= 16:
            expect(errors, row.where, all(f is None for f in files), 'language %d has no string files: null only' % row.index)
            continue
        expect(errors, row.where, all(f is not None for f in files), 'language %d needs all %d string files' % (row.index, TEXT_FILES))
        given = starts.get(row.index)
        if given:
            expect(errors, row.where, files[:len(given)] == given,
                   'language %d must start with file ids %s' % (row.index, runs_text(given)))
        for k, f in enumerate(files):
            if f is not None and not is_ph_file(f):
                if f in seen:
                    errors.add(row.where, 'file id %d is both language %d file %d and language %d file %d'
                               % (f, seen[f][0], seen[f][1], row.index, k))
                seen[f] = (row.index, k)


def runs_text(ids):
    out = []
    start = prev = ids[0]
    for i in ids[1:] + [None]:
        if i is not None and i == prev + 1:
            prev = i
            continue
        out.append(str(start) if start == prev else '%d to %d' % (start, prev))
        if i is not None:
            start = prev = i
    return ', '.join(out)


def check_security_bits(t, db, errors):
    first = [115, 371, 372] + list(range(398, 408))
    last = list(range(100262, 100267))
    ids = t.values
    expect(errors, t.where, ids[:len(first)] == first, 'the first enciphered string ids must be %s' % runs_text(first))
    expect(errors, t.where, ids[-len(last):] == last, 'the last enciphered string ids must be %s' % runs_text(last))
    if not t.placeholder:
        expect(errors, t.where, len(ids) == 72345, 'the set holds %d ids, not 72345' % len(ids))


# English embedded texts as they are given; the others have their role only.
TEXTEMB_GIVEN = {
    0: "Tarnwold is currently installed at this location:", 1: "What would you like to do?",
    2: "Internet Cafe Setup", 3: "> Run Tarnwold from its current location",
    4: "> Reinstall Tarnwold to its current location", 5: "> Uninstall Tarnwold", 6: "> Patch Tarnwold",
    7: "Repairing data archive...",
    8: "Unable To Connect\n\nTarnwold is unable to connect to the Mossgate network. Please verify that your Internet connection is working, or try again in a few minutes.",
    9: "Unable To Install\n\nThe installer could not write Tarnwold to the specified directory. Please check that you have administrative access, that you have permission to install programs in the specified directory, and that there is sufficient space available on the drive.",
    10: "Unable To Open Archive File\n\nTarnwold is unable to access its archive file %S. Please verify that this file is accessible and writeable, and that no other program is currently using it.",
    11: "Already Running\n\nTarnwold is unable to start because another copy is already running on this computer, or because the application has insufficient rights to successfully detect whether another copy is already running on this computer.",
    12: "Change...", 13: "OK", 14: "Connecting to Mossgate", 15: "Connecting to Mossgate...",
    16: "Downloading...", 17: "Downloading %u.%uMB (%uKB/sec)", 18: "Downloading %uKB (%uKB/sec)",
    19: "Decompressing", 20: "Loading", 21: "Download failed!", 22: "%u file remaining",
    23: "%u files remaining", 24: "Installing data archive...", 25: "Please insert disc %u.",
    26: "Disable virus scanner if you experience installation issues.",
    27: "Tarnwold", 28: "&Location", 29: "&Folders", 30: "Select installation folder",
    31: "Invalid folder name", 32: "Error: unable to create folder.", 33: "OK", 34: "Cancel",
    35: "C:\\Program Files", 41: "Uninstall Successful",
    42: "&Send report to Mossgate", 43: "Don't send",
    44: "A serious error has occurred that prevents the program from continuing to run; however, your help can help prevent this error from occurring in the future by reporting the error to Mossgate. Please press the send button to report this error.",
    45: "Your assistance in tracking this error is greatly appreciated, and your email address will not be used for any purpose other than in relation to this error report.",
    46: "&Please enter any notes you think might be helpful to solving this problem.",
    47: "&Include email reply address",
    48: "Your error log has been sent to Mossgate. Your help is appreciated!",
    49: "An error prevented your email from being sent to Mossgate!", 50: "Cancel send:%u",
    51: "Sho&w details >>", 52: "Tarnwold", 53: "Yes", 54: "No", 55: "OK", 56: "Do you want to continue?",
    61: "Gathering adapter settings", 62: "Detecting network connections", 63: "Discovering external address",
    64: "Checking server connectivity", 65: "Tracing network routes", 66: "Running DirectX diagnostic",
    67: "Testing", 68: "Complete", 69: "&Cancel", 70: "Canceling", 71: "&View results",
}
TEXTEMB_TITLES = {8: "Unable To Connect", 9: "Unable To Install", 10: "Unable To Open Archive File",
                  11: "Already Running"}
# Conversions of the printf-style texts, which their callers fill.
TEXTEMB_FORMATS = {10: ['%S'], 17: ['%u', '%u', '%u'], 18: ['%u', '%u'], 22: ['%u'], 23: ['%u'],
                   25: ['%u'], 40: ['%u', '%u'], 50: ['%u']}

PRINTF = re.compile(r'%(?:%|[-+ #0]*(?:\d+|\*)?(?:\.(?:\d+|\*))?(?:hh|h|ll|l|I64|I32|I|z)?[diouxXcCsSpfFeEgGaAn])')


def printf_conversions(text):
    return [c for c in PRINTF.findall(text) if c != '%%']


def check_textemb(t, db, errors):
    english = t.variants[0]
    for k in range(TEXTEMBS):
        if english[k] is None:
            errors.add(t.where, 'embedded text %d has no English variant' % k)
    for k, text in TEXTEMB_GIVEN.items():
        if english[k] is not None:
            expect(errors, t.variant_where[0][k], english[k] == text and not t.variant_ph[0][k],
                   'embedded text %d is given: "%s"' % (k, text.replace('\n', '\\n')))
    for k, title in TEXTEMB_TITLES.items():
        if english[k] is not None:
            expect(errors, t.variant_where[0][k], english[k].startswith(title + '\n\n'),
                   'embedded text %d is a title line "%s", an empty line and a paragraph' % (k, title))
    for k in range(TEXTEMBS):
        if english[k] is None:
            continue
        want = TEXTEMB_FORMATS.get(k, [])
        for language in range(11):
            text = t.variants[language][k]
            if text is None:
                continue
            where = t.variant_where[language][k]
            expect(errors, where, printf_conversions(text) == want,
                   'embedded text %d must hold the conversions %s in this order' % (k, ' '.join(want) or 'none'))


def check_font(t, db, errors):
    slots = [0, 1, 6, 7, 8]
    for row in t.rows:
        v = row.values
        slot, face, style = row.index // 40, row.index // 8 % 5, row.index % 8
        if slot >= 5:
            continue
        expect(errors, row.where, (v['language'], v['face'], v['style']) == (slots[slot], face, style),
               'row %d is language %d, face %d, style %d' % (row.index, slots[slot], face, style))
        expect(errors, row.where, v['flag'] == 0 or (v['language'] == 1 and v['style'] == 2),
               'flag 1 belongs only to the rows of language 1, style 2')
        expect(errors, row.where, (v['extra'] == -1) == (v['language'] == 0 and v['face'] == 3),
               'extra is -1 in the rows of language 0, face 3 and 0 elsewhere')
    # The cells {height, size} the frame framework's fonts are known to have: every style of
    # language 0 by face, style 0 of the other languages by face, and the last row.
    language0 = [
        [(14, 12), (13, 12), (13, 12), (16, 14), (18, 16), (18, 16), (25, 24), (53, 52)],
        [(16, 14), (15, 14), (15, 14), (18, 16), (20, 18), (20, 18), (28, 28), (60, 60)],
        [(18, 16), (17, 16), (17, 16), (20, 18), (22, 21), (22, 21), (33, 33), (64, 70)],
        [(22, 22), (22, 23), (22, 23), (24, 24), (76, 27), (76, 27), (41, 42), (126, 83)],
        [(26, 26), (26, 25), (26, 25), (76, 29), (76, 34), (76, 34), (49, 50), (147, 97)],
    ]
    style0 = [(12, 12), (14, 14), (16, 16), (22, 22), (25, 25)]
    given = {face * 8 + style: cell for face, cells in enumerate(language0) for style, cell in enumerate(cells)}
    given.update({slot * 40 + face * 8: cell for slot in range(1, 5) for face, cell in enumerate(style0)})
    given[199] = (147, 116)
    for index, (height, size) in sorted(given.items()):
        if index < len(t.rows):
            row = t.rows[index]
            expect(errors, row.where, (row.values['height'], row.values['size']) == (height, size),
                   'row %d has height %d and size %d' % (index, height, size))
    files = [f for f in t.fields if f.name == 'files'][0]
    expect(errors, t.where, len(db['s_charRange'].rows) == files.count, 'a font row holds one file per character range')


def check_char_range(t, db, errors):
    for row in t.rows:
        expect(errors, row.where, row.values['first'] < row.values['end'], 'a character range ends after it begins')


def check_eula(t, db, errors):
    shared = [0, 1, 4, 6, 7, 8, 9, 10]
    for row in t.rows:
        files = row.values['files']
        expect(errors, row.where, row.values['version'] == 25, 'every agreement has version 25')
        expect(errors, row.where, all(f is not None for f in files), 'every language has an agreement file')
        expect(errors, row.where, len({files[k] for k in shared}) == 1,
               'languages 0, 1, 4 and 6 to 10 share one agreement file')
        expect(errors, row.where, len({files[0], files[2], files[3], files[5]}) == 4,
               'languages 2, 3 and 5 have an agreement file each')
        if row.index:
            expect(errors, row.where, files == t.rows[0].values['files'], 'all territories share the same files')


def check_credits(t, db, errors):
    pages = [row.values['page'] for row in t.rows]
    expect(errors, t.where, pages == sorted(pages), 'the credits are sorted by page')
    for page, count in ((2, 41), (3, 85), (4, 83)):
        expect(errors, t.where, pages.count(page) == count, 'page %d has %d rows' % (page, count))


def check_mission(t, db, errors):
    for row in t.rows:
        v = row.values
        if v['flags'] & 0x8000000:
            expect(errors, row.where, v['successor'] < MISSIONS, 'a map with flag 0x8000000 names its successor')
    worlds = db['s_worldMissions']
    lists = [[] for _ in range(6)]
    for row in t.rows:
        lists[row.values['world']].append(row.index)
    counts = [362, 20, 168, 183, 123, 24]
    for w in range(6):
        expect(errors, t.where, len(lists[w]) == counts[w], 'world %d holds %d maps, not %d' % (w, counts[w], len(lists[w])))
    for row in worlds.rows:
        if row.index < 6:
            expect(errors, row.where, row.values['maps'] == lists[row.index],
                   "world %d's list must be the maps whose world field is %d, in order" % (row.index, row.index))
    if len(worlds.rows) > 1:
        row = worlds.rows[1]
        expect(errors, row.where, row.values['maps'][:4] == [143, 145, 146, 147], 'world 1 starts with maps 143, 145, 146, 147')


def check_world_map(t, db, errors):
    worlds = db['s_worldData'].rows
    counts = {'chunk': [512, 32, 192, 32, 192, 32, 128], 'parchment': [32, 2, 12, 8, 12, 8, 8],
              'satellite': [8, 2, 4, 2, 4, 2, 8]}
    for row in t.rows:
        if row.index >= len(worlds):
            break
        w = worlds[row.index].values
        for kind in ('chunk', 'parchment', 'satellite'):
            files = row.values[kind]
            size = w[kind + 'CX'] * w[kind + 'CY']
            expect(errors, row.where, len(files) == size,
                   'world %d has %d %s tiles (%s CX x CY), not %d' % (row.index, size, kind, kind, len(files)))
            if row.index < 7:
                expect(errors, row.where, len(files) == counts[kind][row.index],
                       'world %d has %d %s tiles' % (row.index, counts[kind][row.index], kind))
    missing = {0: [0, 1], 1: [0, 3, 7]}
    for world, tiles in missing.items():
        if world < len(t.rows):
            row = t.rows[world]
            for k in tiles:
                expect(errors, row.where, k < len(row.values['chunk']) and row.values['chunk'][k] is None,
                       'chunk tile %d of world %d is missing (null)' % (k, world))


def check_mission_chapter(t, db, errors):
    for row in t.rows:
        for name in ('mapA', 'mapB', 'mapC'):
            expect(errors, row.where, row.values[name] <= MISSIONS, '%s is a map id or 880' % name)


def key_groups(db):
    return [r.values for r in db['s_keyNumbered'].rows]


def check_key_numbered(t, db, errors):
    for row in t.rows:
        v = row.values
        expect(errors, row.where, v['first'] <= v['last'], 'a numbered range ends after it begins')
        expect(errors, row.where, v['last'] < KEYS or KEY_FIRST <= v['first'] and v['last'] < KEY_TERM,
               'a numbered range holds keys (0 to 116) or key actions (128 to 297)')


def check_key_info(t, db, errors):
    given = {128: (1417, 1418), 129: (1421, 1422), 143: (50552, 50553), 229: (80955, 80956)}
    for row in t.rows:
        v = row.values
        if not row.ph:
            expect(errors, row.where, v['label'] == v['name'] + 1, "a key action's label is its name plus 1")
    for action, (name, label) in given.items():
        row = t.rows[action - KEY_FIRST] if action - KEY_FIRST < len(t.rows) else None
        if row:
            expect(errors, row.where, (row.values['name'], row.values['label']) == (name, label) and not row.ph,
                   'action %d has name %d and label %d' % (action, name, label))
    for g in key_groups(db):
        if g['first'] >= KEY_FIRST:
            names = {t.rows[a - KEY_FIRST].values['name'] for a in range(g['first'], g['last'] + 1)
                     if a - KEY_FIRST < len(t.rows)}
            expect(errors, t.where, len(names) == 1, 'actions %d to %d share one text' % (g['first'], g['last']))


def check_key_text(t, db, errors):
    for g in key_groups(db):
        if g['last'] < KEYS and g['last'] < len(t.values):
            expect(errors, t.where, len(set(t.values[g['first']:g['last'] + 1])) == 1,
                   'keys %d to %d share one text' % (g['first'], g['last']))


def check_key_default(t, db, errors):
    for k, v in enumerate(t.values):
        expect(errors, t.where, v < KEYS or KEY_FIRST <= v < KEY_TERM, 'key %d is bound to %d, neither a key nor an action' % (k, v))


ATTRIB_PROFESSIONS = {1: (range(17, 22), 17), 2: (range(22, 26), 23), 3: (range(13, 17), 16),
                      4: (range(4, 8), 6), 5: (range(0, 4), 0), 6: (range(8, 13), 12),
                      7: ([29, 30, 31, 35], 35), 8: ([32, 33, 34, 36], 36), 9: (range(37, 41), 40),
                      10: (range(41, 45), 44), 11: ([26, 27, 28] + list(range(45, 51)), None)}


def check_attrib(t, db, errors):
    owner = {}
    for prof, (attribs, primary) in ATTRIB_PROFESSIONS.items():
        for a in attribs:
            owner[a] = (prof, 1 if a == primary else 0)
    for row in t.rows:
        v = row.values
        if row.index in owner:
            prof, flags = owner[row.index]
            expect(errors, row.where, v['profession'] == prof, 'attribute %d belongs to profession %d' % (row.index, prof))
            expect(errors, row.where, v['flags'] & 1 == flags,
                   'attribute %d %s the primary attribute of its profession' % (row.index, 'is' if flags else 'is not'))
        if row.ph:
            continue
        low, high = (2078, 2151) if row.index <= 36 else (34005, 100266)
        expect(errors, row.where, low <= v['name'] <= high and low <= v['description'] <= high,
               'the texts of attribute %d lie between %d and %d' % (row.index, low, high))
    given = {0: (2078, 2079), 36: (2146, 2147)}
    for index, texts in given.items():
        row = t.rows[index]
        expect(errors, row.where, (row.values['name'], row.values['description']) == texts,
               'attribute %d has the texts %d and %d' % (index, texts[0], texts[1]))
    first = [r for r in t.rows[:37]]
    used = [r.values[k] for r in first if not r.ph for k in ('name', 'description')]
    expect(errors, t.where, len(used) == len(set(used)), 'attributes 0 to 36 have texts of their own')
    if not any(r.ph for r in first):
        expect(errors, t.where, sorted(used) == list(range(2078, 2152)), 'attributes 0 to 36 use the texts 2078 to 2151')


def check_attrib_order(t, db, errors):
    attribs = db['s_attrib'].rows
    order = t.values
    if not expect(errors, t.where, sorted(order) == list(range(len(attribs))), 'the order lists every attribute once'):
        return
    profs = [attribs[a].values['profession'] for a in order]
    expect(errors, t.where, profs == sorted(profs), 'the order is sorted by profession')


def check_title(t, db, errors):
    zero = {0, 3, 4, 5, 6, 15, 16, 22, 23, 44, 45, 46, 47}
    names = {0: 16419, 1: 27516, 2: 27524, 3: 32056, 47: 88535}
    for row in t.rows:
        expect(errors, row.where, row.values['flag'] == (0 if row.index in zero else 1),
               'title %d has flag %d' % (row.index, 0 if row.index in zero else 1))
        if row.index in names:
            expect(errors, row.where, row.values['name'] == names[row.index], 'title %d is named %d' % (row.index, names[row.index]))


def check_hero(t, db, errors):
    prices = {0: 0, 16: 999999, 17: 7777, 37: 10000}
    for row in t.rows:
        v = row.values
        want = prices.get(row.index)
        if want is not None:
            expect(errors, row.where, v['price'] == want, 'hero %d costs %d' % (row.index, want))
        elif not row.ph:
            expect(errors, row.where, v['price'] in (3000, 6000), 'hero %d costs 3000 or 6000' % row.index)
        expect(errors, row.where, v['picture'] == (0 if row.index == 0 else 157942),
               'hero %d has picture %d' % (row.index, 0 if row.index == 0 else 157942))
        if row.index == 0:
            expect(errors, row.where, (v['name'], v['text2'], v['text3']) == (TEXT_NONE,) * 3, 'hero 0 has no texts')


COUNTRY_CODES = ("AF AL DZ AD AR AU AT BY BE BA BR BG CA CL CN CO CR HR CY CZ DK EC EG SV EE FO FI FR DE GI GR "
                 "GL HK HU IS IN ID IE IL IT JP JO KP KR LV LB LI LT LU MK MY MT MX MD MC MA NL NZ NO PK PE PH "
                 "PL PT PR RO RU SM SA RS SG SK SI ZA ES SE CH TW TH TR UM UA AE GB US VA VE ME AO AG AM AW AZ "
                 "BS BH BD BB BZ BJ BM BO BW BN BF BI KH CM CV KY TD CG CU DJ DM DO ET FK FJ GF PF GA GM GH GD "
                 "GP GT GN GY HT AN HN IR IQ CI JM KZ KE KW KG LA LS LY MO MG MW MV MQ MR MU YT MN MZ MM NA NP "
                 "AN NC NI NE NG OM PA PG PY QA RW LC SV SN SC SK SO LK KN LC VC SD SR PF TJ TZ AU TG TO TT TN "
                 "TM TV UG UY UZ VU VN YE ZM ZW").split()


def check_country(t, db, errors):
    codes = [row.values['code'] for row in t.rows]
    expect(errors, t.where, codes == COUNTRY_CODES, 'the country codes are the 196 given, in order')
    names = [row.values['name'] for row in t.rows]
    expect(errors, t.where, names[:5] == [203, 204, 205, 206, 207], 'the country names start 203 to 207')
    expect(errors, t.where, names[-5:] == list(range(40202, 40207)), 'the country names end 40202 to 40206')


def check_state(t, db, errors):
    names = [row.values['name'] for row in t.rows]
    expect(errors, t.where, names == list(range(40400, 40461)), 'the state names are 40400 to 40460 in order')


SKILLS = 3436
SKILLFLAG_ELITE = 0x4
# Rows of the sealed-deck pool table in dealing order: profession, fixed skills, pool sizes
# (common, first group, second group, elite) and the counts of a deck of 20.
SEALED_DECK_GIVEN = [(7, [814], 69, 9, 5, 24, 17, 3), (5, [40], 101, 0, 0, 32, 20, 5), (4, [115], 100, 5, 0, 34, 20, 5),
                     (6, [180], 107, 0, 0, 35, 20, 5), (3, [SKILLS], 104, 0, 0, 35, 16, 4), (1, [1], 102, 0, 0, 36, 17, 3),
                     (2, [446, 3068], 102, 0, 0, 35, 19, 4), (10, [1506], 67, 0, 0, 15, 17, 3),
                     (8, [SKILLS], 65, 19, 0, 25, 16, 4), (9, [1584], 68, 0, 0, 15, 17, 3)]
SEALED_DECK_POOLS = ('common', 'group1', 'group2', 'elite')
SEALED_DECK_STARTS = {'common': [1018, 1027, 1028, 926], 'group1': [779, 1024, 948], 'group2': [780, 1988, 1021],
                      'elite': [799, 781, 987]}


def check_skill(t, db, errors):
    for row in t.rows:
        v = row.values
        expect(errors, row.where, not (v['energy'] and v['adrenaline']), 'skill %d has both an energy and an adrenaline cost' % row.index)


SKILL_ENERGIES = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 25, 40, 60, 90, 135, 200, -1]
SEALED_DECK_LISTS = {'s_sealedDeckShared': [0, 2], 's_sealedDeckMap': [796] + list(range(823, 837)),
                     's_sealedDeckOpenMap': list(range(721, 726))}


def check_energy(t, db, errors):
    expect(errors, t.where, t.values == SKILL_ENERGIES, 'the energy costs are %s' % ', '.join(map(str, SKILL_ENERGIES)))


def check_sealed_deck_list(t, db, errors):
    given = SEALED_DECK_LISTS[t.name]
    expect(errors, t.where, t.values == given, '%s holds %s' % (t.name, runs_text(given)))

def check_sealed_deck(t, db, errors):
    skills = db['s_skill'].rows
    seen = {s: 'the shared skills' for s in db['s_sealedDeckShared'].values}
    for row, given in zip(t.rows, SEALED_DECK_GIVEN):
        v = row.values
        prof, fixed, sizes, counts = given[0], given[1], given[2:6], given[6:]
        if not expect(errors, row.where, v['profession'] == prof, 'row %d deals profession %d' % (row.index, prof)):
            continue
        expect(errors, row.where, v['fixed'] == fixed, 'profession %d has the fixed skills %s' % (prof, ', '.join(map(str, fixed))))
        expect(errors, row.where, (v['normalCount'], v['eliteCount']) == counts,
               'a deck of 20 of profession %d holds %d normal and %d elite skills' % (prof, counts[0], counts[1]))
        for name, size in zip(SEALED_DECK_POOLS, sizes):
            pool = v[name]
            expect(errors, row.where, len(pool) == size, 'profession %d: the %s pool holds %d skills, not %d' % (prof, name, size, len(pool)))
            if row.index == 0:
                start = SEALED_DECK_STARTS[name]
                expect(errors, row.where, pool[:len(start)] == start,
                       'profession 7: the %s pool starts with %s' % (name, ', '.join(map(str, start))))
            for skill in pool:
                if not expect(errors, row.where, skill < len(skills), 'pool skill %d is no skill' % skill):
                    continue
                s = skills[skill].values
                expect(errors, row.where, s['profession'] == prof,
                       'pool skill %d is of profession %d, not %d' % (skill, s['profession'], prof))
                expect(errors, row.where, bool(s['flags'] & SKILLFLAG_ELITE) == (name == 'elite'),
                       'pool skill %d %s elite' % (skill, 'must be' if name == 'elite' else 'must not be'))
        for skill in v['fixed'] + [s for name in SEALED_DECK_POOLS for s in v[name]]:
            if skill == SKILLS:
                continue
            if skill in seen:
                errors.add(row.where, 'skill %d is dealt by %s and by profession %d' % (skill, seen[skill], prof))
            seen[skill] = 'profession %d' % prof


def text(name, **kw):
    return F(name, 'text', default=TEXT_NONE, **kw)


def u32(name, **kw):
    return F(name, 'u32', **kw)


def text_array(name, module, count, **kw):
    return Table(name, module, 'array', elem=text('entry'), count=count, **kw)


ZERO = dict(default=0)


# Colour tables.
ITEM_MATERIALS = 50
ITEM_COLORS = 14
COLOR_IDENTITY = (0x80, 0x40, 0x00, 0x40, 0x80)
COLOR_HAIR = 243
COLOR_SKIN = 161
# Colour list sizes per race, professions 1 to 10 (profession 0 has none).
COLOR_INFO_COUNTS = {
    'Hair': [[8, 7, 5, 11, 8, 10, 0, 0, 0, 0], [8, 8, 5, 11, 8, 10, 7, 7, 0, 0], [16] * 6 + [0, 0, 16, 16], [2] + [0] * 9],
    'Skin': [[8, 7, 7, 7, 6, 9, 0, 0, 0, 0], [7, 7, 6, 6, 6, 6, 6, 7, 0, 0], [8] * 6 + [0, 0, 8, 8], [2] + [0] * 9],
}
COLOR_LISTS = {'Hair': (COLOR_HAIR, 62), 'Skin': (COLOR_SKIN, 41)}
ITEM_COLOR_QUANT = [(2, 14, -0.25, 0.0), (2, 12, 0.5, 1.25), (5, 7, 0.0, 6.2831855), (5, 2, 0.0, 2.214), (2, 0, 1.0, 1.3)]
COLOR_GUILD = [(1.0, 0.0, 1.0, 1.0, -0.4, 0.4), (1.0, 0.6, 1.0, 1.0, -0.1, 0.3), (1.0, 0.73, 0.8, 0.7, -0.15, 0.3),
               (1.0, 0.96, 1.0, 0.5, -0.1, 0.7), (1.0, 1.41, 1.0, 0.2, -1.0, 0.1), (1.0, 1.8, 0.6, 1.0, -0.1, 0.3),
               (1.0, 0.9, 1.0, 1.0, 0.1, 0.5), (1.0, 2.78, 0.8, 0.8, -0.1, 0.35), (1.0, 4.16, 1.0, 1.0, -0.3, 0.3),
               (1.0, 3.84, 0.9, 0.8, -0.5, 0.0), (1.0, 3.42, 1.0, 1.0, -0.1, 0.6), (1.0, 5.32, 0.8, 0.4, -0.3, 0.3),
               (1.0, 4.83, 0.8, 0.69, -0.1, 0.5), (1.0, 5.55, 1.0, 0.15, -0.4, 0.7), (1.0, 5.9, 0.8, 0.6, -0.05, 0.5),
               (1.0, 0.0, 0.0, 1.0, -0.2, 0.6)]
COLOR_NUMBERED = [(0xff0000ff, 0xff99ccff, 2174, (0, 1.0, 3.89, 0.59, 1.0)),
                  (0xffff0000, 0xffff9999, 2175, (0, 1.0, 0.0, 1.01, 1.0)),
                  (0xffffff00, 0xffffff99, 2176, (0, 1.0, 1.05, 1.18, 1.08)),
                  (0xff00ffff, 0xff99ffff, 2177, (0, 1.0, 3.0, 0.73, 1.0)),
                  (0xffff00ff, 0xffff99ff, 2178, (0, 1.0, 4.68, 0.66, 1.09)),
                  (0xff00ff00, 0xff99ff99, 2179, (0, 1.0, 1.89, 0.73, 1.0)),
                  (0xff606060, 0xffcccccc, 2180, (0, 1.0, 0.0, 0.0, 1.0))]


def color_record_fields():
    return [F('c%d' % k, 'u8', default=v) for k, v in enumerate(COLOR_IDENTITY)]


def color_tables():
    T = [Table('s_itemMaterialColor', 'ConstItem', 'records', rows=ITEM_MATERIALS * ITEM_COLORS,
               ctype='ConstColorRecord', fields=color_record_fields()),
         Table('s_itemColorQuant', 'ConstItemColor', 'records', rows=5, ctype='ConstItemColorQuant', exact=True,
               fields=[u32('bits', rng=(1, 8)), u32('shift', rng=(0, 15)), F('minimum', 'f32'), F('maximum', 'f32')]),
         Table('s_itemDyeIndex', 'ConstItemColor', 'array', elem=u32('color', rng=(2, ITEM_COLORS - 1)), count=8,
               exact=True),
         Table('s_colorGuild', 'ConstColor', 'records', rows=16, ctype='ConstColorGuildRow', exact=True,
               fields=[F(k, 'f32') for k in ('contrast', 'hue', 'saturation', 'lightness', 'low', 'high')]),
         Table('s_colorNumbered', 'ConstColor', 'records', rows=7, ctype='ConstColorNumbered', exact=True,
               fields=[u32('argb'), u32('light'), text('text'), F('adjust', 'f32', 5)])]
    for kind, (size, _) in COLOR_LISTS.items():
        module = 'ConstColor' + kind
        T.append(Table('s_color%sInfo' % kind, module, 'records', rows=44, ctype='ConstColorInfo', exact=True,
                       emit='grid:11', fields=[u32('first', rng=(0, size)), u32('count', rng=(0, size))]))
        for sex in (0, 1):
            T.append(Table('s_color%s%d' % (kind, sex), module, 'records', rows=size, ctype='ConstColorRecord',
                           fields=color_record_fields()))
        T.append(Table('s_color%sFlags' % kind, module, 'array', elem=u32('flag', rng={0, 1}), count=size))
    return T


def check_item_material_color(t, db, errors):
    given = {(0, 2): (0x80, 0x40, 0x92, 0x22, 0x4a), (0, 13): (0xd2, 0x5f, 0xfa, 0x50, 0xd2)}
    for row in t.rows:
        material, color = divmod(row.index, ITEM_COLORS)
        want = COLOR_IDENTITY if color < 2 else given.get((material, color))
        if want is not None:
            values = tuple(row.values['c%d' % k] for k in range(5))
            expect(errors, row.where, values == want and not row.ph, 'material %d, colour %d is %s'
                   % (material, color, ' '.join('%02x' % v for v in want)))


def f32_equal(a, b):
    return struct.unpack('<f', struct.pack('<f', a)) == struct.unpack('<f', struct.pack('<f', b))


def check_item_color_quant(t, db, errors):
    for row, want in zip(t.rows, ITEM_COLOR_QUANT):
        v = row.values
        got = (v['bits'], v['shift'], v['minimum'], v['maximum'])
        expect(errors, row.where, got[:2] == want[:2] and all(f32_equal(a, b) for a, b in zip(got[2:], want[2:])),
               'quantisation row %d is %s' % (row.index, ' '.join(str(x) for x in want)))


def check_item_dye_index(t, db, errors):
    expect(errors, t.where, t.values == [9, 2, 3, 4, 5, 6, 7, 8], 'the dye-index map is 9 2 3 4 5 6 7 8')


def check_color_guild(t, db, errors):
    keys = ('contrast', 'hue', 'saturation', 'lightness', 'low', 'high')
    for row, want in zip(t.rows, COLOR_GUILD):
        expect(errors, row.where, all(f32_equal(row.values[k], w) for k, w in zip(keys, want)),
               'guild colour %d is %s' % (row.index, ' '.join(str(x) for x in want)))


def check_color_numbered(t, db, errors):
    for row, (argb, light, text_id, adjust) in zip(t.rows, COLOR_NUMBERED):
        v = row.values
        ok = (v['argb'], v['light'], v['text']) == (argb, light, text_id) and \
            all(f32_equal(a, b) for a, b in zip(v['adjust'], adjust))
        expect(errors, row.where, ok, 'numbered colour %d is 0x%08x 0x%08x %d %s'
               % (row.index + 1, argb, light, text_id, ' '.join(str(x) for x in adjust)))


def check_color_info(kind):
    def check(t, db, errors):
        size, ones = COLOR_LISTS[kind]
        position = 0
        for row in t.rows:
            race, profession = divmod(row.index, 11)
            want = 0 if profession == 0 else COLOR_INFO_COUNTS[kind][race][profession - 1]
            v = row.values
            expect(errors, row.where, v['count'] == want,
                   '%s colours of race %d, profession %d: %d, not %d' % (kind.lower(), race, profession, want, v['count']))
            expect(errors, row.where, v['first'] == position,
                   'the %s list of race %d, profession %d starts at %d' % (kind.lower(), race, profession, position))
            position = v['first'] + v['count']
        for name in ('s_color%s0' % kind, 's_color%s1' % kind):
            expect(errors, t.where, len(db[name].rows) == position,
                   '%s holds %d colours but %s reaches %d' % (name, len(db[name].rows), t.name, position))
        flags = db['s_color%sFlags' % kind]
        expect(errors, t.where, len(flags.values) == position,
               '%s holds %d flags but %s reaches %d' % (flags.name, len(flags.values), t.name, position))
        expect(errors, flags.where, flags.values.count(1) == ones, '%s sets %d flags' % (flags.name, ones))
    return check


COLOR_CHECKS = {
    's_itemMaterialColor': check_item_material_color, 's_itemColorQuant': check_item_color_quant,
    's_itemDyeIndex': check_item_dye_index, 's_colorGuild': check_color_guild, 's_colorNumbered': check_color_numbered,
    's_colorHairInfo': check_color_info('Hair'), 's_colorSkinInfo': check_color_info('Skin'),
}


# Item tables.
ITEM_ATTRIBUTES = 559
ITEM_BOOKS = 33
ITEM_DESCRIPTIONS = 356
ITEM_ELEMENTS = 41
ITEM_FORMULAS = 1498
ITEM_STARTER_TYPES = 6
ITEM_STARTER_SLOTS = 5 * ITEM_STARTER_TYPES * 11
ITEM_PVP_ITEM_COUNT = 340
ITEM_PVP_UNLOCK_COUNT = 390
ITEM_DYE_TEXTS = [2156, 2157, 2158, 2159, 2160, 2161, 2162, 2163, 2164, 2165, 2166, 53231, 53649, 92318]
ITEM_ATTRIBUTES_WITHOUT_TEXT = 300
ITEM_DESCRIPTION_FIRST = [55112, 55763, 55759, 55761, 55760]
ITEM_BOOKS_EMPTY = {5, 16, 17, 18, 19}
ITEM_FORMULAS_WITHOUT_SECOND_COST = 1478


def item_tables():
    return [
        text_array('s_itemAttribute', 'ConstItem', ITEM_ATTRIBUTES),
        text_array('s_itemDescription', 'ConstItem', ITEM_DESCRIPTIONS),
        text_array('s_itemColor', 'ConstItem', ITEM_COLORS, exact=True),
        Table('s_itemElement', 'ConstItem', 'records', rows=ITEM_ELEMENTS, ctype='ConstItemElement',
              fields=[text('name'), u32('kind', rng=(0, 3)), u32('number', rng=(0, 37), **ZERO)]),
        Table('s_itemFormula', 'ConstItem', 'records', rows=ITEM_FORMULAS, ctype='ConstItemFormula',
              fields=[u32('key', **ZERO), u32('gold', default=1), u32('secondCost', rng={0, 1, 15}, **ZERO),
                      u32('materials', count='list', group=4, ctype='ConstItemMaterial', **ZERO)]),
        Table('s_itemBook', 'ConstItem', 'records', rows=ITEM_BOOKS, ctype='ConstItemBook', fields=[
            u32('id', rng=(0, ITEM_BOOKS)), u32('kind', rng=(0, 4)), u32('flags', rng={0, 1, 3}, **ZERO), text('title'),
            F('picture', 'file', **ZERO),
            u32('pages', count='list', group=4, ctype='ConstItemBookPage', span='range', **ZERO)]),
        Table('s_itemStarter', 'ConstItem', 'array', elem=u32('item', **ZERO), count=ITEM_STARTER_SLOTS),
        Table('s_itemStarterType', 'ConstItem', 'array', elem=u32('itemType', **ZERO), count=ITEM_STARTER_SLOTS),
        Table('s_itemPvpItem', 'ConstItemPvp', 'records', rows=ITEM_PVP_ITEM_COUNT, ctype='ConstItemPvpItem', fields=[
            F('model', 'file'), text('name'), u32('itemType', **ZERO), u32('icon', **ZERO),
            u32('profession', rng=(0, 10), **ZERO), u32('class', rng={0, 2, 3}, **ZERO), u32('flags', **ZERO),
            u32('modifiers', count='list', **ZERO)]),
        Table('s_itemPvpUnlock', 'ConstItemPvp', 'records', rows=ITEM_PVP_UNLOCK_COUNT, ctype='ConstItemPvpUnlock',
              fields=[F('model', 'file'), text('name'), u32('itemType', **ZERO), u32('class', rng={0, 2, 3}, **ZERO),
                      u32('iconFlags', **ZERO), u32('state', rng=(0, 2), **ZERO), u32('profession', rng=(0, 11), default=11),
                      u32('unlock', **ZERO), u32('modifiers', count='list', **ZERO)]),
    ]


def check_item_attribute(t, db, errors):
    given = [v for v, ph in zip(t.values, t.value_ph) if not ph]
    for k, (v, ph) in enumerate(zip(t.values, t.value_ph)):
        if not ph:
            expect(errors, t.where, v == TEXT_NONE or 2004 <= v <= 92318,
                   'attribute %d: a text id is %d (none) or lies between 2004 and 92318' % (k, TEXT_NONE))
    none = given.count(TEXT_NONE)
    if any(t.value_ph) or t.placeholder:
        expect(errors, t.where, none <= ITEM_ATTRIBUTES_WITHOUT_TEXT and
               len(given) - none <= ITEM_ATTRIBUTES - ITEM_ATTRIBUTES_WITHOUT_TEXT,
               '%d attributes have no text, %d have one' % (ITEM_ATTRIBUTES_WITHOUT_TEXT,
                                                          ITEM_ATTRIBUTES - ITEM_ATTRIBUTES_WITHOUT_TEXT))
    else:
        expect(errors, t.where, none == ITEM_ATTRIBUTES_WITHOUT_TEXT,
               '%d attributes have no text, not %d' % (ITEM_ATTRIBUTES_WITHOUT_TEXT, none))


def check_item_description(t, db, errors):
    n = len(ITEM_DESCRIPTION_FIRST)
    expect(errors, t.where, t.values[:n] == ITEM_DESCRIPTION_FIRST and not any(t.value_ph[:n]),
           'the descriptions start with %s' % ', '.join(map(str, ITEM_DESCRIPTION_FIRST)))


def check_item_color(t, db, errors):
    expect(errors, t.where, t.values == ITEM_DYE_TEXTS, 'the dye colours are %s' % ', '.join(map(str, ITEM_DYE_TEXTS)))


def item_element_kind(index):
    if index < 12:
        return 3 if index == 7 else 1
    return 2 if index in (28, 38, 39, 40) else 0


def check_item_element(t, db, errors):
    for row in t.rows:
        want = item_element_kind(row.index)
        expect(errors, row.where, row.values['kind'] == want, 'element %d is of kind %d' % (row.index, want))


def check_item_formula(t, db, errors):
    without = 0
    for row in t.rows:
        v = row.values
        materials = v['materials']
        expect(errors, row.where, 1 <= len(materials) <= 4, 'formula %d has 1 to 4 materials, not %d' % (row.index, len(materials)))
        for m in materials:
            expect(errors, row.where, m[0] < ITEM_ELEMENTS, 'formula %d: material %d is no element' % (row.index, m[0]))
        without += v['secondCost'] == 0
    if not t.placeholder and not any(row.ph for row in t.rows):
        expect(errors, t.where, without == ITEM_FORMULAS_WITHOUT_SECOND_COST,
               '%d formulas have no second cost, not %d' % (ITEM_FORMULAS_WITHOUT_SECOND_COST, without))


def check_item_book(t, db, errors):
    for row in t.rows:
        v = row.values
        if row.index in ITEM_BOOKS_EMPTY:
            expect(errors, row.where, (v['id'], v['kind'], v['pages']) == (ITEM_BOOKS, 4, []) and not row.ph,
                   'row %d holds no book: id %d, kind 4, no pages' % (row.index, ITEM_BOOKS))
        else:
            expect(errors, row.where, v['id'] == row.index and v['kind'] < 4,
                   'book %d has its own id and a kind of 0 to 3' % row.index)


def check_item_starter(t, db, errors):
    types = db['s_itemStarterType']
    for k in range(ITEM_STARTER_SLOTS):
        chapter0, rest = divmod(k, ITEM_STARTER_TYPES * 11)
        kind, profession = divmod(rest, 11)
        item, item_ph = t.values[k], t.value_ph[k]
        item_type, type_ph = types.values[k], types.value_ph[k]
        where = 'chapter %d, type %d, profession %d' % (chapter0 + 1, kind, profession)
        if (chapter0, kind, profession) == (0, 0, 1):
            expect(errors, t.where, (item, item_type) == (91, 19) and not item_ph and not type_ph,
                   '%s holds item 91 of item type 19' % where)
        elif chapter0 >= 3 or kind == 5:
            want_type = 6 if (chapter0, kind, profession) == (0, 5, 1) else 0
            expect(errors, t.where, (item, item_type) == (0, want_type) and not item_ph and not type_ph,
                   '%s holds no item, item type %d' % (where, want_type))


def check_item_pvp_unlock(t, db, errors):
    for row in t.rows:
        count = len(row.values['modifiers'])
        expect(errors, row.where, count in (3, 5), 'unlock %d has 3 or 5 modifiers, not %d' % (row.index, count))


ITEM_CHECKS = {
    's_itemAttribute': check_item_attribute, 's_itemDescription': check_item_description, 's_itemColor': check_item_color,
    's_itemElement': check_item_element, 's_itemFormula': check_item_formula, 's_itemBook': check_item_book,
    's_itemStarter': check_item_starter, 's_itemPvpUnlock': check_item_pvp_unlock,
}


# Appearance, costume and composite tables.
CHAR_APPEARANCES = 8
CHAR_PROFESSIONS = 11
APPEARANCE_SETS = 3


def span(a, b):
    return list(range(a, b + 1))


# Choice counts per (property, set): sex 0, sex 1, for professions 1 to 10. Properties 1 and 7
# are the hair and skin colours, whose counts are those of the colour lists of races 0 to 2.
APPEARANCE_COUNTS = {
    (0, 0): ([9, 11, 10, 11, 12, 11, 0, 0, 0, 0], [16, 13, 11, 15, 13, 12, 0, 0, 0, 0]),
    (0, 1): ([7] * 8 + [0, 0], [7, 7, 7, 7, 7, 8, 7, 7, 0, 0]),
    (0, 2): ([8] * 6 + [0, 0, 10, 8], [8] * 6 + [0, 0, 9, 9]),
    (2, 0): ([9, 10, 12, 9, 8, 9, 0, 0, 0, 0], [10, 10, 10, 11, 10, 9, 0, 0, 0, 0]),
    (2, 1): ([9, 8, 8, 8, 8, 9, 8, 9, 0, 0], [10] * 8 + [0, 0]),
    (2, 2): ([9, 9, 10, 10, 9, 9, 0, 0, 11, 12], [9, 9, 8, 11, 9, 9, 0, 0, 13, 11]),
}
APPEARANCE_COLORS = {1: 's_colorHairInfo', 7: 's_colorSkinInfo'}
# Join tables: per profession (and sex for property 2) the set-0 count, the stored index of
# each choice of sets 1 and 2, and the total.
JOIN_NONE = (0, [], [], 0)
JOIN_HAIR = [JOIN_NONE, (8, [5, 2, 0, 6, 3, 1, 4, 7], span(8, 23), 24), (7, [7, 8, 4, 0, 2, 3, 9, 10], span(11, 26), 27),
             (5, [5, 6, 3, 7, 1], span(8, 23), 24), (11, [3, 2, 4, 8, 6, 1, 7, 0, 11, 10, 9], span(12, 27), 28),
             (8, [8, 7, 9, 10, 5, 11, 12, 13], span(14, 29), 30), (10, [10, 0, 4, 2, 11, 12, 1, 13, 6, 5], span(14, 29), 30),
             (0, span(0, 6), [], 7), (0, span(0, 6), [], 7), (0, [], span(0, 15), 16), (0, [], span(0, 15), 16)]
JOIN_APPEARANCE2 = [JOIN_NONE, JOIN_NONE,
                    (9, span(9, 17), [18, 0] + span(19, 25), 26), (10, span(10, 19), span(20, 28), 29),
                    (10, span(10, 17), span(18, 26), 27), (10, span(10, 19), span(20, 28), 29),
                    (12, [0] + span(12, 18), [0] + span(19, 27), 28),
                    (10, span(10, 15) + [4] + span(16, 18), span(19, 21) + [4] + span(22, 25), 26),
                    (9, span(9, 16), span(17, 26), 27), (11, span(11, 20), span(21, 31), 32),
                    (8, span(8, 15), span(16, 24), 25), (10, span(10, 19), span(20, 28), 29),
                    (9, span(9, 17), span(18, 26), 27), (9, span(9, 18), span(19, 27), 28),
                    (0, span(0, 7), [], 8), (0, span(0, 9), [], 10), (0, span(0, 8), [], 9), (0, span(0, 9), [], 10),
                    (0, [], span(0, 10), 11), (0, [], span(0, 12), 13), (0, [], span(0, 11), 12), (0, [], span(0, 10), 11)]
JOIN_SKIN = [JOIN_NONE, (8, [8, 9, 10, 11, 12, 0, 13], span(14, 21), 22), (7, [7, 8, 9, 10, 11, 0, 12], span(13, 20), 21),
             (7, [7, 8, 9, 10, 11, 0], span(12, 19), 20), (7, [7, 8, 9, 10, 11, 0], span(12, 19), 20),
             (6, [6, 7, 8, 9, 10, 0], span(11, 17) + [6], 18), (9, [9, 10, 11, 12, 13, 0], span(14, 21), 22),
             (0, span(0, 5), [], 6), (0, span(0, 6), [], 7), (0, [], span(0, 7), 8), (0, [], span(0, 7), 8)]
# Property, rows per profession, given rows.
JOINS = {'s_charHairColorJoin': (1, 1, JOIN_HAIR), 's_charAppearance2Join': (2, 2, JOIN_APPEARANCE2),
         's_charSkinColorJoin': (7, 1, JOIN_SKIN)}
STORED_INDEX_LIMIT = 32  # stored indices of 32 or more are read as 0

COSTUME_BODY_COUNT = 23
COSTUME_HAT_COUNT = 59
COSTUME_BODY_EMPTY = {22, 23}
COSTUME_BODY_GIVEN = {(1, 1): [2544, 2547, 2546, 2545]}
COSTUME_HAT_GIVEN = {1: [2543, 2555, 2567, 2579, 2591, 2627, 2639, 2603, 2615, 2536]}
AURA_NONE = 44
COSTUME_HAT_AURAS = {12: 41, 49: 43, 50: 42}

MODEL_NUM_TEX_BLITIDS = 6
COMPOSITE_COMPONENTS = 8
COMPOSITE_DIMS = [(512, 256), (512, 512), (256, 128), (0, 0), (0, 0), (0, 0)]
COMPOSITE_FORMATS = [15, 19, 19, 27, 27, 27]
COMPOSITE_COMPONENT_OF_TYPE = [8, 8, 8, 3, 6, 4, 5, 7, 7, 7, 0, 0, 2, 2, 6, 3, 4, 2, 5, 1]
# (profession, sex, blit id): {component: rectangles} as far as they are given.
COMPOSITE_GIVEN = {
    (1, 0, 0): {0: [[0, 0, 256, 128]], 3: [[256, 128, 512, 256], [384, 0, 512, 128]], 7: []},
    (1, 1, 0): {0: [[0, 0, 256, 128]], 3: [[256, 128, 512, 256], [384, 0, 512, 128]], 7: []},
    (1, 0, 1): {0: [[384, 448, 512, 512]]},
}


def look_tables():
    T = [Table('s_charAppearance', 'ConstCharAppearance', 'records', rows=CHAR_APPEARANCES * APPEARANCE_SETS * 2,
               ctype='ConstCharAppearanceRow', exact=True, fields=[u32('counts', count=CHAR_PROFESSIONS, rng=(0, 31))])]
    for name, (_, per, _) in JOINS.items():
        T.append(Table(name, 'ConstCharAppearance', 'records', rows=CHAR_PROFESSIONS * per, ctype='ConstCharJoin',
                       exact=True, fields=[u32('set0', rng=(0, 31)), u32('set1', count='list', rng=(0, 31)),
                                           u32('set2', count='list', rng=(0, 31)), u32('total', rng=(0, STORED_INDEX_LIMIT))]))
    T += [Table('s_costumeBody', 'ConstCostume', 'records', rows=COSTUME_BODY_COUNT * 10, ctype='ConstCostumeBody',
                emit='grid:10', fields=[F('files', 'file', 4)]),
          Table('s_costumeHat', 'ConstCostume', 'records', rows=COSTUME_HAT_COUNT, ctype='ConstCostumeHat',
                fields=[F('files', 'file', 10)]),
          Table('s_costumeBodyAura', 'ConstCostume', 'array', elem=u32('aura', rng=(0, AURA_NONE)),
                count=COSTUME_BODY_COUNT, exact=True),
          Table('s_costumeHatAura', 'ConstCostume', 'array', elem=u32('aura', rng=(0, AURA_NONE)),
                count=COSTUME_HAT_COUNT, exact=True),
          Table('s_compositeDims', 'ConstComposite', 'records', rows=MODEL_NUM_TEX_BLITIDS, ctype='Coord2u', exact=True,
                fields=[u32('width'), u32('height')]),
          Table('s_compositeFormat', 'ConstComposite', 'array', elem=u32('format', rng=(0, 27)),
                count=MODEL_NUM_TEX_BLITIDS, exact=True),
          Table('s_compositeComponents', 'ConstComposite', 'array', elem=u32('component', rng=(0, COMPOSITE_COMPONENTS)),
                count=len(COMPOSITE_COMPONENT_OF_TYPE), exact=True),
          Table('s_compositeBlit', 'ConstComposite', 'records', rows=CHAR_PROFESSIONS * 2 * MODEL_NUM_TEX_BLITIDS,
                ctype='ConstCompositeBlit', fields=[u32('bounds', count=COMPOSITE_COMPONENTS + 1, **ZERO),
                                                    F('rects', 'i32', 'list', group=4, ctype='ConstCompositeRect', **ZERO)])]
    return T


def appearance_count(db, prop, chapter, sex, profession):
    return db['s_charAppearance'].rows[(prop * APPEARANCE_SETS + chapter) * 2 + sex].values['counts'][profession]


def check_char_appearance(t, db, errors):
    for row in t.rows:
        prop, rest = divmod(row.index, APPEARANCE_SETS * 2)
        chapter, sex = divmod(rest, 2)
        counts = row.values['counts']
        where = 'property %d, set %d, sex %d' % (prop, chapter, sex)
        if prop in APPEARANCE_COLORS:
            # Set n offers the colours of race n.
            info = db[APPEARANCE_COLORS[prop]].rows
            want = [info[chapter * 11 + p].values['count'] for p in range(CHAR_PROFESSIONS)]
            expect(errors, row.where, counts == want, '%s: the choice counts are the lengths of the %s lists of race %d'
                   % (where, APPEARANCE_COLORS[prop], chapter))
        else:
            given = APPEARANCE_COUNTS.get((prop, chapter))
            want = [0] + given[sex] if given else [0] * CHAR_PROFESSIONS
            expect(errors, row.where, counts == want, '%s: the choice counts are %s' % (where, ' '.join(map(str, want))))


def check_char_join(t, db, errors):
    prop, per, given = JOINS[t.name]
    for row, want in zip(t.rows, given):
        profession, sex = divmod(row.index, per)
        v = row.values
        where = 'property %d, profession %d%s' % (prop, profession, ', sex %d' % sex if per > 1 else '')
        # Choices are counted per sex for property 2 only; the colours are the same for both.
        counts = [appearance_count(db, prop, chapter, sex, profession) for chapter in range(APPEARANCE_SETS)]
        got = [v['set0'], len(v['set1']), len(v['set2'])]
        if not expect(errors, row.where, got == counts, '%s: the sets hold %s choices, as s_charAppearance has it'
                      % (where, ', '.join(map(str, counts)))):
            continue
        # A choice reuses an earlier stored index or takes the next free one.
        stored = v['set0']
        for chapter in (1, 2):
            for local, index in enumerate(v['set%d' % chapter]):
                if index == stored:
                    stored += 1
                elif not expect(errors, row.where, index < stored, '%s: set %d, choice %d joins to %d, which is neither '
                                'an earlier stored index nor the next (%d)' % (where, chapter, local, index, stored)):
                    break
        expect(errors, row.where, v['total'] == stored, '%s: the total is %d' % (where, stored))
        expect(errors, row.where, (v['set0'], v['set1'], v['set2'], v['total']) == want, '%s: the join table is %d [%s] [%s] %d'
               % (where, want[0], runs_text(want[1]) if want[1] else '', runs_text(want[2]) if want[2] else '', want[3]))


def check_costume_body(t, db, errors):
    for row in t.rows:
        chapter0, profession0 = divmod(row.index, 10)
        costume, profession = chapter0 + 1, profession0 + 1
        files = row.values['files']
        if costume in COSTUME_BODY_EMPTY:
            expect(errors, row.where, files == [0] * 4 and not row.ph, 'body set %d is empty' % costume)
        elif (costume, profession) in COSTUME_BODY_GIVEN:
            want = COSTUME_BODY_GIVEN[(costume, profession)]
            expect(errors, row.where, files == want and not row.ph, 'body set %d, profession %d has %s'
                   % (costume, profession, ', '.join(map(str, want))))


def check_costume_hat(t, db, errors):
    for row in t.rows:
        want = COSTUME_HAT_GIVEN.get(row.index + 1)
        if want:
            expect(errors, row.where, row.values['files'] == want and not row.ph,
                   'hat set %d has %s' % (row.index + 1, ', '.join(map(str, want))))


def check_costume_aura(t, db, errors):
    if t.name == 's_costumeBodyAura':
        want = [AURA_NONE] * COSTUME_BODY_COUNT
    else:
        want = [COSTUME_HAT_AURAS.get(n, AURA_NONE) for n in range(1, COSTUME_HAT_COUNT + 1)]
    others = ''.join(', set %d aura %d' % item for item in sorted(COSTUME_HAT_AURAS.items()))
    expect(errors, t.where, t.values == want, '%s: every set has aura %d%s' % (t.name, AURA_NONE,
                                                                           others if t.name == 's_costumeHatAura' else ''))


def check_composite_dims(t, db, errors):
    got = [(row.values['width'], row.values['height']) for row in t.rows]
    expect(errors, t.where, got == COMPOSITE_DIMS, 'the blit dimensions are %s' % ', '.join('%d x %d' % d for d in COMPOSITE_DIMS))


def check_composite_format(t, db, errors):
    expect(errors, t.where, t.values == COMPOSITE_FORMATS, 'the blit formats are %s' % ', '.join(map(str, COMPOSITE_FORMATS)))


def check_composite_components(t, db, errors):
    expect(errors, t.where, t.values == COMPOSITE_COMPONENT_OF_TYPE,
           'the components of the types are %s' % ', '.join(map(str, COMPOSITE_COMPONENT_OF_TYPE)))


def check_composite_blit(t, db, errors):
    dims = db['s_compositeDims'].rows
    for row in t.rows:
        rest, blit = divmod(row.index, MODEL_NUM_TEX_BLITIDS)
        profession, sex = divmod(rest, 2)
        where = 'profession %d, sex %d, blit %d' % (profession, sex, blit)
        bounds, rects = row.values['bounds'], row.values['rects']
        if not expect(errors, row.where, bounds[0] == 0 and bounds[-1] == len(rects) and bounds == sorted(bounds),
                      '%s: the component ranges run in order from 0 to the %d rectangles' % (where, len(rects))):
            continue
        width, height = dims[blit].values['width'], dims[blit].values['height']
        for r in rects:
            expect(errors, row.where, 0 <= r[0] <= r[2] <= width and 0 <= r[1] <= r[3] <= height,
                   '%s: rectangle %s does not lie in the %d x %d texture' % (where, r, width, height))
        parts = {c: rects[bounds[c]:bounds[c + 1]] for c in range(COMPOSITE_COMPONENTS)}
        if blit >= 2:
            # Blit 2 covers its whole texture; blits 3 to 5 have no texture.
            want = {c: [] for c in range(COMPOSITE_COMPONENTS - 1)}
            want[7] = [[0, 0, width, height]]
            expect(errors, row.where, parts == want and not row.ph, '%s covers component 7 only, with {0, 0, %d, %d}'
                   % (where, width, height))
            continue
        for c, want in COMPOSITE_GIVEN.get((profession, sex, blit), {}).items():
            expect(errors, row.where, parts[c] == want, '%s: component %d has %s' % (where, c, want if want else 'no rectangle'))


LOOK_CHECKS = {
    's_charAppearance': check_char_appearance, 's_charHairColorJoin': check_char_join,
    's_charAppearance2Join': check_char_join, 's_charSkinColorJoin': check_char_join,
    's_costumeBody': check_costume_body, 's_costumeHat': check_costume_hat, 's_costumeBodyAura': check_costume_aura,
    's_costumeHatAura': check_costume_aura, 's_compositeDims': check_composite_dims,
    's_compositeFormat': check_composite_format, 's_compositeComponents': check_composite_components,
    's_compositeBlit': check_composite_blit,
}


# Store, guild, account, observer and presentation tables.
STORE_ITEMS = 100


def store_range(first, last):
    return range(first, last + 1)


STORE_PREVIEW = 350602      # the second preview file of every store row
STORE_NAMES = ([32949] * 7 + [32950] * 7 +
               [51655, 51655, 75639, 71951, 69934, 34370, 44250, 44251, 44252, 44253, 44254, 44255, 44256, 51663,
                51664, 51665, 71951] + [57696] * 6 + [57712] * 6 + [57696] * 6 +
               [78154, 78156, 78158, 78160, 78162, 78164, 78166, 80951, 83464, 87713, 87715, 87717, 87719, 87721,
                87723, 88930, 88936, 88939, 88942, 89039, 89041, 89043, 90028, 90030, 90032, 92288, 92290, 92292,
                92297, 92299, 92301, 93068, 93064, 93066, 93070, 93058, 93062, 93068, 94067, 94069, 94071, 96307,
                96309, 96311, 97692, 97694, 97696, 97843, 97845, 97847, 97850])
STORE_CATEGORY_0 = set(store_range(0, 18)) | set(store_range(31, 36)) | set(store_range(43, 48)) | set(store_range(63, 67))
STORE_LIMITS = {19: 26, 58: 250, 59: 250, 60: 250, 61: 4, 87: 8, 88: 8, 89: 8}
STORE_KIND_ROWS = {1: [store_range(0, 18), store_range(30, 36), store_range(43, 48), [56], store_range(63, 67)],
                   2: [store_range(20, 26)], 3: [store_range(27, 29), store_range(49, 53)]}
STORE_KINDS = {r: kind for kind, runs in STORE_KIND_ROWS.items() for run in runs for r in run}
# Rows that sell one thing in several store locales, and the locale of each row in turn.
STORE_TWINS = [(0, [1, 2, 3, 4, 5, 6, 0]), (7, [1, 2, 3, 4, 5, 6, 0]), (31, [1, 2, 3, 4, 5, 6]),
               (37, [1, 2, 3, 4, 5, 6]), (43, [1, 2, 3, 4, 5, 6])]
STORE_TELLING = {0: (34443, 200964, [0, STORE_PREVIEW, 200969]), 7: (32952, 195091, [346663, STORE_PREVIEW, 200971]),
                 19: (34371, 200967, [0, STORE_PREVIEW, 0]), 27: (54219, 257895, [0, STORE_PREVIEW, 257903]),
                 58: (87714, 350590, [0, STORE_PREVIEW, 0]), 99: (97852, 375966, [0, STORE_PREVIEW, 0])}
GUILD_EMBLEMS_GIVEN = {0: 64335, 1: 64337, 2: 64339, 3: 64341, 4: 64343, 5: 64345, 6: 64347, 7: 64349, 8: 64351,
                       9: 66688, 172: 275076, 173: 275078}
TABARD_BASES = [(90043, 170907), (90045, 170909), (90047, 170911), (90049, 170913), (90051, 170915),
                (90053, 170917), (91634, 170919), (91636, 170921), (91638, 170923)]
TABARD_PATTERNS = [64405, 64407, 65794, 64411, 91468, 91469, 65835, 91470, 91471, 91472, 64425, 91473, 91474, 91475,
                   64433, 65839, 91476, 91477, 64441, 91478, 91479, 64447, 91480, 91481, 64453, 64455, 91482, 91640,
                   91642, 91644, 91646, 91648]
GUILD_SERVICE_COSTS = [1000, 10000, 100000, 50000, 100000, 100000, 25000, 50000, 100000, 10000, 25000, 10000, 10000,
                       10000, 10000]
PROMOTIONS = [(91, 164429), (92, 164431), (51763, 205456), (91, 164429), (91, 164429), (92, 164431), (51763, 205456),
              (57877, 326477), (82798, 257830), (82798, 257830)]
PROMOTION_DESCRIPTION = 73491
OBSERVE_CATEGORIES = [2663, 2664, 2665, 2666, 2667, 2668, 2669, 65454, 69103, 69104]
OBSERVE_SUBTYPES = dict([(s, 2683 + s) for s in store_range(1, 13)] + [(14, 34457)] +
                        [(s, 59976 - s) for s in store_range(15, 19)] + [(s, 59986 - s) for s in store_range(20, 24)] +
                        [(100, 2697), (101, 2698), (102, 31743)])
TICKET_NAMES = [59135, 75506] + list(store_range(81892, 81921))
GLOWS = [(148, 94, 0), (0, 148, 64), (0, 0, 192), (0, 128, 0), (128, 0, 128), (192, 0, 0), (167, 135, 233),
         (0, 200, 200), (181, 142, 132), (247, 247, 140), (0, 96, 96)]
NPC_BANGS = [(22568, 330414, 330418), (266103, 330415, 330419), (266104, 330416, 330420), (275832, 330417, 330421),
             (275832, 330417, 330421), (22568, 330414, 330418), (333482, 333484, 333486), (333483, 333485, 333487)]
EFFECTS = 2077              # as an effect id: no effect
EFFECT_HOLE = 2036          # the row that holds EFFECTS and no model
EFFECT_RESTRICTED = {184: (47251, 32051), 209: (52380, 61623), 264: (61641, 14821), 277: (62090, 42100),
                     280: (14888, 47711), 885: (156214, 47711)}
EFFECT_MODELS = {0: 78727, 620: 84214, 1587: 265520, 1588: 265521, 2076: 369351}
AURAS = [281627, 39112, 8365, 39628, 39631, 8374, 61618, 14805, 39634, 39637, 73098, 39640, 39643, 39115, 81420, 8390,
         54949, 67550, 39646, 39649, 8390, 8390, 107551, 15262, 8393, 17374, 8398, 8403, 8406, 17369, 162393, 162398,
         162399, 157717, 162402, 162405, 228504, 299447, 353486, 353489, 359441, 361130, 368336, 368339]
STREAKS = [(0, 0.0, 0, 0, 0, 0, 0), (128, 0.1, 0, 0, -100, 100, 32), (128, 0.1, 0, 0, -100, 100, 64),
           (128, 0.3, 0, 19, 0, -10, 128), (128, 0.3, 0, 6, 50, 10, 128), (128, 0.2, 9192, 35, 10, 30, 192),
           (128, 0.2, 9192, 0, 0, 0, 192), (128, 0.2, 85014, 91, 4, -7, 192), (128, 0.2, 85014, 39, 98, 0, 192),
           (128, 1.5, 9192, -120, -120, -120, 200), (128, 0.5, 0, 46, 20, 125, 100),
           (128, 1.0, 9192, -2, 120, 120, 128), (128, 1.0, 9192, 83, 100, 50, 128), (128, 1.0, 9192, 33, 100, 50, 128),
           (128, 1.0, 9192, 65, 100, 75, 128), (128, 1.0, 9192, 0, 100, 75, 128), (128, 1.0, 9192, 10, 100, 58, 128),
           (128, 1.0, 9192, 40, 100, 58, 128), (128, 1.0, 9192, 72, 42, 91, 128), (128, 1.0, 9192, 50, 100, 78, 128),
           (128, 1.0, 9192, 17, 43, 97, 128), (128, 1.0, 9192, 3, 27, 71, 128)]
STREAK_FIELDS = ('length', 'fadeTime', 'texture', 'hue', 'saturation', 'lightness', 'opacity')
MUSIC_VARIANTS = [0x3060a72d, 0x30000644, 0xdec204ed, 0x301455b5, 0x8f9f524f, 0x38971acc, 0x38ad32da, 0x746f4345,
                  0x8f7126fe, 0x9cf5cebb, 0x30028b4e, 0xf87ce8ba, 0x36e8942e, 0x30034c44, 0x30079165, 0x300bd686,
                  0x36f128d3, 0x3fc40204, 0x4896db35, 0x5169b466, 0x5a3c8d97, 0x5443e1cd, 0x3000074b]
FEATS = [TEXT_NONE, 32475, 32476, 32474, 32477, 32473, 40966, 40968, 40970, 58567, 58567, 62388, 97484]
# Manifest: (count, first id, last id).
MANIFESTS = {'s_manifest0': (4940, 8292, 386902), 's_manifest1': (5640, 8398, 386867), 's_manifest2': (109, 98034, 375966)}


def store_tables():
    T = [Table('s_store', 'ConstStore', 'records', rows=STORE_ITEMS, ctype='ConstStoreItem', index='index', fields=[
        u32('index'), F('category', 'u8', rng=(0, 1)), F('limit', 'u8', rng=(1, 255)), u32('locale', rng=(0, 6)),
        text('name'), u32('previewKind', rng=(0, 3)), text('description'), F('picture', 'file'),
        F('previewFiles', 'file', 3)]),
         Table('s_guildEmblemFile', 'ConstGuild', 'array', elem=F('emblem', 'file'), count=174),
         Table('s_tabardBaseFile', 'ConstGuild', 'records', rows=9, ctype='ConstGuildTabardBase', exact=True,
               fields=[F('files', 'file', 2)]),
         Table('s_tabardPatternFile', 'ConstGuild', 'array', elem=F('pattern', 'file'), count=32, exact=True),
         Table('s_guildService', 'ConstGuild', 'array', elem=u32('cost'), count=15, exact=True),
         Table('s_promotion', 'ConstAccount', 'records', rows=10, ctype='ConstAccountPromotion', exact=True,
               fields=[text('name'), u32('value'), text('description')]),
         text_array('s_categoryName', 'ConstObserve', 10, exact=True),
         text_array('s_subtypeName', 'ConstObserve', 103, exact=True),
         text_array('s_ticketName', 'ConstTournament', 32, exact=True),
         Table('s_glow', 'ConstGlow', 'records', rows=11, ctype='ConstGlowData', index='index', exact=True,
               fields=[u32('index'), F('c0', 'u8'), F('c1', 'u8'), F('c2', 'u8')]),
         Table('s_npcBang', 'ConstNpcBang', 'records', rows=8, ctype='ConstNpcBangData', index='index', exact=True,
               fields=[u32('index'), F('model', 'file'), F('model40', 'file'), F('model80', 'file')]),
         # The index is checked by check_effect: row EFFECT_HOLE breaks the rule.
         Table('s_effect', 'ConstEffect', 'records', rows=EFFECTS, ctype='ConstEffectData', fields=[
             u32('index', rng=(0, EFFECTS)), F('model', 'file'), F('restricted', 'file', **ZERO)]),
         Table('s_aura', 'ConstAura', 'records', rows=len(AURAS), ctype='ConstAuraData', index='index', exact=True,
               fields=[u32('index'), F('model', 'file')]),
         Table('s_streakClass', 'ConstStreak', 'records', rows=len(STREAKS), ctype='ConstStreakClass', exact=True,
               fields=[u32('length'), F('fadeTime', 'f32'), F('texture', 'file'), F('hue', 'i8'),
                       F('saturation', 'i8'), F('lightness', 'i8'), F('opacity', 'u8')]),
         Table('s_musicMode', 'ConstMusic', 'records', rows=len(MUSIC_VARIANTS), ctype='ConstMusicMode', exact=True,
               fields=[u32('mode'), u32('variant')]),
         Table('s_featData', 'ConstFeat', 'records', rows=len(FEATS), ctype='ConstFeatData', exact=True,
               fields=[text('text')])]
    for name, (count, _, _) in sorted(MANIFESTS.items()):
        T.append(Table(name, 'ConstManifest', 'array', elem=F('file', 'file', rng=(1, 0xFFFFFFFF)), count=count))
    return T


def check_store(t, db, errors):
    for row in t.rows:
        v, r = row.values, row.index
        want = (0 if r in STORE_CATEGORY_0 else 1, STORE_LIMITS.get(r, 1), STORE_NAMES[r], STORE_KINDS.get(r, 0))
        expect(errors, row.where, (v['category'], v['limit'], v['name'], v['previewKind']) == want,
               'store row %d has category %d, limit %d, name %d and preview kind %d' % ((r,) + want))
        expect(errors, row.where, v['previewFiles'][1] == STORE_PREVIEW,
               'the second preview file of every store row is %d' % STORE_PREVIEW)
        if r in STORE_TELLING:
            description, picture, files = STORE_TELLING[r]
            expect(errors, row.where, (v['description'], v['picture'], v['previewFiles']) == (description, picture, files)
                   and not row.ph, 'store row %d has description %d, picture %d and preview files %s'
                   % (r, description, picture, ' '.join(map(str, files))))
    twins = {}
    for first, locales in STORE_TWINS:
        for k, locale in enumerate(locales):
            twins[first + k] = (first, locale)
    for row in t.rows:
        first, locale = twins.get(row.index, (None, 0))
        expect(errors, row.where, row.values['locale'] == locale, 'store row %d has locale %d' % (row.index, locale))
        if first is not None and first < len(t.rows):
            a, b = row.values, t.rows[first].values
            expect(errors, row.where, (a['category'], a['name'], a['previewKind']) == (b['category'], b['name'], b['previewKind']),
                   'store row %d sells what row %d sells: the same category, name and preview kind' % (row.index, first))


def check_given_list(given, what):
    def check(t, db, errors):
        expect(errors, t.where, t.values == given, '%s: %s' % (t.name, what))
    return check


def check_guild_emblem(t, db, errors):
    for k, fid in GUILD_EMBLEMS_GIVEN.items():
        expect(errors, t.where, t.values[k] == fid and not t.value_ph[k], 'emblem %d is file %d' % (k, fid))


def check_rows(given, fields, what):
    """An exact table whose rows are the given tuples of its fields."""
    def check(t, db, errors):
        for row, want in zip(t.rows, given):
            got = tuple(row.values[f] for f in fields)
            same = all(f32_equal(a, b) if isinstance(b, float) else a == b for a, b in zip(got, want))
            expect(errors, row.where, same, '%s %d is %s' % (what, row.index, ' '.join(str(x) for x in want)))
    return check


def check_tabard_base(t, db, errors):
    for row, want in zip(t.rows, TABARD_BASES):
        expect(errors, row.where, tuple(row.values['files']) == want, 'tabard base %d is %d %d' % ((row.index,) + want))


def check_subtype_name(t, db, errors):
    want = [OBSERVE_SUBTYPES.get(s, TEXT_NONE) for s in range(len(t.values))]
    expect(errors, t.where, t.values == want, 's_subtypeName: subtypes 1 to 24 and 100 to 102 have the given names, '
           'the others 100298')


def check_effect(t, db, errors):
    for row in t.rows:
        v, r = row.values, row.index
        if r == EFFECT_HOLE:
            expect(errors, row.where, (v['index'], v['model'], v['restricted']) == (EFFECTS, 0, 0) and not row.ph,
                   'row %d holds index %d and no model' % (EFFECT_HOLE, EFFECTS))
            continue
        expect(errors, row.where, v['index'] == r, 'index is %d in row %d' % (v['index'], r))
        model, restricted = EFFECT_RESTRICTED.get(r, (EFFECT_MODELS.get(r), 0))
        expect(errors, row.where, v['restricted'] == restricted,
               'effect %d has %s' % (r, 'restricted-region model %d' % restricted if restricted else 'no restricted-region model'))
        if model is not None:
            expect(errors, row.where, v['model'] == model, 'effect %d has model %d' % (r, model))
    # Skills play their effects by row; the hole would play nothing.
    for row in db['s_skill'].rows:
        for effect in row.values['effects']:
            expect(errors, row.where, effect != EFFECT_HOLE,
                   'skill %d plays effect %d, the row that holds no effect' % (row.index, EFFECT_HOLE))


def check_aura(t, db, errors):
    expect(errors, t.where, [r.values['model'] for r in t.rows] == AURAS, 's_aura: the aura models are the 44 given')


def check_music(t, db, errors):
    for row, variant in zip(t.rows, MUSIC_VARIANTS):
        mode = 4 if row.index < 22 else 0
        expect(errors, row.where, (row.values['mode'], row.values['variant']) == (mode, variant),
               'music %d has mode %d and variant 0x%08x' % (row.index, mode, variant))


def check_manifest(t, db, errors):
    count, first, last = MANIFESTS[t.name]
    ids = t.values
    expect(errors, t.where, ids[0] == first and ids[-1] == last and not t.value_ph[0] and not t.value_ph[-1],
           '%s runs from %d to %d' % (t.name, first, last))
    real = [fid for fid, ph in zip(ids, t.value_ph) if not ph]
    expect(errors, t.where, all(a < b for a, b in zip(real, real[1:])), '%s is ascending without repeats' % t.name)


STORE_CHECKS = {
    's_store': check_store, 's_guildEmblemFile': check_guild_emblem, 's_tabardBaseFile': check_tabard_base,
    's_tabardPatternFile': check_given_list(TABARD_PATTERNS, 'the 32 given patterns'),
    's_guildService': check_given_list(GUILD_SERVICE_COSTS, 'the 15 given costs'),
    's_promotion': check_rows([(n, v, PROMOTION_DESCRIPTION) for n, v in PROMOTIONS], ('name', 'value', 'description'),
                              'promotion'),
    's_categoryName': check_given_list(OBSERVE_CATEGORIES, 'the 10 given names'),
    's_subtypeName': check_subtype_name, 's_ticketName': check_given_list(TICKET_NAMES, 'the 32 given names'),
    's_glow': check_rows(GLOWS, ('c0', 'c1', 'c2'), 'glow'),
    's_npcBang': check_rows(NPC_BANGS, ('model', 'model40', 'model80'), 'marker'),
    's_effect': check_effect, 's_aura': check_aura,
    's_streakClass': check_rows(STREAKS, STREAK_FIELDS, 'streak class'), 's_musicMode': check_music,
    's_featData': check_rows([(f,) for f in FEATS], ('text',), 'feat'),
    's_manifest0': check_manifest, 's_manifest1': check_manifest, 's_manifest2': check_manifest,
}



def make_tables():
    T = []
    T.append(Table('s_fileId', 'ConstText', 'records', rows=LANGUAGES, fields=[F('files', 'path', TEXT_FILES)],
                   emit='matrix'))
    T.append(Table('s_securityBits', 'ConstText', 'bitset', bits=TEXT_NONE))
    T.append(Table('s_textEmb', 'ConstTxtEmb', 'textemb'))
    T.append(Table('s_font', 'ConstFont', 'records', rows=200, ctype='ConstFontData', fields=[
        u32('language', rng={0, 1, 6, 7, 8}), u32('face', rng=(0, 4)), u32('style', rng=(0, 7)),
        u32('flag', rng={0, 1}, default=0), u32('height', rng=(1, 255)), u32('size', rng=(1, 255)),
        F('extra', 'i32', rng={0, -1}), F('files', 'path', 13)]))
    T.append(Table('s_charRange', 'ConstFont', 'records', rows=13, ctype='ConstCharRange', exact=True,
                   fields=[u32('first', rng=(0, 0xFFFF)), u32('end', rng=(0, 0x10000))]))
    T.append(Table('s_textStyle', 'ConstTxtStyle', 'records', rows=15, ctype='ConstTextStyle', index='id', exact=True,
                   fields=[u32('id'), u32('fontStyle', rng=(0, 7)), u32('flags', rng={0, 0x10, 0x40, 0x42}),
                           u32('red', rng=(0, 255)), u32('green', rng=(0, 255)), u32('blue', rng=(0, 255)),
                           F('name', 'str16')]))
    T.append(Table('s_eula', 'ConstEula', 'records', rows=7, ctype='ConstEulaData', index='territory',
                   fields=[u32('territory'), u32('version'), F('files', 'path', 11)]))
    T.append(Table('s_credits', 'ConstCredits', 'records', rows=209, ctype='ConstCreditsRow',
                   fields=[F('page', 'i32', rng={2, 3, 4}), text('texts', count=4)]))
    T.append(Table('s_missionClientData', 'ConstMission', 'records', rows=MISSIONS, ctype='ConstMissionClientData', fields=[
        u32('chapter', rng=(0, 5), **ZERO), u32('world', rng=(0, 5), **ZERO), u32('region', rng=(0, 27), **ZERO),
        u32('type', rng=(0, 21), **ZERO), u32('flags', **ZERO), F('picture', 'file'),
        u32('minParty', rng=(1, 8), default=1), u32('maxParty', rng=(1, 12), default=8),
        u32('partyReserve', rng=(1, 4), default=1), u32('secondParty', rng=(1, 12), default=8),
        u32('holderKind', **ZERO), u32('world2State', rng={0, 1, 4}, default=4),
        u32('minLevel', rng={1, 20}, default=1), u32('maxLevel', rng={10, 15, 20}, default=20),
        u32('questBit', rng=(0, 1453), default=1453), F('successor', 'map', default=MISSIONS),
        F('position', 'i32', 2, **ZERO), F('area1', 'i32', 4, **ZERO), F('area2', 'i32', 4, **ZERO),
        F('secondPicture', 'file', **ZERO), u32('reserved', count=2, **ZERO), text('name'), text('description')]))
    T.append(Table('s_worldMissions', 'ConstMission', 'records', rows=6, ctype='ConstWorldMissions',
                   fields=[F('maps', 'map', 'list', rng=(0, MISSIONS - 1))]))
    T.append(Table('s_missionChapterData', 'ConstMission', 'records', rows=6, ctype='ConstMissionChapterData', exact=True,
                   fields=[F('mapA', 'map'), F('mapB', 'map'), F('mapC', 'map'), u32('chapters', count='list', rng=(0, 5))]))
    T.append(Table('s_chapterText', 'ConstChapter', 'records', rows=6, ctype='ConstChapterText', exact=True,
                   fields=[text('first'), text('second'), text('third')]))
    T.append(Table('s_worldData', 'ConstWorld', 'records', rows=9, ctype='ConstWorldData', exact=True,
                   fields=[u32(n) for n in ('style', 'chunkCX', 'chunkCY', 'parchmentCX', 'parchmentCY', 'tileSize',
                                            'satelliteCX', 'satelliteCY', 'originX', 'originY', 'width', 'height')]))
    T.append(Table('s_worldMapFiles', 'ConstWorldMap', 'records', rows=7, ctype='ConstWorldMapFiles',
                   fields=[F(k, 'path', 'list', nested=True) for k in ('chunk', 'parchment', 'satellite')]))
    for name in ('s_monthStr', 's_monthAbbrevStr'):
        T.append(text_array(name, 'ConstTime', 13, exact=True))
    T.append(text_array('s_dayStr', 'ConstTime', 7, exact=True))
    T.append(text_array('s_unitStrs', 'ConstTime', 7, exact=True))
    T.append(Table('s_keyInfo', 'ConstKey', 'records', rows=KEY_TERM - KEY_FIRST, ctype='ConstKeyInfo',
                   fields=[text('name'), text('label')]))
    T.append(text_array('s_keyText', 'ConstKey', KEYS, exact=True))
    T.append(Table('s_keyDefault', 'ConstKey', 'array', elem=u32('key'), count=KEYS, exact=True))
    T.append(Table('s_keyNumbered', 'ConstKey', 'records', rows=15, ctype='ConstKeyNumbered', exact=True,
                   fields=[u32('first', rng=(0, KEY_TERM - 1)), u32('last', rng=(0, KEY_TERM - 1)),
                           u32('number', rng=(0, 12)), u32('group', rng=(0, 7))]))
    T.append(Table('s_attrib', 'ConstAttrib', 'records', rows=51, ctype='ConstAttribData', index='attribute',
                   fields=[u32('profession', rng=(1, 11)), u32('attribute'), text('name'), text('description'),
                           u32('flags', rng={0, 1})]))
    T.append(Table('s_attribOrder', 'ConstAttrib', 'array', elem=u32('attribute', rng=(0, 50)), count=51, exact=True,
                   emit='rowrefs:s_attrib:const ConstAttribData*'))
    for name, count in (('s_charCondition', 9), ('s_charFaction', 4), ('s_charKind', 12), ('s_charKindSlaying', 12),
                        ('s_charMissionMedal', 4), ('s_charProfessionAbbrev', 11)):
        T.append(text_array(name, 'ConstChar', count, exact=True))
    T.append(Table('s_charDamage', 'ConstChar', 'records', rows=14, ctype='ConstCharDamage', exact=True,
                   fields=[text('prefix'), text('name')]))
    T.append(Table('s_charProfession', 'ConstChar', 'records', rows=11, ctype='ConstCharProfession', exact=True,
                   fields=[text('name'), text('third')]))
    T.append(Table('s_profChapter', 'ConstChar', 'array', elem=u32('chapter', rng=(0, 5)), count=11, exact=True))
    T.append(Table('s_weeklyRotation1', 'ConstChar', 'array', elem=u32('value'), count=9, exact=True))
    T.append(Table('s_weeklyRotation2', 'ConstChar', 'array', elem=u32('value'), count=6, exact=True))
    T.append(Table('s_country', 'ConstChar', 'records', rows=196, ctype='ConstCharCountry',
                   fields=[F('code', 'code2'), text('name')]))
    T.append(Table('s_state', 'ConstChar', 'records', rows=61, ctype='ConstCharCountry', exact=True,
                   fields=[F('code', 'code2'), text('name')]))
    T.append(Table('s_titleClientData', 'ConstTitle', 'records', rows=48, ctype='ConstTitleClientData', index='title',
                   fields=[u32('flag', rng={0, 1}), u32('title'), text('name')]))
    T.append(Table('s_heroClientData', 'ConstHero', 'records', rows=38, ctype='ConstHeroClientData', index='hero',
                   fields=[u32('hero'), u32('price', default=3000), F('picture', 'file'), text('name'),
                           text('text2'), text('text3')]))
    T.append(Table('s_skill', 'ConstSkill', 'records', rows=SKILLS, ctype='ConstSkillData', index='id', fields=[
        u32('id'), u32('reserved', **ZERO), u32('chapter', rng=(0, 5), **ZERO), u32('type', rng=(0, 29), **ZERO),
        u32('flags', **ZERO), u32('combo', rng=(0, 0x1F), **ZERO), u32('flagWords', count=3, **ZERO),
        u32('weapon', rng=(0, 0xFF), **ZERO), F('profession', 'u8', rng=(0, 10), **ZERO),
        F('attribute', 'u8', rng=set(range(45)) | {51}, default=51), F('title', 'u8', rng=(0, 48), default=48),
        F('spare1', 'u8', **ZERO), u32('related', rng=(0, SKILLS), default=SKILLS), F('imageKind', 'u8', rng=(0, 3), **ZERO),
        F('target', 'u8', **ZERO), F('spareKind', 'u8', rng={0, 5, 6, 7}, **ZERO), F('group', 'u8', rng=(0, 3), **ZERO),
        F('value9', 'u8', default=99), F('energy', 'u8', rng=(0, 18), **ZERO), F('healthSacrifice', 'u8', rng=(0, 100), **ZERO),
        F('spare2', 'u8', **ZERO), F('adrenaline', 'u16', **ZERO), F('spare3', 'u16', **ZERO),
        F('activation', 'f32', **ZERO), F('secondTime', 'f32', default=0.75), F('durationAt0', 'i32', **ZERO),
        F('durationAt15', 'i32', **ZERO), F('recharge', 'i32', **ZERO), u32('reserved2', count=3, **ZERO),
        F('scaleAt0', 'i32', **ZERO), F('scaleAt15', 'i32', **ZERO), F('bonusAt0', 'i32', **ZERO),
        F('bonusAt15', 'i32', **ZERO), F('reserved3', 'f32', 2, **ZERO), u32('effects', count=6, rng=(0, 2077), default=2077),
        F('icon', 'file'), F('altIcon', 'file'), F('largeIcon', 'file', **ZERO), text('name'),
        text('conciseDescription'), text('description')]))
    T.append(Table('s_energyTable', 'ConstSkill', 'array', elem=F('energy', 'i32'), count=19, exact=True))
    T.append(Table('s_sealedDeck', 'ConstSealedDeck', 'records', rows=len(SEALED_DECK_GIVEN), ctype='ConstSealedDeckRow',
                   fields=[u32('profession', rng=(1, 10)), u32('fixed', count='list', rng=(0, SKILLS))] +
                   [u32(name, count='list', rng=(0, SKILLS - 1)) for name in SEALED_DECK_POOLS] +
                   [u32('normalCount'), u32('eliteCount')]))
    T.append(Table('s_sealedDeckShared', 'ConstSealedDeck', 'array', elem=u32('skill', rng=(0, SKILLS - 1)), count=2, exact=True))
    T.append(Table('s_sealedDeckMap', 'ConstSealedDeck', 'array', elem=F('map', 'map', rng=(0, MISSIONS - 1)), count=15, exact=True))
    T.append(Table('s_sealedDeckOpenMap', 'ConstSealedDeck', 'array', elem=F('map', 'map', rng=(0, MISSIONS - 1)), count=5, exact=True))
    T.extend(color_tables())
    T.extend(item_tables())
    T.extend(look_tables())
    T.extend(store_tables())
    for number, t in enumerate(T):
        t.number = number
    return T


CHECKS = {
    's_fileId': check_file_id, 's_securityBits': check_security_bits, 's_textEmb': check_textemb,
    's_font': check_font, 's_charRange': check_char_range, 's_eula': check_eula, 's_credits': check_credits,
    's_missionClientData': check_mission, 's_missionChapterData': check_mission_chapter,
    's_worldMapFiles': check_world_map, 's_keyNumbered': check_key_numbered, 's_keyInfo': check_key_info,
    's_keyText': check_key_text, 's_keyDefault': check_key_default, 's_attrib': check_attrib,
    's_attribOrder': check_attrib_order, 's_titleClientData': check_title, 's_heroClientData': check_hero,
    's_country': check_country, 's_state': check_state,
    's_skill': check_skill, 's_sealedDeck': check_sealed_deck,
    's_energyTable': check_energy, 's_sealedDeckShared': check_sealed_deck_list,
    's_sealedDeckMap': check_sealed_deck_list, 's_sealedDeckOpenMap': check_sealed_deck_list,
}

CHECKS.update(COLOR_CHECKS)
CHECKS.update(ITEM_CHECKS)
CHECKS.update(LOOK_CHECKS)
CHECKS.update(STORE_CHECKS)


def load(data_dir, errors):
    tables = make_tables()
    by_name = {t.name: t for t in tables}
    files = sorted(f for f in os.listdir(data_dir) if f.endswith('.txt'))
    for f in files:
        path = os.path.join(data_dir, f)
        try:
            text_, _ = read_text(path)
            sections = tokenize_cached(path, text_)
        except GenError as e:
            errors.raised(e)
            continue
        for s in sections:
            t = by_name.get(s.name)
            if t is None:
                errors.add(s.where, 'no table is called %s' % s.name)
                continue
            if t.sections and t.kind != 'textemb':
                errors.add(s.where, '%s is already given at %s' % (s.name, t.sections[0].where))
                continue
            t.sections.append(s)
            unknown = set(s.directives) - {'placeholder', 'language', 'given'}
            for d in sorted(unknown):
                errors.add(s.directives[d][1], 'unknown directive @%s' % d)
            if 'placeholder' in s.directives and t.kind != 'textemb':
                t.placeholder = True
    for t in tables:
        if not t.sections:
            errors.add(data_dir, 'table %s is missing' % t.name)
    return tables, by_name


def validate(data_dir):
    errors = Errors()
    tables, db = load(data_dir, errors)
    if errors.list:
        return tables, errors
    for t in tables:
        {'records': parse_records, 'array': parse_array, 'bitset': parse_bitset,
         'textemb': parse_textemb}[t.kind](t, errors)
    if errors.list:
        return tables, errors
    for t in tables:
        check_counts(t, errors)
    if errors.list:
        return tables, errors
    for t in tables:
        check = CHECKS.get(t.name)
        if check:
            check(t, db, errors)
    return tables, errors


def cxx_u16(s):
    out = []
    for ch in s:
        c = ord(ch)
        if ch in '"\\':
            out.append('\\' + ch)
        elif 0x20 <= c < 0x7F:
            out.append(ch)
        elif c > 0xFFFF:
            out.append('\\U%08X' % c)
        else:
            out.append('\\u%04X' % c if c >= 0xA0 else '\\x%02X' % c)
    return 'u"' + ''.join(out) + '"'


def cxx_narrow(s):
    out = []
    for b in s.encode('utf-8'):
        ch = chr(b)
        if ch in '"\\':
            out.append('\\' + ch)
        elif ch == '\n':
            out.append('\\n')
        elif 0x20 <= b < 0x7F:
            out.append(ch)
        else:
            out.append('\\%03o' % b)
    return '"' + ''.join(out) + '"'


def cxx_float(v):
    # The shortest decimal that reads back as the value; the compiler takes the nearest f32.
    text = repr(float(v))
    if '.' not in text and 'e' not in text:
        text += '.0'
    return text + 'f'


def cxx_int(v, t):
    if t == 'f32':
        return cxx_float(v)
    if t == 'i32':
        return str(v) if v != -0x80000000 else '(-2147483647 - 1)'
    return '%du' % v if v > 0x7FFFFFFF else str(v)


class Unit:
    """One generated .inc: the archive paths it points to, side arrays, then its tables."""
    def __init__(self, module):
        self.module = module
        self.paths = {}
        self.side = []
        self.body = []

    def path(self, fid):
        if fid is None:
            return 'nullptr'
        if fid not in self.paths:
            self.paths[fid] = len(self.paths)
        return 's_constPaths[%d]' % self.paths[fid]

    def value(self, field, v):
        if field.type == 'path':
            return self.path(v)
        if field.type in ('str16', 'code2'):
            return cxx_u16(v)
        return cxx_int(v, field.type)

    def text(self):
        out = ['// Generated by Client/Const/ConstGen.py from Client/Const/Data: edit the data, not this file.', '']
        if self.paths:
            out.append('// Archive paths: (id - 1) mod 65280 + 256, (id - 1) / 65280 + 256, 0, 0.')
            out.append('static const char16_t s_constPaths[%d][4] = {' % len(self.paths))
            for fid in self.paths:
                out.append('    {0x%04X, 0x%04X, 0, 0},  // %d%s' % ((fid - 1) % 65280 + 256, (fid - 1) // 65280 + 256,
                                                                 fid, ' placeholder' if is_ph_file(fid) else ''))
            out.append('};')
            out.append('')
        out.extend(self.side)
        out.extend(self.body)
        return '\n'.join(out) + '\n'


def wrap(items, indent='    ', width=100):
    lines = []
    line = indent
    for item in items:
        piece = item + ','
        if len(line) + len(piece) + 1 > width and line.strip():
            lines.append(line.rstrip())
            line = indent
        line += piece + ' '
    if line.strip():
        lines.append(line.rstrip())
    return lines


def emit_records(t, unit):
    if t.emit and t.emit.startswith('grid:'):
        emit_grid(t, unit, int(t.emit[5:]))
        return
    if t.emit == 'matrix':
        field = t.fields[0]
        unit.body.append('static const char16_t* const %s[%d][%d] = {' % (t.name, len(t.rows), field.count))
        for row in t.rows:
            unit.body.append('    {  // %d%s' % (row.index, ' placeholder' if row.ph else ''))
            unit.body.extend(wrap([unit.path(f) for f in row.values[field.name]], '        '))
            unit.body.append('    },')
        unit.body.append('};')
        unit.body.append('')
        return
    unit.body.append('static const %s %s[%d] = {' % (t.ctype, t.name, len(t.rows)))
    for row in t.rows:
        parts = []
        for field in t.fields:
            v = row.values[field.name]
            if field.count == 1:
                parts.append(unit.value(field, v))
            elif field.count == 'list':
                side = '%s_%s%d' % (t.name, field.name, row.index)
                ctype = 'const char16_t* const' if field.type == 'path' else 'const ' + C_TYPES[field.type]
                if field.group:
                    ctype = 'const ' + field.ctype
                    items = ['{' + ', '.join(unit.value(field, x) for x in record) + '}' for record in v]
                else:
                    items = [unit.value(field, x) for x in v]
                if v:
                    unit.side.append('static %s %s[%d] = {' % (ctype, side, len(v)))
                    unit.side.extend(wrap(items))
                    unit.side.append('};')
                    ref = side
                else:
                    ref = 'nullptr'
                if field.span == 'range':
                    parts.append('%s, %s' % (ref, '%s + %d' % (ref, len(v)) if v else 'nullptr'))
                else:
                    parts.append(('{%d, %s}' if field.nested else '%d, %s') % (len(v), ref))
            else:
                parts.append('{' + ', '.join(unit.value(field, x) for x in v) + '}')
        line = '    {' + ', '.join(parts) + '},'
        if row.ph:
            line += '  // %d placeholder' % row.index
        unit.body.append(line)
    unit.body.append('};')
    unit.body.append('')



def emit_grid(t, unit, columns):
    """A records table as a two-dimensional array of rows / columns x columns."""
    unit.body.append('static const %s %s[%d][%d] = {' % (t.ctype, t.name, len(t.rows) // columns, columns))
    for first in range(0, len(t.rows), columns):
        unit.body.append('    {  // %d' % (first // columns))
        for row in t.rows[first:first + columns]:
            parts = [unit.value(f, row.values[f.name]) if f.count == 1 else
                     '{' + ', '.join(unit.value(f, x) for x in row.values[f.name]) + '}' for f in t.fields]
            unit.body.append('        {' + ', '.join(parts) + '},')
        unit.body.append('    },')
    unit.body.append('};')
    unit.body.append('')


def emit_array(t, unit):
    if t.emit and t.emit.startswith('rowrefs:'):
        _, target, ctype = t.emit.split(':', 2)
        unit.body.append('static %s const %s[%d] = {' % (ctype, t.name, len(t.values)))
        unit.body.extend(wrap(['&%s[%d]' % (target, v) for v in t.values]))
    else:
        unit.body.append('static const %s %s[%d] = {' % (C_TYPES[t.elem.type], t.name, len(t.values)))
        unit.body.extend(wrap([cxx_int(v, t.elem.type) for v in t.values]))
    unit.body.append('};')
    unit.body.append('')


def emit_bitset(t, unit):
    words = [0] * ((t.bits + 31) // 32)
    for v in t.values:
        words[v // 32] |= 1 << (v % 32)
    unit.body.append('static const uint32_t %s[%d] = {' % (t.name, len(words)))
    unit.body.extend(wrap(['0x%08X' % w for w in words], width=112))
    unit.body.append('};')
    unit.body.append('')


def emit_textemb(t, unit):
    names = {}
    for language in range(11):
        for k in range(TEXTEMBS):
            s = t.variants[language][k]
            if s is None or (language and s == t.variants[0][k]):
                continue
            name = 's_textEmb%d_%d' % (k, language)
            names[(language, k)] = name
            unit.side.append('static const char %s[] = %s;' % (name, cxx_narrow(s)))
    unit.side.append('')
    unit.body.append('static const ConstTxtEmb %s[%d] = {' % (t.name, TEXTEMBS))
    for k in range(TEXTEMBS):
        refs = [names.get((language, k), names[(0, k)]) for language in range(11)]
        ph = any(t.variant_ph[language][k] for language in range(11))
        unit.body.append('    {%d, {%s}},%s' % (k, ', '.join(refs), '  // placeholder' if ph else ''))
    unit.body.append('};')
    unit.body.append('')


def row_placeholders(t):
    if t.kind == 'records':
        return [t.placeholder or r.ph for r in t.rows]
    if t.kind == 'array':
        return [t.placeholder or p for p in t.value_ph]
    if t.kind == 'bitset':
        return [t.placeholder]
    return [any(t.variant_ph[language][k] for language in range(11)) for k in range(TEXTEMBS)]


def emit_placeholders(tables):
    lines = ['// Generated by Client/Const/ConstGen.py: which rows of each table hold placeholders.', '',
             'static const ConstPlaceholderTable s_placeholderTables[CONST_TABLES] = {']
    bits = []
    for t in tables:
        marks = row_placeholders(t)
        first = len(bits)
        bits.extend(marks)
        lines.append('    {%d, %d, %d},  // %s: %d of %d' % (len(marks), first, 1 if any(marks) else 0, t.name,
                                                            sum(marks), len(marks)))
    lines.append('};')
    lines.append('')
    words = [0] * ((len(bits) + 31) // 32)
    for i, b in enumerate(bits):
        if b:
            words[i // 32] |= 1 << (i % 32)
    lines.append('static const uint32_t s_placeholderBits[%d] = {' % len(words))
    lines.extend(wrap(['0x%08X' % w for w in words], width=112))
    lines.append('};')
    return '\n'.join(lines) + '\n'


def emit_enum(tables):
    lines = ['// Generated by Client/Const/ConstGen.py: the constant tables, for ConstIsPlaceholder.', '#pragma once', '',
             '#include <stdint.h>', '', 'enum : unsigned {']
    for t in tables:
        lines.append('    %s = %d,' % (t.enum(), t.number))
    lines.append('    CONST_TABLES = %d,' % len(tables))
    lines.append('};')
    lines.append('')
    lines.append('// Placeholder file ids: CONST_FILE_ID_PLACEHOLDER_FIRST + (table << 16) + k.')
    lines.append('constexpr uint32_t CONST_FILE_ID_PLACEHOLDER_FIRST = 0x%08Xu;' % PH_FIRST)
    lines.append('constexpr uint32_t CONST_FILE_ID_PLACEHOLDER_END = 0x%08Xu;' % PH_END)
    return '\n'.join(lines) + '\n'


def write_if_changed(path, content):
    try:
        if open(path, encoding='utf-8').read() == content:
            return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8') as f:
        f.write(content)


def generate(tables, out_dir, modules):
    units = {}
    for t in tables:
        unit = units.setdefault(t.module, Unit(t.module))
        {'records': emit_records, 'array': emit_array, 'bitset': emit_bitset, 'textemb': emit_textemb}[t.kind](t, unit)
    if set(modules) != set(units):
        raise GenError('the build lists the modules %s but the tables belong to %s'
                       % (' '.join(sorted(modules)), ' '.join(sorted(units))))
    for module, unit in units.items():
        write_if_changed(os.path.join(out_dir, module + '.inc'), unit.text())
    write_if_changed(os.path.join(out_dir, 'ConstTables.h'), emit_enum(tables))
    write_if_changed(os.path.join(out_dir, 'ConstPlaceholder.inc'), emit_placeholders(tables))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--data', required=True)
    parser.add_argument('--out')
    parser.add_argument('--check', action='store_true')
    parser.add_argument('--modules', nargs='*', default=[])
    parser.add_argument('--stamp')
    args = parser.parse_args(argv)
    try:
        tables, errors = validate(args.data)
    except GenError as e:
        print('ConstGen: %s' % e, file=sys.stderr)
        return 1
    if errors.list:
        for e in errors.list:
            print('%s' % e, file=sys.stderr)
        print('ConstGen: %d error(s) in the constant tables' % len(errors.list), file=sys.stderr)
        return 1
    if args.check:
        return 0
    if not args.out:
        parser.error('--out is needed unless --check')
    try:
        generate(tables, args.out, args.modules)
    except GenError as e:
        print('ConstGen: %s' % e, file=sys.stderr)
        return 1
    if args.stamp:
        with open(args.stamp, 'w') as f:
            f.write('')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
