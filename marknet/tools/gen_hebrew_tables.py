#!/usr/bin/env python3
"""Writes marknet/src/HebrewTables.generated.cpp from the libmarknet design text.

Every Hebrew word list and fixed table of the text toolkit, the number
readers and the letter rules is taken byte for byte from the design text, so
no Hebrew is ever typed by hand.  Usage:

    gen_hebrew_tables.py <design text (markdown)> <output .cpp>

The output is deterministic: running the script again on the same text gives
the same file.
"""
import re
import sys

QUOTED = re.compile(r'"([^"]*)"')


def section(lines, title):
    """The lines of the section whose heading ends with `title`."""
    start = None
    for i, line in enumerate(lines):
        if line.startswith('# ') and line.rstrip().endswith(title):
            start = i + 1
            break
    if start is None:
        sys.exit(f'section not found: {title}')
    end = start
    while end < len(lines) and not lines[end].startswith('# '):
        end += 1
    return lines[start:end]


def cells(row):
    return [c.strip() for c in row.strip().strip('|').split('|')]


def unquote(cell):
    if cell == '(empty)' or cell == '':
        return ''
    m = QUOTED.fullmatch(cell)
    if not m:
        sys.exit(f'unexpected table cell: {cell!r}')
    return m.group(1)


def table_after(lines, marker):
    """Rows of the first markdown table after the line containing `marker`."""
    i = next(k for k, l in enumerate(lines) if marker in l)
    rows = []
    while not lines[i].startswith('|'):
        i += 1
    i += 2  # header and separator
    while i < len(lines) and lines[i].startswith('|'):
        rows.append(cells(lines[i]))
        i += 1
    return rows


def line_with(lines, prefix):
    for l in lines:
        if l.lstrip().startswith(prefix):
            return l
    sys.exit(f'line not found: {prefix}')


def cstr(s):
    out = []
    for ch in s:
        if ch in '\\"':
            out.append('\\' + ch)
        elif ord(ch) < 0x20:
            out.append('\\x%02x' % ord(ch))
        else:
            out.append(ch)
    return '"' + ''.join(out) + '"'


def array(name, values, kind='const char* const'):
    body = ',\n'.join('    ' + cstr(v) for v in values)
    return f'{kind} {name}[{len(values)}] = {{\n{body}}};\n'


