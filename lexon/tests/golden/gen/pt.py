"""Brazilian Portuguese sentences (read by pt_br and pt_br_ipa)."""
from common import GROUP_SPACES, grouped, number, sweep

FRAMES = [
    "Contamos {} deles ontem.",
    "O relatório cita {} na segunda tabela.",
    "Ela escreveu {} no quadro.",
    "No fim eram {} no total.",
    "Os preços chegaram a {} no ano passado.",
    "Ele disse {} e saiu.",
    "Segundo a prefeitura, {} foram registrados.",
]


def two(n):
    return "%02d" % n


def day_month(r, padded):
    d, m = r.randint(1, 28), r.randint(1, 12)
    return (two(d), two(m)) if padded else (str(d), str(m))


def forms():
    return [
        # plain numbers and numbers grouped by points or by spaces
        lambda r: number(r, 1, 4),
        lambda r: grouped(number(r, 4, 10), "."),
        lambda r: grouped(number(r, 4, 7), r.choice(GROUP_SPACES)),
        # decimals with a comma, also after grouping
        lambda r: number(r, 1, 4) + "," + number(r, 1, 3),
        lambda r: grouped(number(r, 4, 8), ".") + "," + "%02d" % r.randint(0, 99),
        # money: signs, codes, scale words
        lambda r: r.choice(["R$ ", "R$", "R$\u00A0"]) + grouped(number(r, 1, 7), ".") + r.choice(["", ",00", ",50", ",99", ",05"]),
        lambda r: r.choice(["US$ ", "US$", "€ ", "€", "$"]) + number(r, 1, 4) + r.choice(["", ",50", ".99"]),
        lambda r: r.choice(["R$ ", "US$ ", "€ "]) + number(r, 1, 3) + r.choice(["", ",5", ",25"]) + " " +
        r.choice(["mi", "bi", "mil", "milhões", "bilhões", "milhão", "bilhão", "tri", "trilhões"]),
        lambda r: r.choice(["BRL ", "USD ", "EUR "]) + grouped(number(r, 1, 6), "."),
        lambda r: number(r, 1, 3) + r.choice([" reais", " dólares", " euros", " mil reais", " milhões de reais"]),
        # percentages
        lambda r: number(r, 1, 3) + r.choice(["", ",5", ",25"]) + r.choice(["%", " %", "\u00A0%", " por cento"]),
        # units, joined and spaced
        lambda r: number(r, 1, 3) + r.choice(["", ",5"]) + r.choice(
            ["km", " km", "kg", " kg", "g", " g", "m", " m", "cm", " cm", "mm", " ml", " l", "°C", " °C",
             "ºC", " km/h", " m²", " m³", " ha", " h", " min"]),
        # ranges and lists
        lambda r: number(r, 1, 2) + r.choice(["-", "–", " - ", " – ", " a ", " -", "—"]) + number(r, 1, 3),
        lambda r: "%s, %s e %s" % (number(r, 1, 2), number(r, 1, 3), number(r, 1, 4)),
        # dates in every order, with and without a year
        lambda r: "%s/%s/%d" % (day_month(r, r.random() < 0.5) + (r.randint(1900, 2030),)),
        lambda r: "%s.%s.%d" % (day_month(r, True) + (r.randint(1900, 2030),)),
        lambda r: "%d-%s-%s" % ((r.randint(1900, 2030),) + tuple(reversed(day_month(r, True)))),
        lambda r: "%s/%s" % day_month(r, r.random() < 0.5),
        lambda r: "%s-%s-%d" % (day_month(r, True) + (r.randint(1900, 2030),)),
        lambda r: "%s/%s/%s" % (day_month(r, True) + (two(r.randint(0, 99)),)),
        # clock times
        lambda r: r.choice(["%dh%02d", "%d:%02d", "%02d:%02d", "%dh%02dmin"]) % (r.randint(0, 23), r.randint(0, 59)),
        lambda r: r.choice(["%dh", "%02dh"]) % r.randint(0, 23),
        lambda r: "%02d:%02d:%02d" % (r.randint(0, 23), r.randint(0, 59), r.randint(0, 59)),
        # ordinals of every form
        lambda r: number(r, 1, 2) + r.choice(["º", "ª", ".º", ".ª", " º", "°"]),
        # fractions, slash and one character
        lambda r: "%d/%d" % (r.randint(1, 9), r.randint(2, 9)),
        lambda r: r.choice(["", "1", "2", "3 "]) + r.choice("½⅓⅔¼¾⅛⅕⅒"),
        # signs
        lambda r: r.choice(["-", "+", "−", "±"]) + number(r, 1, 3) + r.choice(["", ",5"]),
        # decades
        lambda r: r.choice(["anos 90", "anos 80", "década de 1970", "anos 1960", "anos 2000", "década de 90"]),
        # versions and section numbers
        lambda r: r.choice(["versão ", "v", "seção ", "item ", "art. "]) + "%d.%d" % (r.randint(1, 12), r.randint(0, 20)) +
        r.choice(["", ".%d" % r.randint(0, 9)]),
        # addresses
        lambda r: r.choice(["Rua das Flores, ", "Av. Paulista, ", "apto. ", "casa ", "sala "]) + grouped(number(r, 1, 4), "."),
        lambda r: "CEP %05d-%03d" % (r.randint(1000, 99999), r.randint(0, 999)),
        # model names and codes
        lambda r: r.choice(["F-150", "A-4", "Boeing 737-800", "MP3", "G7", "COVID-19", "iPhone 15", "Gol G5",
                            "BR-116", "SP-280", "Airbus A320", "PS5"]),
        # phone numbers
        lambda r: r.choice(["(11) 9%04d-%04d", "+55 11 9%04d-%04d", "0800 %03d %04d", "%04d-%04d"]) % (
            r.randint(1000, 9999), r.randint(0, 9999)),
        # times a number, products
        lambda r: number(r, 1, 2) + r.choice(["x", " x ", "×"]) + number(r, 1, 2),
        # large numbers with scale words
        lambda r: number(r, 1, 3) + r.choice([",5", ""]) + r.choice([" mil", " milhões", " bilhões", " mi", " bi"]),
    ]


def sentences(rng):
    return sweep(rng, forms(), FRAMES, per_form=11)
