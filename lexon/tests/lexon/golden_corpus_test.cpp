// The golden corpus: ordinary sentences full of numbers, in every language
// name, and the reading each gave when it was last reviewed (lexon/tests/golden/:
// corpus/<language>.txt, one sentence a line; readings/<name>.txt, one reading a
// line). Any difference fails, and the changed lines are printed, so a change to
// one reading rule shows every reading it moves, wanted or not.
//
// Environment:
//   TALVEX_GOLDEN_NAMES=en_us,de   only these language names
//   TALVEX_GOLDEN_REWRITE=1        write the readings as they are now instead of
//                                  comparing (scripts/golden-readings does this)
//
// Both files escape what a line cannot show plainly: "\\" is a backslash, "\t",
// "\n" and "\r" are those controls, "\uXXXX" (or "\UXXXXXXXX") any other
// character, such as the spaces that are not U+0020. A reading that failed is
// "!error <code>".
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lexon.h"
#include "../BuiltLexon.h"

namespace {


struct Name {
  const char* name;
  const char* language;  // the corpus file it reads
  bool phonemes;         // its reading is its phonemes (else its normalised text)
};

// French and both Hebrew names read numbers in their phonetizers, after
// normalisation (the rule-based Hebrew engine's normalised text is its input
// with brackets and quotes set apart), so their phonemes are what shows a
// number's reading.
const Name kNames[] = {
    {"en_us", "en", false}, {"en_us_ipa", "en", false}, {"en_uk", "en", false}, {"en_uk_ipa", "en", false},
    {"es_us", "es", false}, {"es_us_ipa", "es", false}, {"de", "de", false},    {"de_ipa", "de", false},
    {"fr_fr_ipa", "fr", true}, {"fr_ca_ipa", "fr", true}, {"pt_br", "pt", false}, {"pt_br_ipa", "pt", false},
    {"he_il", "he", true}, {"he_il_ipa", "he", true},  {"zh_cn", "zh", false},
};

// The checked tree reads a sample: each line of a corpus in one of its
// language's names, the names in turn, so every line is read once and every
// name reads its share. The normal tree reads every line in every name.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSampled = true;
#else
constexpr bool kSampled = false;
#endif

// A name's place among the names that read the same corpus, and their count.
std::pair<size_t, size_t> placeAmongItsLanguage(const Name& name) {
  size_t index = 0, count = 0;
  for (const Name& other : kNames) {
    if (std::string(other.language) != name.language) continue;
    if (&other == &name) index = count;
    ++count;
  }
  return {index, count};
}

std::string goldenDir() { return std::string(TALVEX_SOURCE_DIR) + "/lexon/tests/golden"; }

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A corpus line as text: the escapes above undone.
std::string unescape(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\' || i + 1 == line.size()) {
      out += line[i];
      continue;
    }
    const char kind = line[++i];
    const size_t digits = kind == 'u' ? 4 : kind == 'U' ? 8 : 0;
    if (digits && i + digits < line.size()) {
      appendUtf8(out, static_cast<uint32_t>(std::stoul(line.substr(i + 1, digits), nullptr, 16)));
      i += digits;
    } else {
      out += kind == 't' ? '\t' : kind == 'n' ? '\n' : kind == 'r' ? '\r' : kind;
    }
  }
  return out;
}

// Decodes one UTF-8 character at `at`; a malformed byte stands for itself.
uint32_t nextCodePoint(const std::string& s, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
  if (at + length > s.size()) length = 1;
  uint32_t cp = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
  for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (byte(at + k) & 0x3F);
  at += length;
  return cp;
}

bool shownPlainly(uint32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return false;                        // controls
  if (cp == 0xA0 || cp == 0xAD || cp == 0x1680 || cp == 0x180E) return false;      // odd spaces, soft hyphen
  if ((cp >= 0x2000 && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202F)) return false;  // spaces, marks
  if ((cp >= 0x205F && cp <= 0x206F) || cp == 0x3000 || cp == 0xFEFF) return false;
  return true;
}

// A reading as one line.
std::string escape(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t start = at;
    const uint32_t cp = nextCodePoint(text, at);
    if (cp == '\\') {
      out += "\\\\";
    } else if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp == '\t') {
      out += "\\t";
    } else if (!shownPlainly(cp)) {
      char code[16];
      std::snprintf(code, sizeof code, cp > 0xFFFF ? "\\U%08X" : "\\u%04X", static_cast<unsigned>(cp));
      out += code;
    } else {
      out.append(text, start, at - start);
    }
  }
  return out;
}

