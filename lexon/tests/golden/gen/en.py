"""English sentences (read by en_us, en_us_ipa, en_uk, en_uk_ipa)."""
from common import GROUP_SPACES, grouped, number, sweep

FRAMES = [
    "We counted {} of them yesterday.",
    "The report says {} in the second table.",
    "She wrote {} on the board.",
    "It was {} at the end.",
    "Prices rose to {} last year.",
    "He said {} and left.",
]


def forms():
    return [
        lambda r: number(r, 1, 4),
        lambda r: grouped(number(r, 4, 10), ","),
        lambda r: grouped(number(r, 4, 7), r.choice(GROUP_SPACES)),
        lambda r: number(r, 1, 4) + "." + number(r, 1, 3),
        lambda r: "$" + number(r, 1, 4) + r.choice(["", ".50", ".99", "m", "M", "bn", "B", "k", "K"]),
        lambda r: r.choice(["US$", "CA$", "€", "£", "¥"]) + number(r, 1, 3),
        lambda r: number(r, 1, 3) + r.choice(["%", " percent", "°C", " °F", "km", " km", "kg", "mph", "am", "pm"]),
        lambda r: number(r, 1, 2) + r.choice(["-", "–", " - ", " -", "-"]) + number(r, 1, 2),
        lambda r: "%d/%d/%d" % (r.randint(1, 12), r.randint(1, 28), r.randint(1950, 2030)),
        lambda r: "%d-%02d-%02d" % (r.randint(1950, 2030), r.randint(1, 12), r.randint(1, 28)),
        lambda r: "%d:%02d" % (r.randint(0, 23), r.randint(0, 59)),
        lambda r: number(r, 1, 2) + r.choice(["st", "nd", "rd", "th"]),
        lambda r: "%d/%d" % (r.randint(1, 9), r.randint(2, 16)),
        lambda r: r.choice(["", "1", "2 "]) + r.choice("½⅓¼¾⅛"),
        lambda r: r.choice(["-", "+", "−"]) + number(r, 1, 3),
        lambda r: r.choice(["1990s", "'90s", "80's", "1960's"]),
        lambda r: "%d.%d.%d" % (r.randint(1, 12), r.randint(0, 20), r.randint(0, 9)),
        lambda r: r.choice(["F-150", "A-4", "B-52", "MP3", "G7", "COVID-19"]),
        lambda r: "%03d-%03d-%04d" % (r.randint(200, 999), r.randint(0, 999), r.randint(0, 9999)),
        lambda r: "%d.%d.%d.%d" % (r.randint(1, 255), r.randint(0, 255), r.randint(0, 255), r.randint(0, 255)),
        lambda r: number(r, 1, 2) + "x" + number(r, 1, 2),
    ]


def sentences(rng):
    return sweep(rng, forms(), FRAMES, per_form=12)
