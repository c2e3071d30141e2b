#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/seed-*.

Seeds are small, well-formed examples of each format, so the fuzzer starts
from inputs that reach deep into the readers. Inputs that once found a fault
are added beside them by hand (named after the fault) and kept.
"""
import io
import os
import struct
import zipfile

here = os.path.dirname(os.path.abspath(__file__))


def zip_entry(z, name, text, compress):
    # A fixed time stamp keeps the seeds the same from run to run.
    info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
    info.compress_type = compress
    z.writestr(info, text)


def put(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def be_string(b):
    return struct.pack(">I", len(b)) + b


def be_wide(text):
    units = text.encode("utf-16-be")
    return struct.pack(">I", len(units) // 2) + units


def speak_request(voice, text, lang):
    return (struct.pack(">ii", 4242, 7) + be_string(voice.encode()) + be_string(b"") + be_wide(text)
            + be_string(lang.encode()) + struct.pack(">ffff", 1.0, 1.0, 1.25, 0.5)
            + be_string(b"") + be_string(b"") + struct.pack(">Q", 0))


def speak_response():
    audio = struct.pack("<8h", 0, 100, -100, 32767, -32768, 5, 6, 7)
    timings = struct.pack(">I", 2) + struct.pack(">iiii", 0, 4, 0, 3) + struct.pack(">iiii", 6, 10, 4, 7)
    return struct.pack(">B", 0) + be_string(audio) + timings + struct.pack(">B", 1)


request = speak_request("talvex-he-demo", "Hello world. שלום", "en")
put("wire_records", "request", request)
put("wire_records", "response", speak_response())
put("wire_records", "response-cut", speak_response() + b"\x01")  # the cut flag after `last`
put("wire_frames", "one-frame", struct.pack("<I", len(request)) + request)
put("wire_frames", "two-frames", (struct.pack("<I", len(request)) + request) * 2)
put("wire_frames", "short-length", b"\x10\x00")

buf = io.BytesIO()
with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
    zip_entry(z, "voice_name", "veska\n", zipfile.ZIP_DEFLATED)
    zip_entry(z, "engine_type", "piper\n", zipfile.ZIP_DEFLATED)
    zip_entry(z, "model/config.json", '{"audio": {"sample_rate": 22050}}', zipfile.ZIP_DEFLATED)
put("archive", "voice.zip", buf.getvalue())
buf = io.BytesIO()
with zipfile.ZipFile(buf, "w", zipfile.ZIP_STORED) as z:
    zip_entry(z, "lexon_resources/en/letters.txt", "a\tey\nb\tbiy\n", zipfile.ZIP_STORED)
put("archive", "stored.zip", buf.getvalue())
buf = io.BytesIO()
with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
    zip_entry(z, "voice_name", "veska\n", zipfile.ZIP_DEFLATED)
    zip_entry(z, "model.bin", bytes(2 << 20), zipfile.ZIP_DEFLATED)  # past the inflate ratio
put("archive", "zeros.zip", buf.getvalue())


def module_zip(extra):
    """A TorchScript-like module: stored records and a deflated source."""
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        zip_entry(z, "archive/data.pkl", b"\x80\x02" + bytes(60), zipfile.ZIP_STORED)
        zip_entry(z, "archive/code/__torch__.py", "def forward(self, x):\n    return x\n", zipfile.ZIP_DEFLATED)
        zip_entry(z, "archive/data/0", bytes(range(64)), zipfile.ZIP_STORED)
        for name, data in extra:
            zip_entry(z, name, data, zipfile.ZIP_DEFLATED)
    return buf.getvalue()


def with_zip64_end(data):
    """The archive with a zip64 end record and locator, as libtorch writes
    it, and a classic end record whose fields stand for the zip64 ones."""
    end = data.rindex(b"PK\x05\x06")
    entries, dir_size, dir_offset = struct.unpack("<HII", data[end + 10:end + 20])
    end64 = struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, entries, entries, dir_size, dir_offset)
    locator = struct.pack("<IIQI", 0x07064B50, 0, end, 1)
    classic = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)
    return data[:end] + end64 + locator + classic


put("nested_zip", "module.pt", module_zip([]))
put("nested_zip", "module64.pt", with_zip64_end(module_zip([])))
put("nested_zip", "zeros64.pt", with_zip64_end(module_zip([("archive/data/1", bytes(2 << 20))])))

put("catalogue", "voices.json", """[
  {"Id": "talvex-he-demo", "ExternalId": "TalvexVendor_he-IL", "LanguageCode": "he",
   "DownloadedPath": null, "VoiceType": 2},
  {"Id": "talvex-en", "ExternalId": "en", "LanguageCode": "en",
   "DownloadedPath": "/tmp/v", "VoiceType": 1}
]""")

put("profile", "config.ini", """; comment
[default-voices]
lang-en=ExternalSAPI@TalvexOutside_en-US
lang-ru = ExternalSAPI@TalvexOutside_ru-RU

