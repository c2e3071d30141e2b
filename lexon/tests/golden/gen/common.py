"""What every language's corpus generator shares: the escaped line form, the
marks a number may stand beside, and placing written forms in sentences."""

# Characters a line cannot show plainly, written as \uXXXX (the test undoes it).
def _plain(c):
    cp = ord(c)
    if cp < 0x20 or 0x7F <= cp < 0xA0:
        return False
    if cp in (0xA0, 0xAD, 0x1680, 0x180E, 0x3000, 0xFEFF):
        return False
    if 0x2000 <= cp <= 0x200F or 0x2028 <= cp <= 0x202F or 0x205F <= cp <= 0x206F:
        return False
    return True


def escape(text):
    out = []
    for c in text:
        if c == "\\":
            out.append("\\\\")
        elif c == "\t":
            out.append("\\t")
        elif c == "\n":
            out.append("\\n")
        elif c == "\r":
            out.append("\\r")
        elif not _plain(c):
            out.append("\\u%04X" % ord(c) if ord(c) <= 0xFFFF else "\\U%08X" % ord(c))
        else:
            out.append(c)
    return "".join(out)


# Spaces a writer puts between a number's groups or between words: the plain
# space, the no-break space, the narrow no-break space, the thin space.
GROUP_SPACES = [" ", "\u00A0", "\u202F", "\u2009"]
# Every white space a text may hold between two words.
WORD_SPACES = [" ", "\t", "\u00A0", "\u2007", "\u2009", "\u202F", "\u3000"]

# Marks that end a sentence or stand after a word.
MARKS_AFTER = [".", ",", ";", ":", "!", "?", "…", "...", "?!"]
# Quotation marks and brackets, as (opening, closing).
QUOTES = [('"', '"'), ("'", "'"), ("\u201C", "\u201D"), ("\u2018", "\u2019"), ("\u00AB", "\u00BB"),
          ("\u201E", "\u201C"), ("(", ")"), ("[", "]")]


def placed(rng, form, frames, count, quotes=None, marks_mid=None, marks_end=None):
    """`count` sentences holding `form`: in frames (a "{}" marks the place),
    before each mark, between quotes and brackets, and at the sentence's end.
    A language may give its own quotes and marks (mid-sentence, sentence end)."""
    quotes = quotes or QUOTES
    marks_mid = marks_mid or MARKS_AFTER[1:4]
    marks_end = marks_end or MARKS_AFTER
    out = []
    for _ in range(count):
        frame = rng.choice(frames)
        how = rng.randrange(4)
        if how == 0:
            out.append(frame.format(form))
        elif how == 1:
            opening, closing = rng.choice(quotes)
            out.append(frame.format(opening + form + closing))
        elif how == 2:
            # right before a mark, mid-sentence
            out.append(frame.format(form + rng.choice(marks_mid)))
        else:
            # at the end of the sentence, before its mark
            cut = frame.split("{}")[0]
            out.append(cut + form + rng.choice(marks_end))
    return out


def sweep(rng, forms, frames, per_form=3, **marks):
    """Every form in `forms` (each a function of rng giving one written
    number, or a plain string) placed `per_form` times (`marks`: as placed
    takes them)."""
    out = []
    for form in forms:
        for _ in range(per_form):
            text = form(rng) if callable(form) else form
            out += placed(rng, text, frames, 1, **marks)
    return out


def grouped(digits, separator):
    """"1234567" grouped by threes with `separator` ("1,234,567")."""
    head = len(digits) % 3 or 3
    parts = [digits[:head]] + [digits[i:i + 3] for i in range(head, len(digits), 3)]
    return separator.join(parts)


def number(rng, low_digits=1, high_digits=7):
    n = rng.randint(low_digits, high_digits)
    return str(rng.randint(1, 9)) + "".join(str(rng.randint(0, 9)) for _ in range(n - 1))