def pairs(name, values):
    body = ',\n'.join(f'    {{{cstr(a)}, {cstr(b)}}}' for a, b in values)
    return f'const WordPair {name}[{len(values)}] = {{\n{body}}};\n'


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    lines = open(sys.argv[1], encoding='utf-8').read().split('\n')
    out = []

    # Clause-break commas.
    s = section(lines, 'Clause-break commas before connective words')
    connectives = QUOTED.findall(line_with(s, '- Connective list').split(':', 1)[1])
    openers = QUOTED.findall(line_with(s, '- Clause-opener list').split(':', 1)[1])
    rules = {int(r[0]): QUOTED.findall(r[1]) for r in table_after(s, 'Phrase rules')}
    assert len(connectives) == 11 and len(openers) == 2 and len(rules) == 10
    fixed = [rules[k] for k in range(1, 9)]
    out.append(array('kConnectiveWords', connectives))
    out.append(array('kClauseOpenerWords', openers))
    width = max(len(r) for r in fixed)
    body = ',\n'.join('    {' + ', '.join([cstr(w) for w in r] + ['nullptr'] * (width - len(r))) + '}'
                      for r in fixed)
    out.append(f'const char* const kFixedPhraseRules[{len(fixed)}][{width}] = {{\n{body}}};\n')
    rule9 = rules[9]
    out.append(f'const char* const kSubordinatorSuffix = {cstr(rule9[0])};\n')
    out.append(array('kSubordinatorWords', rule9[1:]))
    rule10 = rules[10]
    assert len(rule10) == 3
    out.append(f'const char* const kDespiteWord = {cstr(rule10[0])};\n')
    out.append(array('kDespiteFollowers', rule10[1:]))

    # Clock number words.
    s = section(lines, 'Phone-number digit grouping and clock number words')
    units, tens = [''] * 10, [''] * 10
    for r in table_after(s, 'Tables of `clockNumberWords`'):
        if r[0]:
            units[int(r[0])] = unquote(r[1])
        if len(r) > 2 and r[2]:
            tens[int(r[2])] = unquote(r[3])
    assert all(units) and all(tens[2:])
    words = QUOTED.findall(line_with(s, 'Further fixed words:'))
    assert len(words) == 4
    out.append(array('kClockUnits', units))
    out.append(array('kClockTens', tens))
    for name, w in zip(['kClockTen', 'kClockTwelve', 'kClockTeenSuffix', 'kClockConnector'], words):
        out.append(f'const char* const {name} = {cstr(w)};\n')

    # Number reading.
    s = section(lines, 'Hebrew number reading')
    cols = [[''] * 11 for _ in range(5)]
    for r in table_after(s, 'Word tables, each a fixed array'):
        n = int(r[0])
        for c in range(5):
            cols[c][n] = unquote(r[c + 1])
    names = ['kFeminineUnits', 'kMasculineUnits', 'kMasculineTeens', 'kTens', 'kConstructThousands']
    for c, name in enumerate(names):
        values = cols[c] if name == 'kConstructThousands' else cols[c][:10]
        out.append(array(name, values))
    fixed_names = {
        '- tens and teens:': ['kFeminineTen', 'kMasculineTen', 'kMasculineTeenSuffix',
                              'kFeminineTwelve', 'kMasculineTwelve'],
        '- hundreds:': ['kHundred', 'kTwoHundred', 'kHundreds', 'kHundredsSpaced'],
        '- thousands:': ['kThousand', 'kTwoThousand', 'kThousandSpaced', 'kThousandsSpaced'],
        '- millions and billions:': ['kMillion', 'kTwoMillion', 'kMillionSpaced',
                                     'kBillion', 'kTwoBillion', 'kBillionSpaced'],
        '- sign, conjunction, decimal mark:': ['kMinusWord', 'kVavConnector', 'kPointWord'],
        '- override delimiters:': ['kOverrideMiddle', 'kOverrideEnd'],
    }
    for prefix, vnames in fixed_names.items():
        words = QUOTED.findall(line_with(s, prefix).split(':', 1)[1])
        assert len(words) == len(vnames), (prefix, words)
        for name, w in zip(vnames, words):
            out.append(f'const char* const {name} = {cstr(w)};\n')

    # Pointed number words and English letter names.
    s = section(lines, 'Pointed number words and fixed tables')
    entries = []
    for r in table_after(s, 'Pointed-word map:'):
        entries.append((unquote(r[0]), unquote(r[1])))
        entries.append((unquote(r[2]), unquote(r[3])))
    assert len(entries) == 140 and len({k for k, _ in entries}) == 140
    out.append(pairs('kPointedWords', entries))
    letters = {}
    for r in table_after(s, 'English letter-name table:'):
        for k in range(0, len(r), 2):
            letters[r[k]] = unquote(r[k + 1])
    assert sorted(letters) == [chr(c) for c in range(ord('A'), ord('Z') + 1)]
    out.append(array('kEnglishLetterNames', [letters[k] for k in sorted(letters)]))

    # Letter rules.
    s = section(lines, 'Hebrew letter rules')
    consonants = []
    for r in table_after(s, 'Consonant table (`consonantTable`)'):
        for k in range(0, len(r), 2):
            if r[k]:
                consonants.append((r[k], unquote(r[k + 1])))
    assert len(consonants) == 27
    out.append(pairs('kConsonants', consonants))
    geresh = [(r[0], unquote(r[1])) for r in table_after(s, 'Apostrophe table (`gereshTable`)')]
    assert len(geresh) == 5
    out.append(pairs('kGereshConsonants', geresh))

    header = ('// Generated by marknet/tools/gen_hebrew_tables.py from the libmarknet design\n'
              '// text; do not edit by hand, run the script again.\n'
              '#include "HebrewTables.h"\n\nnamespace marknet::tables {\n\n')
    with open(sys.argv[2], 'w', encoding='utf-8') as f:
        f.write(header + '\n'.join(out) + '\n}  // namespace marknet::tables\n')


if __name__ == '__main__':
    main()
