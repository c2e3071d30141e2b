"""Spanish sentences (read by es_us, es_us_ipa)."""
from common import GROUP_SPACES, WORD_SPACES, grouped, number, sweep

FRAMES = [
    "Ayer contamos {} en la plaza.",
    "El informe dice {} en la segunda tabla.",
    "Ella escribió {} en la pizarra.",
    "Al final fueron {} en total.",
    "Los precios subieron a {} el año pasado.",
    "Dijo {} y se fue.",
    "En la lista aparece {} junto a su nombre.",
    "Según el periódico, {} es la cifra correcta.",
]


def forms():
    months = ["enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre",
              "octubre", "noviembre", "diciembre"]
    return [
        # Plain numbers and numbers grouped in each way Spanish writes them.
        lambda r: number(r, 1, 4),
        lambda r: grouped(number(r, 4, 9), ","),
        lambda r: grouped(number(r, 4, 9), "."),
        lambda r: grouped(number(r, 5, 8), r.choice(GROUP_SPACES)),
        lambda r: grouped(number(r, 4, 7), " "),
        # Decimals with a point and with a comma, grouped or not.
        lambda r: number(r, 1, 4) + "." + number(r, 1, 2),
        lambda r: number(r, 1, 4) + "," + number(r, 1, 2),
        lambda r: grouped(number(r, 4, 7), ".") + "," + number(r, 2, 2),
        lambda r: grouped(number(r, 4, 7), r.choice(GROUP_SPACES)) + "," + number(r, 1, 2),
        # Money: signs before and after, with a space, scale words and letters, codes, country prefixes.
        lambda r: r.choice(["$", "€", "£", "¥"]) + number(r, 1, 4) + r.choice(["", ".50", ",99", "M", "K", "B"]),
        lambda r: number(r, 1, 4) + r.choice(["€", " €", "\u00A0€", "$", " $"]),
        lambda r: number(r, 1, 3) + "," + number(r, 2, 2) + r.choice([" €", "€", "\u00A0€"]),
        lambda r: "$" + number(r, 1, 3) + r.choice([" mil", " millones", " mil millones", " millón"]),
        lambda r: number(r, 1, 3) + r.choice([" millones de euros", " mil dólares", " millones de pesos"]),
        lambda r: number(r, 1, 5) + r.choice([" USD", " EUR", "\u00A0EUR", " MXN", " ARS"]),
        lambda r: r.choice(["US$", "MX$", "COP$", "AR$", "RD$", "S/"]) + number(r, 1, 4),
        lambda r: r.choice(["US$ ", "MX$ ", "S/ ", "€ "]) + grouped(number(r, 4, 7), r.choice([",", "."])),
        # Percentages.
        lambda r: number(r, 1, 2) + r.choice(["%", " %", "\u00A0%", " por ciento"]),
        lambda r: number(r, 1, 2) + "," + number(r, 1, 1) + r.choice(["%", " %"]),
        # Units, joined and spaced.
        lambda r: number(r, 1, 3) + r.choice(["km", " km", "kg", " kg", " m", "cm", " ml", " l", "°C", " °C",
                                               " km/h", "km/h", " m²", " mm", " g", " h", " min", " s"]),
        lambda r: number(r, 1, 3) + "," + number(r, 1, 1) + r.choice([" km", "kg", " m", " °C", " l"]),
        # Ranges and lists.
        lambda r: number(r, 1, 2) + r.choice(["-", "–", " - ", " – ", " -", "—"]) + number(r, 2, 2),
        lambda r: "del %s al %s" % (number(r, 1, 2), number(r, 2, 2)),
        lambda r: "entre %s y %s" % (number(r, 1, 3), number(r, 3, 3)),
        lambda r: "%s, %s y %s" % (number(r, 1, 2), number(r, 1, 2), number(r, 1, 2)),
        lambda r: "%s, %s, %s" % (number(r, 1, 1), number(r, 1, 1), number(r, 1, 1)),
        # Dates: day first with each separator, with and without a year, ISO, month names.
        lambda r: r.choice("/-.").join(str(v) for v in (r.randint(1, 28), r.randint(1, 12), r.randint(1950, 2030))),
        lambda r: "%02d.%02d.%d" % (r.randint(1, 28), r.randint(1, 12), r.randint(1950, 2030)),
        lambda r: "%d-%d-%d" % (r.randint(1, 28), r.randint(1, 12), r.randint(1950, 2030)),
        lambda r: "%d/%d/%02d" % (r.randint(1, 28), r.randint(1, 12), r.randint(0, 99)),
        lambda r: "%d-%02d-%02d" % (r.randint(1950, 2030), r.randint(1, 12), r.randint(1, 28)),
        lambda r: "el %d/%d" % (r.randint(1, 28), r.randint(1, 12)),
        lambda r: "%d de %s" % (r.randint(1, 28), r.choice(months)),
        lambda r: "%d de %s de %d" % (r.randint(1, 28), r.choice(months), r.randint(1950, 2030)),
        lambda r: "%d/%s" % (r.randint(1, 28), r.choice(["enero", "feb.", "marzo", "abr.", "dic.", "Oct."])),
        # Times.
        lambda r: "%d:%02d" % (r.randint(0, 23), r.randint(0, 59)),
        lambda r: "las %d:%02d" % (r.randint(2, 12), r.randint(0, 59)),
        lambda r: "%d:%02d:%02d" % (r.randint(0, 23), r.randint(0, 59), r.randint(0, 59)),
        lambda r: "%dh%02d" % (r.randint(0, 23), r.randint(0, 59)),
        lambda r: "%d:%02d%s" % (r.randint(1, 12), r.randint(0, 59), r.choice(["AM", "PM", " a. m.", " p. m."])),
        lambda r: "%d h" % r.randint(1, 23),
        # Ordinals of every written form.
        lambda r: number(r, 1, 2) + r.choice(["º", "ª", ".º", ".ª", "°", "er", "ero", "ro", "do", "da", "to",
                                               "ta", "vo", "no", "mo", "o", "a", "os", "as", "ra"]),
        # Fractions.
        lambda r: "%d/%d" % (r.randint(1, 9), r.randint(2, 10)),
        lambda r: r.choice(["", "1", "2", "3 "]) + r.choice("½⅓¼¾⅛⅔⅝"),
        # Signs.
        lambda r: r.choice(["-", "+", "−", "±"]) + number(r, 1, 3),
        lambda r: r.choice(["-", "+", "−"]) + number(r, 1, 2) + "," + number(r, 1, 1),
        # Decades.
        lambda r: r.choice(["los 90", "los '80", "los años 70", "los 60s", "los '90s", "los años 80's",
                            "la década de 1990", "los 2000"]),
        # Versions, sections, addresses, model names, phones.
        lambda r: "versión %d.%d.%d" % (r.randint(1, 12), r.randint(0, 20), r.randint(0, 9)),
        lambda r: r.choice(["sección ", "capítulo ", "art. ", "apartado "]) + "%d.%d" % (r.randint(1, 20),
                                                                                          r.randint(1, 9)),
        lambda r: r.choice(["Calle ", "Av. ", "Avenida ", "calle Mayor "]) + number(r, 1, 3) +
        r.choice(["", ", piso 3", ", 2.º B", " n.º 12", ", depto. 4"]),
        lambda r: r.choice(["F-150", "A-4", "B-52", "MP3", "G7", "COVID-19", "T-1000", "Boeing 747", "iPhone 12"]),
        lambda r: r.choice(["%03d-%03d-%04d", "%03d %03d %04d", "(%03d) %03d-%04d", "+34 %03d %03d %04d"]) % (
            r.randint(200, 999), r.randint(0, 999), r.randint(0, 9999)),
        lambda r: "%d.%d.%d.%d" % (r.randint(1, 255), r.randint(0, 255), r.randint(0, 255), r.randint(0, 255)),
        lambda r: number(r, 1, 2) + "x" + number(r, 1, 2),
        lambda r: "n.º " + number(r, 1, 3),
    ]


# Words joined by every kind of white space a text may hold.
SPACED = [
    "Hola{}mundo y la casa.",
    "Viven 10{}000 personas en la casa.",
    "La casa{}tiene 3 puertas.",
]


def sentences(rng):
    out = sweep(rng, forms(), FRAMES, per_form=8)
    for frame in SPACED:
        for space in WORD_SPACES:
            out.append(frame.format(space))
    return out
