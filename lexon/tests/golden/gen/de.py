"""German sentences (read by de and de_ipa)."""
import common
from common import GROUP_SPACES, QUOTES, grouped, number

FRAMES = [
    "Wir haben gestern {} gezählt.",
    "Im Bericht steht {} in der zweiten Tabelle.",
    "Sie schrieb {} an die Tafel.",
    "Am Ende waren es {} insgesamt.",
    "Die Preise stiegen letztes Jahr auf {} an.",
    "Er sagte {} und ging.",
    "Laut Statistik sind es {} im Jahr.",
]

# German writes its quotations „so“, »so« and ‚so‘ besides the common marks.
GERMAN_QUOTES = QUOTES + [("\u00BB", "\u00AB"), ("\u201A", "\u2018"), ("\u203A", "\u2039")]

MONTHS = ["Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August",
          "September", "Oktober", "November", "Dezember"]
MONTH_ABBREVIATIONS = ["Jan.", "Feb.", "Apr.", "Aug.", "Sept.", "Okt.", "Nov.", "Dez."]
# Words after which German writes a day and month as a date.
DATE_WORDS = ["am", "Am", "vom", "bis", "bis zum", "ab", "seit", "den", "der", "zum", "Montag,", "Freitag, den"]


def placed(rng, form, frames):
    """One sentence holding `form`, German quotation marks among the quotes."""
    return common.placed(rng, form, frames, 1, quotes=GERMAN_QUOTES)[0]


def day(r):
    return r.randint(1, 28)


def two(n):
    return "%02d" % n


def forms():
    return [
        # plain and grouped numbers
        lambda r: number(r, 1, 4),
        lambda r: grouped(number(r, 5, 10), "."),
        lambda r: grouped(number(r, 5, 7), r.choice(GROUP_SPACES)),
        lambda r: grouped(number(r, 4, 4), r.choice(GROUP_SPACES)),
        # decimals with a comma, grouped or not
        lambda r: number(r, 1, 3) + "," + number(r, 1, 2),
        lambda r: grouped(number(r, 4, 7), ".") + "," + number(r, 1, 2),
        lambda r: grouped(number(r, 4, 7), r.choice(GROUP_SPACES)) + "," + number(r, 2, 2),
        # money
        lambda r: number(r, 1, 3) + "," + two(r.randint(0, 99)) + r.choice([" €", "€", " Euro", " EUR"]),
        lambda r: r.choice(["€", "$", "£", "€ ", "EUR "]) + number(r, 1, 3),
        lambda r: grouped(number(r, 4, 7), ".") + r.choice([" €", " Euro", " EUR", " USD"]),
        lambda r: number(r, 1, 3) + r.choice([",5 ", " "]) + r.choice(["Mio.", "Mrd.", "Millionen", "Milliarden"])
        + r.choice([" €", " Euro", " Dollar", " Einwohner"]),
        lambda r: r.choice(["CHF ", "US-$ ", "US$", "SFr. "]) + number(r, 1, 3),
        lambda r: r.choice(["$", "€"]) + number(r, 1, 2) + r.choice(["M", "K", "B"]),
        # percentages
        lambda r: number(r, 1, 2) + r.choice(["", ",5", ",25"]) + r.choice([" %", "%", "\u00A0%", " Prozent"]),
        # units, joined and spaced
        lambda r: number(r, 1, 3) + r.choice(["km", " km", "kg", " kg", " m", "m²", " m³", " cm", " l", " ml",
                                              "°C", " °C", " km/h", " Min.", " h", " g", " kWh", " mA"]),
        lambda r: number(r, 1, 2) + "," + number(r, 1, 1) + r.choice([" km", " kg", " °C", " l", " m"]),
        # ranges and lists
        lambda r: number(r, 1, 2) + r.choice(["-", "–", " - ", " – ", " -", "- ", " bis "]) + number(r, 2, 2),
        lambda r: "%s, %s und %s" % (number(r, 1, 2), number(r, 1, 2), number(r, 1, 2)),
        # dates with a year, in every order
        lambda r: "%d.%d.%d" % (day(r), r.randint(1, 12), r.randint(1950, 2030)),
        lambda r: "%s.%s.%d" % (two(day(r)), two(r.randint(1, 12)), r.randint(1950, 2030)),
        lambda r: "%d.%d.%s" % (day(r), r.randint(1, 12), two(r.randint(0, 99))),
        lambda r: "%d-%s-%s" % (r.randint(1950, 2030), two(r.randint(1, 12)), two(day(r))),
        lambda r: "%d. %s %d" % (day(r), r.choice(MONTHS), r.randint(1950, 2030)),
        # dates without a year, with and without a word of dates before them
        lambda r: r.choice(DATE_WORDS) + " %d.%d." % (day(r), r.randint(1, 12)),
        lambda r: r.choice(DATE_WORDS) + " %d. %s" % (day(r), r.choice(MONTHS + MONTH_ABBREVIATIONS)),
        lambda r: "vom %d.%d. bis %d.%d." % (day(r), r.randint(1, 12), day(r), r.randint(1, 12)),
        lambda r: "%d. %s" % (day(r), r.choice(MONTHS)),
        # times
        lambda r: "%d:%s Uhr" % (r.randint(0, 23), two(r.randint(0, 59))),
        lambda r: "%d.%s Uhr" % (r.randint(0, 23), two(r.randint(0, 59))),
        lambda r: "%d:%s" % (r.randint(0, 23), two(r.randint(0, 59))),
        lambda r: "um %d Uhr" % r.randint(0, 23),
        # ordinals
        lambda r: r.choice(["der ", "den ", "am ", "zum ", ""]) + "%d. " % r.randint(1, 99)
        + r.choice(["Platz", "Mal", "Stock", "Geburtstag", "Runde"]),
        # fractions
        lambda r: "%d/%d" % (r.randint(1, 9), r.randint(2, 12)),
        lambda r: r.choice(["", "1", "2", "3 "]) + r.choice("½⅓⅔¼¾⅛⅕"),
        # signs
        lambda r: r.choice(["-", "+", "\u2212", "minus "]) + number(r, 1, 3) + r.choice(["", " Grad", ",5"]),
        # decades
        lambda r: r.choice(["die 1990er", "den 80ern", "die 20er Jahre", "1970er", "der 60er-Jahre"]),
        # versions and section numbers
        lambda r: r.choice(["Python ", "Version ", "Abschnitt ", "Kapitel ", "Paragraf "])
        + "%d.%d" % (r.randint(1, 9), r.randint(0, 12)) + r.choice(["", ".", ".%d" % r.randint(0, 9)]),
        # addresses
        lambda r: r.choice(["Hauptstraße ", "Am Markt ", "Bahnhofstr. ", "Musterweg "]) + str(r.randint(1, 120))
        + r.choice(["", "a", "b"]) + r.choice(["", ", %d Berlin" % r.randint(10115, 14199)]),
        # model names
        lambda r: r.choice(["A-4", "F-16", "ICE-4", "Golf-7", "VW ID.3", "A320", "Boeing 747", "BMW X5", "COVID-19"]),
        # phone numbers
        lambda r: r.choice(["030 ", "+49 30 ", "0171/", "089-", "(0221) "]) + number(r, 6, 8),
    ]


def sentences(rng):
    out = []
    for form in forms():
        for _ in range(10):
            out.append(placed(rng, form(rng) if callable(form) else form, FRAMES))
    return out
