#!/usr/bin/env python3
"""Writes the golden corpus: corpus/<language>.txt, one sentence a line.

    make_corpus.py [LANGUAGE ...]     (default: every language in gen/)

Each language's sentences are those its module gen/<language>.py makes with a
random generator seeded by the language's name (the same every run), then its
hand-written sentences (handwritten/<language>.txt, one a line, already in the
corpus's escaped form), each once, in that order. scripts/golden-readings runs
this, then writes each name's readings.
"""
import importlib
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "gen"))

import common  # noqa: E402


def languages():
    names = sorted(f[:-3] for f in os.listdir(os.path.join(HERE, "gen"))
                   if f.endswith(".py") and f != "common.py")
    return names


def write(language):
    module = importlib.import_module(language)
    rng = random.Random("golden-" + language)
    lines = [common.escape(s) for s in module.sentences(rng)]
    handwritten = os.path.join(HERE, "handwritten", language + ".txt")
    if os.path.exists(handwritten):
        with open(handwritten, encoding="utf-8") as f:
            lines += [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]
    seen, kept = set(), []
    for line in lines:
        if "\n" in line or not line.strip():
            raise SystemExit(f"{language}: a sentence must be one non-empty line: {line!r}")
        if line not in seen:
            seen.add(line)
            kept.append(line)
    os.makedirs(os.path.join(HERE, "corpus"), exist_ok=True)
    with open(os.path.join(HERE, "corpus", language + ".txt"), "w", encoding="utf-8", newline="\n") as f:
        f.writelines(line + "\n" for line in kept)
    print(f"{language}: {len(kept)} sentences")


def main():
    wanted = sys.argv[1:] or languages()
    for language in wanted:
        if language not in languages():
            raise SystemExit(f"no generator gen/{language}.py")
        write(language)


if __name__ == "__main__":
    main()
