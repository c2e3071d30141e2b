"""English sentences (read by en_us, en_us_ipa, en_uk, en_uk_ipa): numbers in
the written forms an English writer uses, each placed in ordinary sentences,
beside punctuation and quotation marks, mid-sentence and at the end."""
from common import GROUP_SPACES, grouped, number, sweep

FRAMES = [
    "We counted {} of them yesterday.",
    "The report says {} in the second table.",
    "She wrote {} on the board.",
    "It was {} at the end.",
    "Prices rose to {} last year.",
    "He said {} and left.",
    "According to the notice, {} is final.",
    "Nobody expected {} this time.",
]

SCALES = ["m", "M", "bn", "B", "k", "K", "tn", "T"]
COUNTRY_DOLLARS = ["US$", "A$", "C$", "CA$", "NZ$", "HK$", "S$"]
MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
          "November", "December"]
MONTH_ABBR = ["Jan.", "Feb.", "Mar.", "Apr.", "Jun.", "Jul.", "Aug.", "Sep.", "Sept.", "Oct.", "Nov.", "Dec.",
              "Jan", "Feb", "Dec"]
UNITS = ["km", "kg", "m", "cm", "mm", "mi", "ft", "lb", "lbs", "g", "mg", "ml", "L", "h", "min", "s", "ms",
         "W", "kW", "kWh", "V", "Hz", "MHz", "GB", "MB", "mph", "km/h", "m/s", "°C", "°F", "°", "in", "oz",
         "m²", "cm³"]


def ordinal_suffix(n):
    if 11 <= n % 100 <= 13:
        return "th"
    return {1: "st", 2: "nd", 3: "rd"}.get(n % 10, "th")


