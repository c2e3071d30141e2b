/*
 * Writes fixture resources to a scratch folder, configures one engine from them and runs token
 * lists through it to get phoneme items. The folder has to be written before Configure loads it,
 * which the constructor's order ensures. Two free helpers turn UTF-8 text into item lists and back
 * into one string, so expected readings can be compared as text.
 */
#pragma once
// An analyser configured from the fixture resources, shared by the
// phonemisation tests.
#include <memory>
#include <string>
#include <vector>

#include "CTTSEngine.h"
#include "StringUtils.h"
#include "he_il_fixture.h"
#include "lexon_fixtures.h"
#include "talvex_vfs_loader.h"

namespace he_test {

class FixtureAnalyser {
public:
  FixtureAnalyser() : analyser_(48000, 1.0) {
    he_il_fixture::write(dir_.path());
    analyser_.Configure(talvex_vfs_loader::vfsLoadTalvexResources(dir_.path().string()));
  }
  const lexon::he_il::CTTSEngine& analyser() const { return analyser_; }
  const std::filesystem::path& folder() const { return dir_.path(); }

  // The items of one fragment made of these tokens.
  std::vector<std::u16string> phonemes(const std::vector<std::u16string>& tokens) const {
    lexon::he_il::CSentenceFragment fragment;
    for (const std::u16string& t : tokens) fragment.Tokens().emplace_back(t);
    std::vector<std::u16string> items;
    EXPECT_EQ(analyser_.GetPhonemes(fragment, items), 1);
    return items;
  }

private:
  // Members are built in this order and destroyed in reverse, so the folder outlives the engine
  // configured from it.
  lexon_fixtures::ScratchDir dir_;
  lexon::he_il::CTTSEngine analyser_;
};

// The space-separated pieces of a text, as items.
inline std::vector<std::u16string> words(const std::string& text) {
  std::vector<std::u16string> out;
  std::string piece;
  // The added space flushes the last piece; runs of spaces yield no empty items.
  for (char c : text + " ") {
    if (c == ' ') {
      if (!piece.empty()) out.push_back(StringUtils::stringUTF8_to_wstring(piece));
      piece.clear();
    } else {
      piece += c;
    }
  }
  return out;
}

inline std::string joined(const std::vector<std::u16string>& items) {
  std::string out;
  for (const std::u16string& item : items) out += (out.empty() ? "" : "|") + StringUtils::wstring_to_stringUTF8(item);
  return out;
}

}  // namespace he_test
