"""French sentences (read by fr_fr_ipa and fr_ca_ipa)."""
from common import GROUP_SPACES, QUOTES, grouped, number, placed

FRAMES = [
    "Nous avons compté {} hier soir.",
    "Le rapport indique {} dans le second tableau.",
    "Elle a écrit {} au tableau.",
    "C'était {} à la fin.",
    "Les prix ont atteint {} l'an dernier.",
    "Il a dit {} puis il est parti.",
    "Selon la mairie, {} cette année.",
    "On attend {} pour demain.",
]

# French quotation marks with the no-break spaces a typographer puts inside,
# and the spaced marks before ; : ! ? that French typography asks for.
FRENCH_QUOTES = QUOTES + [("\u00AB\u00A0", "\u00A0\u00BB"), ("\u00AB\u202F", "\u202F\u00BB"), ("\u00AB ", " \u00BB")]
SPACED_MARKS = ["\u00A0;", "\u202F;", " :", "\u00A0:", " !", "\u202F!", " ?", "\u00A0?"]


def placed_fr(rng, form, count):
    out = placed(rng, form, FRAMES, count)
    for i in range(len(out)):
        how = rng.randrange(6)
        if how == 0:
            opening, closing = rng.choice(FRENCH_QUOTES)
            out[i] = rng.choice(FRAMES).format(opening + form + closing)
        elif how == 1:
            out[i] = rng.choice(FRAMES).split("{}")[0] + form + rng.choice(SPACED_MARKS)
    return out


def two(n):
    return "%02d" % n