def forms():
    return [
        # plain and grouped integers
        lambda r: number(r, 1, 4),
        lambda r: grouped(number(r, 4, 10), ","),
        lambda r: grouped(number(r, 4, 7), r.choice(GROUP_SPACES)),
        lambda r: grouped(number(r, 5, 9), " "),
        lambda r: grouped(number(r, 4, 9), "\u00A0"),
        # decimals
        lambda r: number(r, 1, 4) + "." + number(r, 1, 3),
        lambda r: grouped(number(r, 4, 7), ",") + "." + number(r, 1, 2),
        lambda r: "0." + number(r, 1, 3),
        lambda r: "." + number(r, 1, 2),
        # money: signs, cents, scale suffixes in both cases, country prefixes, codes, scale words
        lambda r: "$" + number(r, 1, 4) + r.choice(["", ".50", ".99", ".05"]),
        lambda r: "$" + grouped(number(r, 4, 8), ",") + r.choice(["", ".00", ".25"]),
        lambda r: r.choice(["$", "€", "£"]) + number(r, 1, 3) + r.choice(SCALES),
        lambda r: r.choice(["$", "€", "£"]) + number(r, 1, 2) + "." + number(r, 1, 1) + r.choice(SCALES),
        lambda r: r.choice(COUNTRY_DOLLARS) + number(r, 1, 3) + r.choice(["", ".50", "m", "bn"]),
        lambda r: r.choice(["€", "£", "¥", "¢"]) + number(r, 1, 3),
        lambda r: number(r, 1, 3) + r.choice(["€", "$", "¢", "p"]),
        lambda r: number(r, 1, 4) + r.choice([" USD", " EUR", " GBP", "USD", " JPY"]),
        lambda r: "$" + number(r, 1, 2) + r.choice([" million", " billion", " thousand", " trillion"]),
        lambda r: "$" + number(r, 1, 2) + "-" + r.choice(["$", ""]) + number(r, 2, 3),
        # percentages and signs
        lambda r: number(r, 1, 3) + r.choice(["%", " %", ".5%", " percent", " per cent"]),
        lambda r: r.choice(["-", "+", "−", "±"]) + number(r, 1, 3),
        lambda r: r.choice(["-", "+"]) + number(r, 1, 2) + "." + number(r, 1, 1) + r.choice(["%", "", "°C"]),
        # units joined and spaced, dimensions, inches
        lambda r: number(r, 1, 3) + r.choice(["", " "]) + r.choice(UNITS),
        lambda r: number(r, 1, 2) + "." + number(r, 1, 1) + r.choice(["", " "]) + r.choice(UNITS),
        lambda r: number(r, 1, 2) + r.choice(["x", " x ", "×", " × "]) + number(r, 1, 2),
        lambda r: number(r, 1, 2) + '"' + r.choice(["", "-" + number(r, 1, 2) + '"', " wide"]),
        lambda r: "%d'%d\"" % (r.randint(4, 6), r.randint(0, 11)),
        lambda r: number(r, 1, 2) + r.choice(["am", "pm", " am", " pm", " a.m.", " p.m.", "AM", " PM"]),
        # ranges and lists
        lambda r: number(r, 1, 2) + r.choice(["-", "–", " - ", " -", "- ", " – ", " to "]) + number(r, 1, 2),
        lambda r: "%s, %s and %s" % (number(r, 1, 2), number(r, 1, 2), number(r, 1, 3)),
        lambda r: "%s, %s, %s" % (number(r, 1, 1), number(r, 1, 2), number(r, 1, 2)),
        # dates in every order, ISO and dotted
        lambda r: "%d/%d/%d" % (r.randint(1, 12), r.randint(1, 28), r.randint(1950, 2030)),
        lambda r: "%02d/%02d/%02d" % (r.randint(1, 12), r.randint(1, 28), r.randint(0, 99)),
        lambda r: "%d-%02d-%02d" % (r.randint(1950, 2030), r.randint(1, 12), r.randint(1, 28)),
        lambda r: "%d.%d.%d" % (r.randint(1, 12), r.randint(1, 28), r.randint(1950, 2030)),
        lambda r: "%02d.%02d.%d" % (r.randint(13, 28), r.randint(1, 12), r.randint(1950, 2030)),
        lambda r: "%s %d" % (r.choice(MONTHS + MONTH_ABBR), r.randint(1, 31)),
        lambda r: "%s %d, %d" % (r.choice(MONTHS), r.randint(1, 28), r.randint(1900, 2030)),
        lambda r: "%d %s %d" % (r.randint(1, 28), r.choice(MONTHS), r.randint(1900, 2030)),
        lambda r: "%s %d%s" % (r.choice(MONTHS + MONTH_ABBR), *(lambda d: (d, ordinal_suffix(d)))(r.randint(1, 31))),
        lambda r: "the %d%s of %s" % (*(lambda d: (d, ordinal_suffix(d)))(r.randint(1, 31)), r.choice(MONTHS)),
        lambda r: "%s %d" % (r.choice(MONTHS), r.randint(1900, 2030)),
        # times
        lambda r: "%d:%02d" % (r.randint(0, 23), r.randint(0, 59)),
        lambda r: "%d:%02d%s" % (r.randint(1, 12), r.randint(0, 59), r.choice(["am", "pm", " AM", " PM", " a.m."])),
        lambda r: "%d:%02d:%02d" % (r.randint(0, 23), r.randint(0, 59), r.randint(0, 59)),
        # ordinals of every form
        lambda r: (lambda n: "%d%s" % (n, ordinal_suffix(n)))(r.randint(1, 120)),
        lambda r: (lambda n: "%s%s" % (grouped(str(n), ","), ordinal_suffix(n)))(r.randint(1000, 99999)),
        lambda r: (lambda n: "%d%s" % (n, ordinal_suffix(n).upper()))(r.randint(1, 40)),
        lambda r: r.choice(["21st-century", "3rd-party", "1st-class", "2nd-hand", "19th-century"]),
        # fractions
        lambda r: "%d/%d" % (r.randint(1, 9), r.randint(2, 16)),
        lambda r: r.choice(["", "1", "2 ", "3"]) + r.choice("½⅓⅔¼¾⅕⅛⅞"),
        lambda r: "%d %d/%d" % (r.randint(1, 9), r.randint(1, 3), r.randint(4, 8)),
        # decades, versions, sections, addresses, models, phone numbers
        lambda r: r.choice(["1990s", "'90s", "80's", "1960's", "the 2000s", "’70s"]),
        lambda r: "%d.%d.%d" % (r.randint(1, 12), r.randint(0, 20), r.randint(0, 9)),
        lambda r: r.choice(["v", "version ", "Python ", "iOS "]) + "%d.%d" % (r.randint(1, 17), r.randint(0, 12)),
        lambda r: r.choice(["section ", "§", "§ ", "Chapter ", "No. ", "#", "page "]) + number(r, 1, 3),
        lambda r: "%d %s" % (r.randint(1, 9999), r.choice(["Main Street", "Baker St.", "Elm Ave.", "Oak Road"])),
        lambda r: r.choice(["F-150", "A-4", "B-52", "MP3", "G7", "COVID-19", "747-400", "iPhone 15", "R2-D2",
                            "A380", "PS5"]),
        lambda r: "%03d-%03d-%04d" % (r.randint(200, 999), r.randint(0, 999), r.randint(0, 9999)),
        lambda r: "(%03d) %03d-%04d" % (r.randint(200, 999), r.randint(200, 999), r.randint(0, 9999)),
        lambda r: "%d.%d.%d.%d" % (r.randint(1, 255), r.randint(0, 255), r.randint(0, 255), r.randint(0, 255)),
        lambda r: number(r, 1, 2) + "x" + number(r, 1, 2),
        lambda r: number(r, 1, 2) + "/" + number(r, 1, 2),
    ]


def sentences(rng):
    return sweep(rng, forms(), FRAMES, per_form=8)
