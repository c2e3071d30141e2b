#!/usr/bin/env python3
"""Writes lexon/src/engines/he_il/HebrewTables.generated.cpp from the design text.

Every Hebrew literal of the rule-based Hebrew engine's phonemisation (clitic
prefixes, letter transliteration both ways, final forms, consonant
candidates) and its fixed phoneme tables (month readings, the Latin-word map,
the IPA table) are taken character for character from the design text, so no
Hebrew is typed by hand.  Usage:

    gen_he_il_tables.py <engine design text (markdown)> <phonemisation design text (markdown)> <output .cpp>

The output is deterministic.
"""
import re
import sys

QUOTED = re.compile(r'"([^"]*)"')
CODEPOINT = re.compile(r'U\+([0-9A-F]{4,5})')


def section(lines, title):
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


def table_after(lines, marker):
    i = next(k for k, l in enumerate(lines) if marker in l)
    while not lines[i].startswith('|'):
        i += 1
    i += 2
    rows = []
    while i < len(lines) and lines[i].startswith('|'):
        rows.append(cells(lines[i]))
        i += 1
    return rows


def line_with(lines, prefix):
    for l in lines:
        if l.lstrip().startswith(prefix):
            return l
    sys.exit(f'line not found: {prefix}')


def one(cell):
    m = QUOTED.findall(cell)
    if len(m) != 1:
        sys.exit(f'unexpected table cell: {cell!r}')
    return m[0]


def letter(cell):
    """A table cell naming one character: quoted, or by its code point."""
    q = QUOTED.findall(cell)
    if q:
        return one(cell)
    m = CODEPOINT.match(cell)
    if not m:
        sys.exit(f'unexpected letter cell: {cell!r}')
    return chr(int(m.group(1), 16))


def cstr(s, prefix='u'):
    out = []
    for ch in s:
        if ch in '\\"':
            out.append('\\' + ch)
        elif ord(ch) < 0x20 or ord(ch) > 0x7E:
            out.append('\\u%04X' % ord(ch) if ord(ch) <= 0xFFFF else '\\U%08X' % ord(ch))
        else:
            out.append(ch)
    return prefix + '"' + ''.join(out) + '"'


def pairs(name, values, kind='TextPair'):
    body = ',\n'.join(f'    {{{cstr(a)}, {cstr(b)}}}' for a, b in values)
    return f'const {kind} {name}[{len(values)}] = {{\n{body}}};\n'


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    engine = open(sys.argv[1], encoding='utf-8').read().split('\n')
    phon = open(sys.argv[2], encoding='utf-8').read().split('\n')
    out = []

    # IPA table of the engine.
    s = section(engine, 'Hebrew engines: registration, loading and processing')
    ipa = []
    for r in table_after(s, 'IPA table of `HeIlEngine`'):
        src = one(r[1])
        dst = '' if r[2] == 'removed' else one(r[2])
        ipa.append((src, dst))
    assert len(ipa) == 10
    out.append(pairs('kIpaTable', ipa))

    # Clitic prefixes and the Latin-word map.
    s = section(phon, 'Hebrew fragment phonemisation')
    rows = {}
    for r in table_after(s, 'Clitic prefix table'):
        for k in range(0, len(r), 3):
            if r[k]:
                rows[int(r[k])] = (one(r[k + 1]), one(r[k + 2]))
    assert sorted(rows) == list(range(1, 26))
    out.append(pairs('kCliticPrefixes', [rows[k] for k in range(1, 26)]))
    i = next(k for k, l in enumerate(s) if l.startswith('Latin-word phoneme map'))
    latin = []
    for l in s[i + 1:i + 4]:
        q = QUOTED.findall(l)
        latin += list(zip(q[0::2], q[1::2]))
    assert len(latin) == 5 + 9 + 7
    out.append(pairs('kLatinWordMap', latin))

    # Transliteration both ways, final forms, consonant candidates, point vowels.
    s = section(phon, 'Nikud transliteration and diacritics')
    rows = {}
    for r in table_after(s, 'Letter transliteration table'):
        for k in range(0, len(r), 3):
            if r[k]:
                rows[int(r[k])] = (one(r[k + 1]), one(r[k + 2]))
    assert sorted(rows) == list(range(1, 33))
    out.append(pairs('kLetterTransliteration', [rows[k] for k in range(1, 33)]))
    q = QUOTED.findall(line_with(s, 'Reverse table').split(':', 1)[1])
    reverse = list(zip(q[0::2], q[1::2]))
    assert len(reverse) == 24
    out.append(pairs('kReverseTransliteration', reverse))
    q = QUOTED.findall(line_with(s, 'Final forms:').split(':', 1)[1])
    finals = list(zip(q[0::2], q[1::2]))
    assert len(finals) == 5
    out.append(pairs('kFinalForms', finals))
    cands = []
    for r in table_after(s, 'Consonant candidates'):
        for k in range(0, len(r), 2):
            if r[k]:
                readings = [('' if c.strip() == 'empty' else one(c)) for c in r[k + 1].split(',')]
                cands.append((letter(r[k]), readings))
    assert len(cands) == 36
    body = ',\n'.join('    {' + cstr(l) + ', {' + ', '.join(cstr(c) for c in cs) + '}, ' + str(len(cs)) + '}'
                      for l, cs in cands)
    out.append(f'const ConsonantCandidates kConsonantCandidates[{len(cands)}] = {{\n{body}}};\n')
    vowels = []
    for r in table_after(s, 'Point vowel table'):
        vowels.append((int(CODEPOINT.match(r[0]).group(1), 16), r[1]))
    table = [' '] * 11
    for cp, v in vowels:
        table[cp - 0x05B1] = v
    out.append('const char16_t kPointVowels[11] = {' + ', '.join(f"u'{v}'" for v in table) + '};\n')

    # Month readings of the number pass.
    s = section(phon, 'Hebrew number reading')
    months = {}
    for r in table_after(s, 'Month readings'):
        for k in range(0, len(r), 2):
            if r[k]:
                months[int(r[k])] = one(r[k + 1])
    assert sorted(months) == list(range(1, 13))
    body = ',\n'.join('    ' + cstr(months[k]) for k in range(1, 13))
    out.append(f'const char16_t* const kMonthReadings[12] = {{\n{body}}};\n')

    text = ('// Generated by lexon/tools/gen_he_il_tables.py from the design text; do not\n'
            '// edit by hand, run the script again.\n'
            '#include "HebrewTables.h"\n\nnamespace lexon::he_il::tables {\n\n'
            + '\n'.join(out) + '\n}  // namespace lexon::he_il::tables\n')
    open(sys.argv[3], 'w', encoding='utf-8').write(text)


if __name__ == '__main__':
    main()
