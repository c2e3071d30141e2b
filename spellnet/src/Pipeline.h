// What the phonetizer does with one text: normalise, encode characters to
// input ids, one call of the model's "generate", decode the output ids to
// IPA, and for Quebec French the affrication of t and d.
#pragma once

#include <torch/script.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace spellnet {

// Ids 0..3 are "<s>", "<pad>", "</s>", "<unk>"; a file's first entry is id 4.
struct Vocabulary {
    std::vector<std::string> tokens;
    std::unordered_map<std::string, int64_t> index;  // the first id of a token wins
};

struct SpellnetModel {
    Vocabulary inputVocab;
    Vocabulary outputVocab;
    torch::jit::Module module;
};

struct PhoneticizeResult {
    std::string normalized;
    std::string ipa;
};

PhoneticizeResult phoneticize(SpellnetModel& model, const std::string& text, bool quebec);

// The steps, each usable on its own.
std::vector<std::string> splitUtf8Characters(const std::string& text);
std::vector<int64_t> encodeInput(const std::string& normalized, const Vocabulary& inputVocab);
std::string decodeOutput(const std::vector<int64_t>& ids, const Vocabulary& outputVocab);
std::string applyQuebecAffrication(const std::string& ipa);

// A vocabulary from the lines of a vocabulary file ("token count" per line).
Vocabulary vocabularyFromLines(std::istream& lines);

}  // namespace spellnet