std::vector<std::string> readLines(const std::string& path, bool& found) {
  std::ifstream in(path, std::ios::binary);
  found = static_cast<bool>(in);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool wanted(const char* name) {
  const char* only = std::getenv("TALVEX_GOLDEN_NAMES");
  if (!only || !*only) return true;
  std::stringstream list(only);
  for (std::string item; std::getline(list, item, ',');)
    if (item == name) return true;
  return false;
}

class GoldenCorpus : public testing::Test {
protected:
  void SetUp() override {
    const std::string failure = lexon_.open();
    ASSERT_EQ(failure, "");
    lexon_.startOverFixtures();
  }
  void TearDown() override {
    if (lexon_.finalize) lexon_.finalize();
  }

  std::string reading(const Name& name, const std::string& text) {
    int err = -1;
    testing::internal::CaptureStderr();  // a failed reading's log line; the reading says it failed
    char* out = name.phonemes ? lexon_.phoneticize(text.c_str(), name.name, &err)
                               : lexon_.normalize(text.c_str(), name.name, &err);
    testing::internal::GetCapturedStderr();
    std::string result = err == LEXON_OK && out ? escape(out) : "!error " + std::to_string(err);
    lexon_.freeString(out);
    return result;
  }

  lexon_built::Exports lexon_;
};

TEST_F(GoldenCorpus, EveryNameReadsItsCorpusAsReviewed) {
  const char* rewriteSetting = std::getenv("TALVEX_GOLDEN_REWRITE");
  const bool rewrite = rewriteSetting && std::string(rewriteSetting) == "1";
  constexpr size_t kShownPerName = 60;
  size_t checked = 0;
  for (const Name& name : kNames) {
    if (!wanted(name.name)) continue;
    bool found = false;
    const std::string corpusPath = goldenDir() + "/corpus/" + name.language + ".txt";
    const std::vector<std::string> corpus = readLines(corpusPath, found);
    ASSERT_TRUE(found) << "no corpus " << corpusPath;
    const std::string readingsPath = goldenDir() + "/readings/" + name.name + ".txt";
    const std::vector<std::string> before = readLines(readingsPath, found);
    if (!rewrite) {
      ASSERT_TRUE(found) << "no readings " << readingsPath << " (scripts/golden-readings writes them)";
      EXPECT_EQ(before.size(), corpus.size()) << readingsPath << " does not match its corpus: rewrite it";
    }
    lexon_.enable(name.name);
    std::vector<std::string> now;
    now.reserve(corpus.size());
    std::ostringstream changes;
    size_t changed = 0;
    const auto [nameIndex, namesOfLanguage] = placeAmongItsLanguage(name);
    for (size_t i = 0; i < corpus.size(); ++i) {
      const std::string was = i < before.size() ? before[i] : "<none>";
      if (!rewrite && kSampled && i % namesOfLanguage != nameIndex) {
        now.push_back(was);
        continue;
      }
      now.push_back(reading(name, unescape(corpus[i])));
      if (now.back() == was) continue;
      if (++changed <= kShownPerName)
        changes << name.name << ":" << (i + 1) << ": " << corpus[i] << "\n    was: " << was << "\n    now: " << now.back()
                << "\n";
    }
    checked += rewrite || !kSampled ? corpus.size() : (corpus.size() + namesOfLanguage - 1 - nameIndex) / namesOfLanguage;
    if (changed > kShownPerName) changes << name.name << ": " << (changed - kShownPerName) << " more changed lines\n";
    if (rewrite) {
      std::ofstream out(readingsPath, std::ios::binary | std::ios::trunc);
      ASSERT_TRUE(out) << "cannot write " << readingsPath;
      for (const std::string& line : now) out << line << '\n';
      std::printf("%s: %zu readings written, %zu changed\n%s", name.name, now.size(), changed, changes.str().c_str());
    } else {
      EXPECT_EQ(changed, 0u) << changed << " readings of " << name.name << " changed:\n" << changes.str();
    }
  }
  std::printf("%zu sentences read\n", checked);
}

}  // namespace
