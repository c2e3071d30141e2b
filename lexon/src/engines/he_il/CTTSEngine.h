#pragma once
// The Hebrew text analyser: its dictionaries, letter-to-sound rules,
// part-of-speech model and tagger, read once from the resources archive; the
// splitting of text into normalised fragments and their phonemes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CPOSModel.h"
#include "CSentence.h"
#include "Dictionaries.h"
#include "G2P/CBeamSearch.h"
#include "G2P/CTreeLts.h"
#include "vfs/vfs.h"

namespace lexon::he_il {

class CTTSEngine {
public:
  CTTSEngine(uint64_t firstValue, double secondValue) : firstValue_(firstValue), secondValue_(secondValue) {}
  CTTSEngine(const CTTSEngine&) = delete;
  CTTSEngine& operator=(const CTTSEngine&) = delete;
  ~CTTSEngine();

  // Reads the seven resources of "lexon_resources/he_il/" in their fixed
  // order and builds the dictionaries, the letter-to-sound rules, the
  // part-of-speech model and the tagger. A missing resource throws at its
  // read. Returns 1.
  int Configure(std::shared_ptr<vfs::Root> root);

  // Replaces the vector's contents with the fragments of the text. Returns 1.
  int ParseText(const std::u16string& text, std::vector<CSentenceFragment>& fragments) const;

  // Appends the phoneme words of the fragment's tokens, in order: dictionary
  // readings (chosen by part of speech or by the points), clitic prefixes,
  // letter-to-sound for unknown words, readings of numbers; punctuation
  // tokens pass unchanged. Returns 1. Only the tagger's scratch state changes.
  int GetPhonemes(const CSentenceFragment& fragment, std::vector<std::u16string>& items) const;

  const MainDict* MainDictionary() const { return mainDict_.get(); }
  const NumbersDict* MasculineNumbers() const { return masculine_.get(); }
  const NumbersDict* FeminineNumbers() const { return feminine_.get(); }
  const CTreeLts* LetterToSound() const { return lts_.get(); }
  const CPOSModel* PosModel() const { return posModel_.get(); }
  const CMaxEntPosTagger* Tagger() const { return tagger_.get(); }

private:
  std::unique_ptr<MainDict> mainDict_;
  std::unique_ptr<NumbersDict> masculine_;
  std::unique_ptr<NumbersDict> feminine_;
  std::unique_ptr<CTreeLts> lts_;
  std::unique_ptr<CPOSModel> posModel_;
  std::unique_ptr<CMaxEntPosTagger> tagger_;
  uint64_t firstValue_;
  double secondValue_;
  std::string mainImage_;
  std::string masculineImage_;
  std::string feminineImage_;
};

}  // namespace lexon::he_il