def forms():
    g = lambda r: r.choice(GROUP_SPACES)
    return [
        lambda r: number(r, 1, 4),
        lambda r: grouped(number(r, 4, 10), g(r)),
        lambda r: grouped(number(r, 7, 10), "."),
        lambda r: grouped(number(r, 4, 6), "."),
        lambda r: number(r, 1, 4) + "," + number(r, 1, 2),
        lambda r: grouped(number(r, 4, 7), g(r)) + "," + two(r.randint(1, 99)),
        # money: signs before and after, joined and spaced
        lambda r: grouped(number(r, 1, 6), g(r)) + r.choice([" €", "\u00A0€", "€", " $", "$", " £"]),
        lambda r: number(r, 1, 4) + "," + two(r.randint(1, 99)) + r.choice([" €", "\u00A0€", "€", " $"]),
        lambda r: r.choice(["€", "$", "£", "CA$", "US$"]) + number(r, 1, 4),
        lambda r: grouped(number(r, 1, 6), g(r)) + " " + r.choice(["EUR", "USD", "CAD", "CHF", "$ CAD", "$ US"]),
        # money with scale words and their short forms
        lambda r: number(r, 1, 3) + r.choice([" M€", "\u00A0M€", " Md€", " Mds€", " k€", " K€", "M€", "k€",
                                             " M$", " G€"]),
        lambda r: number(r, 1, 2) + "," + number(r, 1, 1) + r.choice([" M€", " Md€", " k€", " millions d'euros",
                                                                     " milliards d'euros"]),
        lambda r: number(r, 1, 3) + r.choice([" millions", " milliards", " mille", " millions de dollars",
                                             " millions d'habitants"]),
        # percentages
        lambda r: number(r, 1, 3) + r.choice(["%", " %", "\u00A0%", "\u202F%"]),
        lambda r: number(r, 1, 2) + "," + number(r, 1, 1) + r.choice(["%", " %", "\u00A0%"]),
        # units joined and spaced
        lambda r: number(r, 1, 3) + r.choice(["km", " km", "\u00A0km", " kg", "kg", " m", " cm", " mm", " ml",
                                             " g", "°C", " °C", " km/h", " m²", " m2"]),
        lambda r: number(r, 1, 2) + "," + number(r, 1, 1) + r.choice([" km", " kg", " m", " °C", " l"]),
        # ranges and lists
        lambda r: "%d%s%d" % (r.randint(1, 50), r.choice(["-", "–", " - ", " – ", " à "]), r.randint(51, 99)),
        lambda r: "%d%s-%d%s" % (r.randint(1, 50), r.choice(["€", "$"]), r.randint(51, 99), r.choice(["€", "$"])),
        lambda r: "%d, %d et %d" % (r.randint(1, 30), r.randint(31, 60), r.randint(61, 99)),
        lambda r: "%d ; %d ; %d" % (r.randint(1, 30), r.randint(31, 60), r.randint(61, 99)),
        # dates
        lambda r: "%s/%s/%d" % (two(r.randint(1, 28)), two(r.randint(1, 12)), r.randint(1900, 2030)),
        lambda r: "%d-%s-%s" % (r.randint(1900, 2030), two(r.randint(1, 12)), two(r.randint(1, 28))),
        lambda r: "%s.%s.%d" % (two(r.randint(1, 28)), two(r.randint(1, 12)), r.randint(1900, 2030)),
        lambda r: "le %d/%d" % (r.randint(1, 28), r.randint(1, 12)),
        lambda r: "%s %s %d" % (r.choice(["1er", str(r.randint(2, 28))]),
                                r.choice(["janvier", "mars", "mai", "juillet", "août", "décembre"]),
                                r.randint(1900, 2030)),
        lambda r: "%s %s" % (r.choice(["1er", str(r.randint(2, 28))]), r.choice(["avril", "juin", "octobre"])),
        # times
        lambda r: "%dh%s" % (r.randint(0, 23), two(r.randint(0, 59))),
        lambda r: "%d h %s" % (r.randint(0, 23), two(r.randint(1, 59))),
        lambda r: "%d:%s" % (r.randint(0, 23), two(r.randint(0, 59))),
        lambda r: "%d h" % r.randint(1, 23),
        # ordinals
        lambda r: r.choice(["1er", "1re", "1ère", "2e", "2ème", "3e", "10e", "21e", "100e", "2nd", "2nde"]),
        lambda r: "%d%s" % (r.randint(2, 99), r.choice(["e", "ème", "eme"])),
        lambda r: r.choice(["XIXe siècle", "XXIe siècle", "XVIIIe", "Ier", "IIe", "Louis XIV", "chapitre IV",
                            "Henri IV"]),
        # fractions and signs
        lambda r: "%d/%d" % (r.randint(1, 3), r.choice([4, 5, 8, 10, 100])),
        lambda r: r.choice(["", "1", "2", "3 "]) + r.choice("½⅓⅔¼¾⅕⅛⅞"),
        lambda r: r.choice(["-", "+", "−"]) + number(r, 1, 3),
        # decades
        lambda r: r.choice(["les années 80", "les années 1980", "les années 90", "années 2000", "les années 60"]),
        # versions and section numbers
        lambda r: r.choice(["version 2.0", "la version 3.1", "v1.2.3", "iOS 17", "section 3.2.1",
                            "l'article 4.2", "Windows 11", "Python 3.12"]),
        # addresses, IP addresses, postcodes
        lambda r: "%d rue %s" % (r.randint(1, 150), r.choice(["de la Paix", "Victor-Hugo", "des Lilas"])),
        lambda r: r.choice(["75008 Paris", "69002 Lyon", "13001 Marseille", "H2X 1Y4"]),
        lambda r: "%d.%d.%d.%d" % (r.randint(1, 255), r.randint(0, 255), r.randint(0, 255), r.randint(1, 255)),
        # model names
        lambda r: r.choice(["Airbus A320", "Boeing 737-800", "Peugeot 208", "F-16", "COVID-19", "A4", "4x4",
                            "Renault 5", "TGV 2N2", "MP3"]),
        # telephone numbers
        lambda r: " ".join(two(r.randint(0, 99)) if i else "0" + str(r.randint(1, 9)) for i in range(5)),
        lambda r: ".".join(two(r.randint(0, 99)) if i else "0" + str(r.randint(1, 9)) for i in range(5)),
        lambda r: "+33 %d %s %s %s %s" % (r.randint(1, 9), two(r.randint(0, 99)), two(r.randint(0, 99)),
                                         two(r.randint(0, 99)), two(r.randint(0, 99))),
        lambda r: "514-555-%04d" % r.randint(0, 9999),
    ]


def sentences(rng):
    out = []
    for form in forms():
        for _ in range(10):
            out += placed_fr(rng, form(rng), 1)
    return out
