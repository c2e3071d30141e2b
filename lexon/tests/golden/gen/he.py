"""Hebrew sentences (read by he_il and he_il_ipa)."""
import common
from common import GROUP_SPACES, QUOTES, grouped, number

FRAMES = [
    "ספרנו {} מהם אתמול.",
    "בדוח כתוב {} בטבלה השנייה.",
    "היא כתבה {} על הלוח.",
    "בסוף זה היה {} בדיוק.",
    "המחירים עלו עד {} בשנה שעברה.",
    "הוא אמר {} והלך.",
    "על התווית היה כתוב {} באותיות גדולות.",
    "לפי ההודעה נשארו {} במלאי.",
]

# Besides the common marks, what Hebrew text puts around a number: gershayim
# and geresh used as quotation marks, the low-high pair, the dash of a pause.
HEBREW_QUOTES = QUOTES + [("\u05F4", "\u05F4"), ("\u05F3", "\u05F3"), ("\u201E", "\u201D")]
MARKS_MID = [",", ";", ":", " \u2013", " -", ")"]


def placed(rng, form):
    return common.placed(rng, form, FRAMES, 1, quotes=HEBREW_QUOTES, marks_mid=MARKS_MID)[0]


def small(r):
    return number(r, 1, 3)


def forms():
    year = lambda r: str(r.randint(1948, 2030))
    return [
        lambda r: number(r, 1, 4),
        lambda r: number(r, 5, 6),
        lambda r: grouped(number(r, 4, 10), ","),
        lambda r: grouped(number(r, 4, 7), r.choice(GROUP_SPACES)),
        lambda r: number(r, 1, 4) + "." + number(r, 1, 3),
        lambda r: r.choice(["\u20AA", "$", "\u20AC"]) + r.choice([small(r), grouped(number(r, 4, 7), ","),
                                                                   small(r) + "." + "%02d" % r.randint(0, 99)]),
        lambda r: r.choice([small(r), grouped(number(r, 4, 7), ",")])
        + r.choice(["\u20AA", " \u20AA", "$", " ש\"ח", " ש\u05F4ח", " שקלים", "\u20AC", " דולר", " אגורות"]),
        lambda r: r.choice([small(r), number(r, 1, 2) + "." + number(r, 1, 2)]) + r.choice(["%", " %", " אחוז"]),
        lambda r: small(r) + r.choice([" ק\"מ", " ק\"ג", " ס\"מ", " מ\"ל", " קמ\"ש", "°C", " מעלות", "km", " kg",
                                       "ק\"מ", " מ'", " גרם", " ליטר"]),
        lambda r: number(r, 1, 2) + r.choice(["-", "\u2013", " - ", " -", "- ", " \u2013 ", " עד "]) + number(r, 1, 2),
        lambda r: number(r, 2, 4) + r.choice(["-", " - ", " -"]) + number(r, 2, 4),
        lambda r: r.choice(["%s, %s ו-%s", "%s, %s, %s", "%s; %s; %s", "%s/%s/%s"])
        % (small(r), small(r), small(r)),
        lambda r: r.choice(["%d/%d/%s", "%d.%d.%s", "%02d/%02d/%s", "%d-%d-%s", "%02d.%02d.%s"])
        % (r.randint(1, 28), r.randint(1, 12), r.choice([year(r), "%02d" % r.randint(0, 99)])),
        lambda r: "%s-%02d-%02d" % (year(r), r.randint(1, 12), r.randint(1, 28)),
        lambda r: r.choice(["%d/%d", "%d.%d", "%02d/%02d", "ב-%d/%d", "ב-%d.%d"]) % (r.randint(1, 28), r.randint(1, 12)),
        lambda r: r.choice(["%d:%02d", "בשעה %d:%02d", "%02d:%02d"]) % (r.randint(0, 23), r.randint(0, 59)),
        lambda r: "%d:%02d-%d:%02d" % (r.randint(7, 11), r.choice([0, 15, 30, 45]), r.randint(12, 20),
                                       r.choice([0, 15, 30, 45])),
        lambda r: "%d:%02d:%02d" % (r.randint(0, 3), r.randint(0, 59), r.randint(0, 59)),
        lambda r: "%d/%d" % (r.randint(1, 9), r.randint(2, 16)) if r.randrange(2) else "%d/%d" % (
            r.randint(1, 9), r.randint(32, 99)),
        lambda r: r.choice(["", "1", "2", "3 "]) + r.choice("\u00BD\u2153\u00BC\u00BE\u215B"),
        lambda r: r.choice(["-", "+", "\u2212", "\u00B1"]) + r.choice([small(r), number(r, 1, 2) + "." + number(r, 1, 1)]),
        lambda r: r.choice("בהלמכו") + r.choice(["-", "\u05BE", ""]) + r.choice([small(r), year(r)]),
        lambda r: r.choice(["בשנת ", "ב-", "משנת "]) + year(r) if r.randrange(4) else "שנות ה-%d0" % r.randint(2, 9),
        lambda r: r.choice(["גרסה %d.%d.%d", "v%d.%d.%d", "%d.%d.%d"]) % (r.randint(1, 20), r.randint(0, 20),
                                                                        r.randint(0, 9)),
        lambda r: r.choice([
            "רחוב הרצל %d" % r.randint(1, 120), "הרצל %d/%d" % (r.randint(1, 120), r.randint(1, 9)),
            "דירה %d, קומה %d" % (r.randint(1, 40), r.randint(1, 12)), "ת\"ד %d" % r.randint(100, 9999),
            "רח' ביאליק %d" % r.randint(1, 120)]),
        lambda r: r.choice(["F-16", "A-4", "בואינג 747-400", "COVID-19", "i7-12700", "M-16", "אף-35", "MP3",
                            "iPhone 15", "B-52", "קוביד-19", "כביש 6", "מטוס F-35"]),
        lambda r: r.choice(["054-%07d" % r.randint(0, 9999999), "03-%07d" % r.randint(0, 9999999),
                            "054-%03d-%04d" % (r.randint(0, 999), r.randint(0, 9999)),
                            "+972-54-%07d" % r.randint(0, 9999999), "05%08d" % r.randint(0, 99999999),
                            "1-800-%03d-%03d" % (r.randint(0, 999), r.randint(0, 999)), "*%d" % r.randint(2000, 9999),
                            "02 %07d" % r.randint(0, 9999999)]),
        lambda r: r.choice(["%d מיליון" % r.randint(1, 999), "%d.%d מיליון" % (r.randint(1, 9), r.randint(1, 9)),
                            "%d מיליארד" % r.randint(1, 99), "%d אלף" % r.randint(1, 999)]),
        lambda r: r.choice(["%dx%d", "%d x %d", "%d×%d"]) % (r.randint(1, 20), r.randint(1, 20)),
        lambda r: r.choice(["מס' %d", "עמ' %d", "סעיף %d(ב)", "פרק %d", "חדר %dא"]) % r.randint(1, 300),
    ]


def sentences(rng):
    out = []
    for form in forms():
        for _ in range(12):
            out.append(placed(rng, form(rng)))
    return out
