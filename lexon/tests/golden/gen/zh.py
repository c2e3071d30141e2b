"""Mandarin sentences (read by zh_cn): numbers in the written forms of Chinese
text, beside the Chinese (full-width) and ASCII punctuation and quote marks,
mid-sentence and at the sentence's end."""
import common
from common import grouped, number

FRAMES = [
    "报告里写着{}这个数，大家都看到了。",
    "他在黑板上写下了{}这几个字。",
    "最后的结果是{}这件事没有人反对。",
    "据统计，今年的数字达到了{}左右。",
    "她说{}以后就走了。",
    "文件第三页提到{}这个说法。",
    "我们讨论了{}的问题。",
]

# Marks that stand after a word in Chinese text: full-width, then ASCII.
MARKS_MID = ["，", "、", "；", "：", ",", ";", ":"]
MARKS_END = ["。", "！", "？", "…", "……", "！？", ".", "!", "?", "...", "～", "——"]
# Quote marks and brackets, as (opening, closing): full-width, then ASCII.
QUOTES = [("“", "”"), ("‘", "’"), ("「", "」"), ("『", "』"), ("《", "》"), ("〈", "〉"),
          ("（", "）"), ("【", "】"), ("〔", "〕"), ('"', '"'), ("'", "'"), ("(", ")"), ("[", "]")]

FULL_WIDTH_DIGITS = str.maketrans("0123456789", "０１２３４５６７８９")


def sweep(rng, forms, per_form):
    return common.sweep(rng, forms, FRAMES, per_form, quotes=QUOTES, marks_mid=MARKS_MID, marks_end=MARKS_END)


def small(r):
    return str(r.randint(0, 999))


def year(r):
    return str(r.randint(1950, 2030))


def forms():
    return [
        # plain, grouped and long numbers, decimals
        lambda r: number(r, 1, 3),
        lambda r: number(r, 4, 9),
        lambda r: grouped(number(r, 4, 10), ","),
        lambda r: number(r, 1, 3) + "." + number(r, 1, 3),
        lambda r: grouped(number(r, 4, 7), ",") + "." + number(r, 1, 2),
        lambda r: number(r, 1, 3).translate(FULL_WIDTH_DIGITS),
        # money
        lambda r: r.choice(["¥", "￥", "$", "US$", "€"]) + number(r, 1, 4),
        lambda r: number(r, 1, 4) + r.choice(["元", "块", "万元", "亿元", "万", "亿", "多元", "余元", "美元"]),
        lambda r: grouped(number(r, 4, 8), ",") + r.choice(["元", "万元"]),
        lambda r: number(r, 1, 3) + "." + number(r, 1, 2) + r.choice(["元", "万元", "亿元", "亿"]),
        lambda r: r.choice(["-", "+"]) + number(r, 1, 3) + "元",
        lambda r: "%d块%d" % (r.randint(1, 99), r.randint(1, 9)),
        # percentages
        lambda r: number(r, 1, 3) + r.choice(["%", "％"]),
        lambda r: number(r, 1, 2) + "." + number(r, 1, 2) + "%",
        # units
        lambda r: number(r, 1, 3) + r.choice(["度", "公里", "kg", "km", " kg", "℃", "°C", "米", "公斤", "千克", "厘米", "个", "人", "页"]),
        lambda r: number(r, 1, 2) + "." + number(r, 1, 2) + r.choice(["公里", "km", "kg", "米", "度"]),
        # ranges
        lambda r: number(r, 1, 3) + r.choice(["-", " - ", " -", "- ", "~", "～", "至", "到", "—"]) + number(r, 1, 3)
        + r.choice(["", "度", "元", "人", "%"]),
        # lists
        lambda r: r.choice(["、", "，", ", ", "、"]).join(number(r, 1, 3) for _ in range(r.randint(2, 4)))
        + r.choice(["", "元", "名", "个"]),
        # dates
        lambda r: "%s年%d月%d日" % (year(r), r.randint(1, 12), r.randint(1, 31)),
        lambda r: "%s年%d月" % (year(r), r.randint(1, 12)),
        lambda r: "%d月%d%s" % (r.randint(1, 12), r.randint(1, 31), r.choice("日号")),
        lambda r: "%s-%02d-%02d" % (year(r), r.randint(1, 12), r.randint(1, 28)),
        lambda r: "%s/%02d/%02d" % (year(r), r.randint(1, 12), r.randint(1, 28)),
        lambda r: "%s/%d/%d" % (year(r), r.randint(1, 12), r.randint(1, 28)),
        lambda r: "%s.%02d.%02d" % (year(r), r.randint(1, 12), r.randint(1, 28)),
        lambda r: "%s年-%s年" % (year(r), year(r)),
        # times
        lambda r: "%d:%02d" % (r.randint(0, 23), r.randint(0, 59)),
        lambda r: "%02d:%02d:%02d" % (r.randint(0, 23), r.randint(0, 59), r.randint(0, 59)),
        lambda r: "%s%d点%d分" % (r.choice(["", "上午", "下午", "晚上"]), r.randint(1, 12), r.randint(1, 59)),
        # ordinals
        lambda r: "第" + number(r, 1, 3) + r.choice(["", "名", "届", "次", "章", "页"]),
        # fractions
        lambda r: "%d/%d" % (r.randint(1, 9), r.randint(2, 16)),
        lambda r: r.choice(["", "1", "2", "3"]) + r.choice("½⅓⅔¼¾⅕⅛⅞"),
        # signs
        lambda r: r.choice(["-", "+", "−", "零下"]) + number(r, 1, 3) + r.choice(["", "度", "℃"]),
        lambda r: "-" + number(r, 1, 2) + "." + number(r, 1, 2),
        # years and decades
        lambda r: r.choice(["1990年代", "90年代", "80后", "2000年", "60年代", "1980年代初"]),
        lambda r: year(r),
        # versions
        lambda r: r.choice(["v", "V", "版本", "iOS ", "Python "]) + "%d.%d" % (r.randint(1, 20), r.randint(0, 12))
        + r.choice(["", ".%d" % r.randint(0, 9)]),
        # model names
        lambda r: r.choice(["F-150", "歼-20", "东风-41", "长征-5号", "运-20", "波音737", "A320", "iPhone 15",
                            "MP3", "5G", "COVID-19", "红旗-9", "B-52", "神舟-12"]),
        # phone numbers
        lambda r: "1" + r.choice(["3", "8"]) + "".join(str(r.randint(0, 9)) for _ in range(9)),
        lambda r: "+86 13" + "".join(str(r.randint(0, 9)) for _ in range(9)),
        lambda r: r.choice(["010-", "021-", "0755-"]) + str(r.randint(2, 9)) + "".join(
            str(r.randint(0, 9)) for _ in range(7)),
    ]


def sentences(rng):
    return sweep(rng, forms(), per_form=10)
