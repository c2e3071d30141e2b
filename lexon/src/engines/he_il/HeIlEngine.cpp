/*
 * Turns Hebrew text into a phoneme string, either through the rule-based analyser or through
 * libmarknet. The loader picks the engine from the requested output and the archive's content, and
 * falls back to the rules when libmarknet cannot start. The rule-based path rewrites the text,
 * cuts it into fragments, collects phoneme items for each and joins them. The libmarknet path goes
 * through a replaceable function table, and its engines share one process-wide model that is
 * counted under a mutex.
 */
#include "HeIlEngine.h"

#include <cMarknet.h>

#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "HebrewTables.h"
#include "LazyLibrary.h"
#include "Log.h"
#include "StringUtils.h"
#include "SuperStringU32.h"
#include "data_utils.h"
#include "engines/modules.h"
#include "vfs/vfs.h"

namespace lexon::he_il {

namespace {

// Guards marknetUsers together with the initialise and finalise calls, so that one engine cannot
// finalise the model while another is starting. Text processing does not take it.
std::mutex marknetMutex;
int marknetUsers = 0;

void replaceEach(std::u16string& text, const char16_t* from, const char16_t* to) { FindAndReplace(text, from, to); }

bool isPauseOrSpace(char c) { return c == ' ' || c == '_'; }

// libmarknet brings libtorch with it: it is opened on the first "he_il_ipa"
// engine that needs it, not when liblexon loads. Once the process is ending
// the library counts as closed and the calls below do nothing.
talvex::LazyLibrary& marknetLibrary() {
  // The order of these names fixes the indexes passed to function<>() below: 0 initialises, 1
  // phoneticizes, 2 frees and 3 finalises. Each index must stay paired with its decltype.
  static talvex::LazyLibrary library("libmarknet.so", {"cMarknet_InitializeFromFile", "cMarknet_PhoneticizeUTF8",
                                                       "cMarknet_Free", "cMarknet_Finalize"});
  return library;
}

bool lazyInitializeFromFile(const char* path) {
  talvex::LazyLibrary& library = marknetLibrary();
  if (!library.load()) {
    talvex::logLine("lexon", "libmarknet not opened: %s", library.error().c_str());
    return false;
  }
  return library.function<decltype(&cMarknet_InitializeFromFile)>(0)(path);
}

char* lazyPhoneticizeUTF8(const char* text, int* error) {
  talvex::LazyLibrary& library = marknetLibrary();
  if (!library.loaded()) {
    // A null result with a non-zero error makes HeIlDrEngine::process throw; leaving the error at
    // 0 would pass for an empty reading.
    if (error) *error = 1;
    return nullptr;
  }
  return library.function<decltype(&cMarknet_PhoneticizeUTF8)>(1)(text, error);
}

void lazyFree(void* p) {
  if (p && marknetLibrary().loaded()) marknetLibrary().function<decltype(&cMarknet_Free)>(2)(p);
}

void lazyFinalize() {
  if (marknetLibrary().loaded()) marknetLibrary().function<decltype(&cMarknet_Finalize)>(3)();
}

}  // namespace

MarknetFunctions& marknetFunctions() {
  // Filled in the order of the struct's fields. The caller gets a reference, so a replaced entry
  // holds for later calls across the process.
  static MarknetFunctions functions{lazyInitializeFromFile, lazyPhoneticizeUTF8, lazyFree, lazyFinalize};
  return functions;
}

HeIlEngine::~HeIlEngine() { delete analyser; }

void JoinPhonemes(const std::vector<std::vector<std::u16string>>& fragments, bool ipa, EngineOutput& output) {
  std::u16string phonemes;
  for (const std::vector<std::u16string>& items : fragments) {
    for (const std::u16string& item : items) {
      if (!phonemes.empty()) phonemes += u' ';
      phonemes += item;
    }
    // The closing space lets a final punctuation item match the padded patterns below: items "a"
    // and "." give "a . ", then "a _ ", and trimming leaves "a".
    phonemes += u' ';
  }
  for (const char16_t* pause : {u" , ", u" . ", u" ? ", u" # ", u" \" "}) replaceEach(phonemes, pause, u" _ ");

  if (ipa) {
    output.addDebugOutput("before_ipa", SuperStringU32(StringUtils::wstring_to_stringUTF8(phonemes).c_str()));
    // Rows run in table order over the whole string, so a later row also sees what earlier rows
    // wrote; reordering the table can change the result.
    for (const auto& row : tables::kIpaTable) replaceEach(phonemes, row.from, row.to);
  }
  std::string result = StringUtils::wstring_to_stringUTF8(phonemes);
  size_t begin = 0, end = result.size();
  while (begin < end && isPauseOrSpace(result[begin])) ++begin;
  while (end > begin && isPauseOrSpace(result[end - 1])) --end;
  output.phonemes = result.substr(begin, end - begin);
}

EngineOutput HeIlEngine::process(const std::string& text) const {
  EngineOutput output;
  std::string spaced = StringUtils::replaceAll(text, ")", " ) ");
  spaced = StringUtils::replaceAll(spaced, "(", " ( ");
  spaced = StringUtils::replaceAll(spaced, "\"", " \" ");
  // Recorded before the steps below, so the normalized text shows the added spaces but not the
  // replaced Hebrew hyphen, the spelled fractions or the separated range dashes.
  output.normalized = spaced;

  std::u16string wide = StringUtils::stringUTF8_to_wstring(spaced);
  replaceEach(wide, u"\u05BE", u"-");
  // Before the text is cut into fragments, so that a fraction in a sentence
  // of Latin letters, which the normaliser leaves alone, is read too.
  wide = SpellFractionCharacters(wide);
  wide = SetRangeDashesApart(wide);
  std::vector<CSentenceFragment> fragments;
  analyser->ParseText(wide, fragments);

  std::vector<std::vector<std::u16string>> items(fragments.size());
  for (size_t f = 0; f < fragments.size(); ++f) analyser->GetPhonemes(fragments[f], items[f]);
  JoinPhonemes(items, ipa_, output);
  return output;
}

HeIlDrEngine::HeIlDrEngine(const std::string& dataPath) {
  std::lock_guard<std::mutex> lock(marknetMutex);
  // The count rises only after a successful start. A throwing constructor runs no destructor, so a
  // failed engine leaves the count unchanged and the next one tries again.
  if (marknetUsers == 0 && !marknetFunctions().initializeFromFile(dataPath.c_str()))
    throw std::runtime_error("libmarknet could not be initialised from " + dataPath);
  ++marknetUsers;
}

HeIlDrEngine::~HeIlDrEngine() {
  std::lock_guard<std::mutex> lock(marknetMutex);
  if (--marknetUsers == 0) marknetFunctions().finalize();
}

EngineOutput HeIlDrEngine::process(const std::string& text) const {
  EngineOutput output;
  int error = 0;
  char* result = marknetFunctions().phoneticizeUTF8(text.c_str(), &error);
  if (result == nullptr) {
    // libmarknet keeps its exceptions inside and reports them this way.
    if (error != 0) throw std::runtime_error("libmarknet could not phoneticize the text");
    // Null without an error is a valid empty reading, not a failure.
    return output;
  }
  // The string copies the text, which must happen before the buffer goes back to the library that
  // allocated it.
  output.phonemes = result;
  marknetFunctions().free(result);
  return output;
}

std::unique_ptr<ILangEngine> load(const std::string& dataPath, bool ipa) {
  std::shared_ptr<vfs::Root> root = openArchive(dataPath);
  if (ipa && root->GetDir("marknet_resources", false) != nullptr) {
    std::fputs("[he_il] use marknet\n", stderr);
    try {
      return std::make_unique<HeIlDrEngine>(dataPath);
    } catch (const std::exception& e) {
      // libmarknet could not open the archive, so it has no model and no
      // dictionaries from it: the rule-based engine reads better.
      std::fprintf(stderr, "[he_il] %s; falling back to the rule-based engine\n", e.what());
    }
  }
  std::fputs("[he_il] use mkn\n", stderr);
  auto engine = std::make_unique<HeIlEngine>(ipa);
  // The engine owns the analyser before Configure runs, so if that throws, the engine's destructor
  // still deletes it.
  engine->analyser = new CTTSEngine(48000, 1.0);
  engine->analyser->Configure(root);
  return engine;
}

// Both names share one loader and differ in the ipa flag, so "he_il" never tries libmarknet.
// Nothing is loaded here; the archive is opened when a factory is called.
void registerEngine() {
  engines_manager::registerEngine("he_il", [](const std::string& dataPath) -> std::unique_ptr<ILangEngine> {
    const std::string path = dataPath;
    return load(path, false);
  });
  engines_manager::registerEngine("he_il_ipa", [](const std::string& dataPath) -> std::unique_ptr<ILangEngine> {
    const std::string path = dataPath;
    return load(path, true);
  });
}

}  // namespace lexon::he_il