[settings]
Cache=1
LogFile=
""")

put("voice_tokens", "tokens.ini", """[TalvexOutside_en-US]
Name=English (outside voice, espeak-ng)
Language=409
Engine=espeak-ng
EspeakVoice=en-us

[Talvex_he-IL_Demo]
Name=Hebrew
Language=40D
CLSID={00000000-0000-0000-0000-000000000000}
""")

put("utf", "mixed", "Hello שלום мир 日本 😀 e\u0301".encode("utf-8"))
put("utf", "invalid", b"a\xff\xfeb\xc3\x28\xed\xa0\x80\xf4\x90\x80\x80z")

put("splitter", "english", b"\x40" + "Dr. Smith arrived at 10:30. It rained! Did it? Yes... \"Quoted.\" Next".encode())
put("splitter", "hebrew", b"\x10" + "שלום עולם. מה שלומך? טוב!".encode())

put("markup_filter", "ssml", '<speak>Hello <break time="1s"/> &amp; <emph>world</emph> &lt;x&gt; &#65;</speak>'
    .encode("utf-16-le"))
put("language_detector", "hebrew", "שלום עולם hello".encode("utf-16-le"))
put("language_detector", "russian", "Привет мир".encode("utf-16-le"))
put("language_detector", "arabic", "مرحبا بالعالم".encode("utf-16-le"))


def short(b):
    return struct.pack("<B", len(b)) + b


put("lexdict", "words", struct.pack("<I", 3) + short(b"cat") + short(b"k ae t") + short(b"the") + short(b"dh ax")
    + short(b"a") + short(b"ax"))
weights = struct.pack("<I", 2)
weights += short(b"bias") + struct.pack("<B", 2) + short(b"NN") + struct.pack("<f", 0.5) + short(b"DT") + struct.pack("<f", -0.5)
weights += short(b"i suffix he") + struct.pack("<B", 1) + short(b"DT") + struct.pack("<f", 2.0)
put("tagger", "weights", weights)

put("lexon_phoneticize", "english", b"\x00" + b"Dr. Smith paid $5.50 on 12/03/2020 at 10:30am.")
put("lexon_phoneticize", "spanish", b"\x02" + "El 5 de mayo, 1.234 personas.".encode())
put("lexon_phoneticize", "german", b"\x03" + "Das Haus kostet 3,50 €.".encode())
put("lexon_phoneticize", "hebrew", b"\x05" + "שלום, 12:30 ב-5.6.2020".encode())
put("lexon_phoneticize", "portuguese", b"\x04" + "Olá, mundo! R$ 3,50 em 1º de maio.".encode())
put("lexon_phoneticize", "british", b"\x01" + b"The car is far. Read it.")
# Ill-formed UTF-8 reaches the Hebrew and French engines.
ill_formed = b"a \x80 b \xE4\xB8 \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xFE \xF0\x9F"
put("lexon_phoneticize", "hebrew-ill-formed", b"\x05" + "שלום ".encode() + ill_formed)
put("lexon_phoneticize", "hebrew-ipa-ill-formed", b"\x06" + "בְּרֵא 12 ".encode() + ill_formed)
put("lexon_phoneticize", "french", b"\x07" + "Le 5 mai, 1 234 € à l'école.".encode())
put("lexon_phoneticize", "french-ill-formed", b"\x07" + "élève ".encode() + ill_formed)
put("lexon_phoneticize", "quebec-ill-formed", b"\x08" + "tu dis ".encode() + ill_formed)

put("question_set", "questions", """QS "C-Vowel" {*+a=*,*+e=*,*+i=*}
QS "C-Sil" {*+sil=*}
QS "L-h" {*^h-*}
CQS "Pos_C-Syl_in_C-Word(Fw)" {@(\\d+)_}
CQS "Num-Syls" {/C:(\\d+)+}
""")

put("float_matrix", "two-columns", struct.pack("<b", 2) + struct.pack("<6f", 0.0, 1.0, 2.0, 3.0, 4.0, 5.0))
put("float_matrix", "bad-dimension", struct.pack("<b", 0) + struct.pack("<2f", 1.0, 2.0))


def modl_param(name, sizes):
    count = 1
    for s in sizes:
        count *= s
    return (struct.pack("<B", len(name)) + name.encode() + struct.pack("<i", len(sizes))
            + b"".join(struct.pack("<i", s) for s in sizes) + struct.pack("<%df" % count, *([0.1] * count)))


modl = b"MODL" + struct.pack("<ii", 1, 3)
modl += struct.pack("<i", 2) + modl_param("W", [4, 3]) + modl_param("b", [3])
# A BLSTM layer of one unit per direction: the fifteen parameters forward,
# then the same fifteen backward.
blstm = b""
for direction in range(2):
    for gate in "ifo":
        blstm += modl_param("W_x" + gate, [3, 1]) + modl_param("W_h" + gate, [1, 1]) + modl_param("w_c" + gate, [1])
    blstm += modl_param("W_xc", [3, 1]) + modl_param("W_hc", [1, 1])
    for gate in "ifoc":
        blstm += modl_param("b_" + gate, [1])
modl += struct.pack("<i", 30) + blstm
modl += struct.pack("<i", 2) + modl_param("W", [2, 2]) + modl_param("b", [2])
put("modl_network", "tanh-blstm-linear", modl)

put("dnn_config", "acoustic", """[Paths]
work = w
[Processes]
DNNGEN = True
AcousticModel = True
[Streams]
output_features = ['mgc', 'lf0', 'vuv', 'bap']
[Waveform]
vocoder_type = PARAVOC
""")
put("dnn_config", "lpcvox", "[Paths]\nwork = w\n[Waveform]\nvocoder_type = LPCVOX\n[Streams]\noutput_features = ['bark', 'pp', 'pc']\n")

# hmm_voice: the first byte picks the file (in name order) that the rest replaces.
hmm_files = sorted(["dur.pdf", "gv-lf0.pdf", "gv-mgc.pdf", "gv-switch.inf", "lf0.pdf", "lf0.win1", "lf0.win2",
                    "lf0.win3", "lpf.pdf", "lpf.win1", "mgc.pdf", "mgc.win1", "mgc.win2", "mgc.win3", "tree-dur.inf",
                    "tree-gv-lf0.inf", "tree-gv-mgc.inf", "tree-lf0.inf", "tree-lpf.inf", "tree-mgc.inf"])


def hmm_file(name, content):
    return bytes([hmm_files.index(name)]) + content


put("hmm_voice", "empty-first-file", b"\x00")
# Three files that once ended the process inside hts_engine: a duration tree
# of state -1, a global-variance tree of a state past 64 bits, and a 0xFF
# byte inside a pattern of the global-variance switch.
put("hmm_voice", "duration-state-minus-one", hmm_file(
    "tree-dur.inf", b'QS "C-Pause" { "*-pau+*" }\n\n{*}[-1]\n{\n   0 "C-Pause" "dur_s2_1" "dur_s2_2"\n}\n'))
put("hmm_voice", "gv-state-past-64-bits", hmm_file("tree-gv-mgc.inf", b'{*}[18446744073709551616]\n"gv_mgc_1"\n'))
put("hmm_voice", "gv-switch-0xff-in-pattern", hmm_file(
    "gv-switch.inf", b'QS "C-Silences" { "*-pau+*","*-h#\xff+*","*-brth+*" }\n\n{*}[2]\n{\n'
    b'   0 "C-Silences" "gv-switch_2" "gv-switch_1"\n}\n'))
put("hmm_voice", "tree-text", b"\x05" + b'QS "C-sil" { "*-sil+*" }\n{*}[2]\n{\n 0 C-sil "dur_s2_1" "dur_s2_2"\n}\n')

# talvex-say's text decoder: byte-order marks, a NUL, ill-formed UTF-8 and UTF-16.
put("say_text", "hebrew", "שלום 😀")
put("say_text", "latin1", b"Gr\xfc\xdfe \xe2\x82")
put("say_text", "nul", b"Hello\x00world")
put("say_text", "utf16be-lone", b"\xfe\xff\x00H\xdc\x00")
put("say_text", "utf16le-pair", b"\xff\xfeH\x00i\x00=\xd8\x00\xde")
put("say_text", "utf32", b"\xff\xfe\x00\x00H\x00\x00\x00")
put("say_text", "utf8-mark", "\ufeffHello world.\n")
