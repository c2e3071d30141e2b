#pragma once
// The Hebrew engines of liblexon: "he_il" (talvexbet) and "he_il_ipa" (IPA),
// both over the rule-based analyser, and for "he_il_ipa" the neural
// phonetizer libmarknet when the resources carry its folder.
#include <memory>
#include <string>
#include <vector>

#include "CTTSEngine.h"
#include "engines_manager.h"

namespace lexon::he_il {

class HeIlEngine : public ILangEngine {
public:
  explicit HeIlEngine(bool ipa) : ipa_(ipa) {}
  ~HeIlEngine() override;
  EngineOutput process(const std::string& text) const override;

  // Owned; set once by the loader.
  CTTSEngine* analyser = nullptr;

private:
  bool ipa_;
};

// The phoneme string of the fragments' items: items joined by spaces, one
// space after each fragment, punctuation items between spaces made pauses,
// then (IPA) the "before_ipa" stage and the IPA table; no space or pause at
// either end.
void JoinPhonemes(const std::vector<std::vector<std::u16string>>& fragments, bool ipa, EngineOutput& output);

// libmarknet's functions, replaceable so the tests can stand in for it.
struct MarknetFunctions {
  bool (*initializeFromFile)(const char* path);
  char* (*phoneticizeUTF8)(const char* text, int* error);
  void (*free)(void* p);
  void (*finalize)();
};
// The functions in use (libmarknet's own unless replaced).
MarknetFunctions& marknetFunctions();

// A wrapper over libmarknet's process-wide model. The model is built by the
// first live engine and finalised when the last one goes, so engines can be
// created and destroyed in any order.
class HeIlDrEngine : public ILangEngine {
public:
  // Throws std::runtime_error when libmarknet refuses the archive (its
  // initialisation fails only when it cannot open it). A diacritisation model
  // that is missing or unusable is not a failure: libmarknet logs it and reads
  // texts by its dictionaries and letter rules, without the model's points.
  explicit HeIlDrEngine(const std::string& dataPath);
  ~HeIlDrEngine() override;
  HeIlDrEngine(const HeIlDrEngine&) = delete;
  HeIlDrEngine& operator=(const HeIlDrEngine&) = delete;
  // Throws std::runtime_error when libmarknet reports a failure (a null
  // result with a non-zero error code), so that the caller sees it.
  EngineOutput process(const std::string& text) const override;
};

// Chooses and builds the engine (see the log lines it writes).
std::unique_ptr<ILangEngine> load(const std::string& dataPath, bool ipa);

}  // namespace lexon::he_il
