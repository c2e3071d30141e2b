// The "marknet_resources" folder of a small resources archive, for the tests
// of libmarknet and of its callers: one entry in each dictionary, one
// construct-state pair, a character tokenizer and, when asked for, the
// scripted pointing model (scripts/torchscript-fixtures.py).
#pragma once

#include <string>

#include "../../../lumivox_tts/tests/TorchScriptFixtures.h"
#include "../marknet_resources/marknet/ResourceFixtures.h"
#include "hebrew_letters.h"

namespace marknettest {

inline const char* const kModelPath = "marknet_resources/dictabert-char-menaked/model_f16.pt";
inline const char* const kTokenizerPath = "marknet_resources/dictabert-char-menaked/tokenizer.json";
inline const std::string SHALOM = hebrew::SHIN + hebrew::LAMED + hebrew::VAV + hebrew::FINAL_MEM;
inline const std::string SHALOM_IPA = "\u0283al\u02C8om";
inline const std::string BET_BARE = "_ v\u02C8 _";  // a bare bet read without the model's points
inline const std::string ACRONYM = hebrew::TSADI + hebrew::HE + "\"" + hebrew::LAMED;

// A tokenizer that gives every Hebrew letter the one label id letterId
// (the pointing model reads its points from the id).
inline std::string tokenizerJson(int letterId) {
    std::string vocab = R"("[UNK]": 0, "[CLS]": 1, "[SEP]": 2)";
    const char* hex = "0123456789abcdef";
    for (int c = 0x05D0; c <= 0x05EA; ++c)
        vocab += std::string(", \"\\u05") + hex[(c >> 4) & 15] + hex[c & 15] + "\": " + std::to_string(letterId);
    return R"({"model": {"vocab": {)" + vocab + "}}}";
}

// The entries below "marknet_resources/": SHALOM reads overrideIpa, ACRONYM
// and the English "hello" have their own entries; every Hebrew letter gets
// id 68 (patah, a shin dot, no mark).
inline Entries phonetizerResources(bool withModel, const std::string& overrideIpa) {
    Entries entries = {
        {"marknet_resources/acronyms2.txt", ACRONYM + "\tts\u02C8ahal\n"},
        {"marknet_resources/dict1_1.5_ipa.txt", "Hebrew\tIPA\n" + SHALOM + "\t" + overrideIpa + "\n"},
        {"marknet_resources/en_us_ipa_lex_dict.txt", "HELLO\th\u0259l\u02C8o\u028A\n"},
        {"marknet_resources/smichut_pairs.tsv", "h\tZ\n"},
        {kTokenizerPath, tokenizerJson(68)},
    };
    if (withModel) entries[kModelPath] = torchscriptfixtures::bytes("marknet_pointer");
    return entries;
}

// Writes the entries below folder (a resources folder).
inline void writeEntries(const std::filesystem::path& folder, const Entries& entries) {
    for (const auto& [name, content] : entries) modeltest::writeFile(folder / name, content);
}

}  // namespace marknettest
