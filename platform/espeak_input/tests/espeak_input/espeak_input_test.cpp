// Input for espeak-ng: the texts that crash it, cleared and cut so that it
// runs them through, and ordinary text left exactly as it was.
#include "espeak_input.h"

#include <espeak-ng/speak_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using talvex::espeak_input::boundedPieces;
using talvex::espeak_input::kMaxPieceBytes;
using talvex::espeak_input::withoutLanguageSwitches;

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string fromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

std::string repeated(const std::string& unit, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += unit;
  return out;
}

class EspeakInput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_GT(espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT), 0);
  }
  // Every clause of every piece through espeak-ng, as the phonemizer does.
  static std::string phonemesOf(const std::string& text, const char* voice = "en-US") {
    EXPECT_EQ(espeak_SetVoiceByName(voice), EE_OK);
    const std::string safe = withoutLanguageSwitches(text, voice);
    std::string all;
    for (std::string_view piece : boundedPieces(safe, kMaxPieceBytes, false)) {
      const std::string copy(piece);
      const void* pointer = copy.c_str();
      while (pointer != nullptr) {
        const char* clause = espeak_TextToPhonemes(&pointer, espeakCHARS_AUTO, espeakPHONEMES_IPA);
        if (!clause) break;
        all += clause;
        all += '|';
      }
    }
    return all;
  }
};

TEST_F(EspeakInput, TextsThatCrashedEspeakRunThrough) {
  // Without the mend each of these ends the process (stack smashing, or a
  // heap use-after-free under the sanitizer).
  const std::vector<std::string> triggers = {
      repeated("a.b.c.d.", 25),                 // 200 characters without a blank
      repeated("a.", 100),
      repeated("u.s. ", 60),                    // blanks do not help: the letters join
      repeated("a.b.c.d.e.f.g.h.i.j. ", 12),
      utf8(0x11D8),                             // one Hangul jamo
      "hello " + utf8(0x11D8) + " world",
      fromHex("e19f93e2b6b6e187bde1b6b7f09c949f"),  // Khmer, Ethiopic, Hangul, Mongolian ...
      fromHex("f096a3abf09a8687635de0abb3f09d81a4"),
      fromHex("e1a2bcd58ee9bc9272e19296"),      // Armenian among syllabics
      utf8(0x0970) + utf8(0x09E6) + utf8(0x0A66) + utf8(0x0BE6) + utf8(0x10C7) + utf8(0x1180),
  };
  for (const std::string& text : triggers) phonemesOf(text);
  SUCCEED();
}

TEST_F(EspeakInput, RandomMixedScriptsAndLongRunsRunThrough) {
  // A fixed corpus in the shapes that found the faults: runs of a few
  // letters and marks without blanks, and short mixes of any scripts.
  std::mt19937 random(15);
  const std::string marks = "abcdefghijklmnopqrstuvwxyzABC0123456789.,;:!?'-\"()/&@#$%*+=_ ";
  for (int i = 0; i < 150; ++i) {
    std::string text;
    if (i % 2 == 0) {
      std::string alphabet;
      for (int k = 2 + static_cast<int>(random() % 7); k > 0; --k) alphabet += marks[random() % marks.size()];
      for (int n = 1 + static_cast<int>(random() % 400); n > 0; --n) text += alphabet[random() % alphabet.size()];
    } else {
      for (int n = 1 + static_cast<int>(random() % 6); n > 0; --n) {
        char32_t c;
        switch (random() % 4) {
          case 0: c = 0x80 + random() % 0x2F80; break;
          case 1: c = 0x3000 + random() % 0xCFFD; break;
          case 2: c = 0x10000 + random() % 0x10000; break;
          default: c = 0x20 + random() % 95; break;
        }
        if (c >= 0xD800 && c <= 0xDFFF) c = U'a';
        text += utf8(c);
      }
    }
    phonemesOf(text);
  }
  SUCCEED();
}

TEST_F(EspeakInput, OrdinaryTextIsLeftAsItWas) {
  struct Case {
    std::string text;
    const char* voice;
  };
  const Case cases[] = {
      {"Hello world. How are you?", "en-US"},
      {"Caf\xC3\xA9 na\xC3\xAFve r\xC3\xA9sum\xC3\xA9, 3.5 km; 20% off!", "en-US"},
      {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xCE\xB1\xCE\xB2 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "en-US"},
      {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "ru"},
      {utf8(0xD55C) + utf8(0xAD6D), "ko"},  // a Korean voice reads Hangul itself
      {"bad \xFF\xC0 bytes", "en-US"},
  };
  for (const Case& c : cases) EXPECT_EQ(withoutLanguageSwitches(c.text, c.voice), c.text) << c.text;
  EXPECT_EQ(withoutLanguageSwitches("a" + utf8(0xD55C) + "b" + utf8(0x0915), "en-US"), "a b ");

  // Short texts are one piece, so espeak-ng sees exactly what it saw before.
  const std::string sentence(kMaxPieceBytes, 'x');
  EXPECT_EQ(boundedPieces(sentence, kMaxPieceBytes, false), std::vector<std::string_view>{sentence});
  EXPECT_EQ(phonemesOf("Hello, world. The end"), "h\xC9\x99l\xCB\x88o\xCA\x8A|w\xCB\x88\xC9\x9C\xCB\x90ld|\xC3\xB0\xC9\xAA \xCB\x88\xC9\x9Bnd|");
}

TEST_F(EspeakInput, LongTextsAreCutWhereClausesEnd) {
  struct Case {
    std::string text;
    size_t maxBytes;
    bool skipMarkup;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"One two, three four. Five six", 20, false, {"One two, ", "three four. Five six"}},
      {"One two, three four. Five six", 16, false, {"One two, ", "three four. ", "Five six"}},
      {"aaaa bbbb cccc dddd", 10, false, {"aaaa bbbb ", "cccc dddd"}},
      {"abcdefghij", 4, false, {"abcd", "efgh", "ij"}},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 3, false, {"\xC3\xA9", "\xC3\xA9", "\xC3\xA9"}},  // never inside a code point
      {"ab <silence msec=\"500\"/> cd", 8, true, {"ab ", "<silence msec=\"500\"/>", " cd"}},
      {"", 10, false, {""}},
  };
  for (const Case& c : cases) {
    const auto pieces = boundedPieces(c.text, c.maxBytes, c.skipMarkup);
    EXPECT_EQ(std::vector<std::string>(pieces.begin(), pieces.end()), c.pieces) << c.text;
  }
  // 100,000 characters: pieces within the limit that add up to the text.
  std::string longText;
  while (longText.size() < 100000) longText += "Some words, and more words without end ";
  size_t total = 0;
  for (std::string_view piece : boundedPieces(longText, kMaxPieceBytes, false)) {
    EXPECT_LE(piece.size(), kMaxPieceBytes);
    total += piece.size();
  }
  EXPECT_EQ(total, longText.size());
}

}  // namespace
