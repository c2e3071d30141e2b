#include "Pipeline.h"

#include <istream>

#include "NormalizeFrench.h"
#include "RegexServices.h"
#include "StringUtils.h"

namespace spellnet {

namespace {

// Calls f(start, length) for each UTF-8 character of text, as
// splitUtf8Characters cuts them.
template <typename F>
void forEachUtf8Character(const std::string& text, F f)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (len == 0) {  // a continuation byte or 0xF8..0xFF alone
            ++i;
            continue;
        }
        if (i + len > text.size())
            break;  // cut short at the end: dropped
        f(i, len);
        i += len;
    }
}

}  // namespace

std::vector<std::string> splitUtf8Characters(const std::string& text)
{
    std::vector<std::string> characters;
    forEachUtf8Character(text, [&](size_t start, size_t length) { characters.push_back(text.substr(start, length)); });
    return characters;
}

std::vector<int64_t> encodeInput(const std::string& normalized, const Vocabulary& inputVocab)
{
    auto idOf = [&inputVocab](const char* token, int64_t fallback) {
        const auto found = inputVocab.index.find(token);
        return found != inputVocab.index.end() ? found->second : fallback;
    };
    const int64_t unknown = idOf("<unk>", 3);
    const int64_t end = idOf("</s>", 2);
    std::vector<int64_t> ids;
    ids.reserve(normalized.size() + 1);
    // One character at a time into one buffer: no list of every character
    // of a long text is built.
    std::string c;
    forEachUtf8Character(normalized, [&](size_t start, size_t length) {
        c.assign(normalized, start, length);
        if (c == "\t" || c == "\n" || c == "\r" || c == " " || c == "\xC2\xA0")
            return;
        const auto found = inputVocab.index.find(c);
        ids.push_back(found != inputVocab.index.end() ? found->second : unknown);
    });
    ids.push_back(end);
    return ids;
}

std::string decodeOutput(const std::vector<int64_t>& ids, const Vocabulary& outputVocab)
{
    std::string out;
    for (int64_t id : ids) {
        if (id <= 3 || static_cast<uint64_t>(id) >= outputVocab.tokens.size())
            continue;
        const std::string& token = outputVocab.tokens[static_cast<size_t>(id)];
        out += token == "|" ? std::string(" ") : token;
    }
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string applyQuebecAffrication(const std::string& ipa)
{
    static const Regex* const t = getCachedRegex("t(?=[iyj])", "");
    static const Regex* const d = getCachedRegex("d(?=[iyj])", "");
    return replaceAll(*d, replaceAll(*t, ipa, "ts"), "dz");
}

Vocabulary vocabularyFromLines(std::istream& lines)
{
    Vocabulary vocab;
    vocab.tokens = {"<s>", "<pad>", "</s>", "<unk>"};
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        if (line.back() == '\r')
            line.pop_back();
        const size_t space = line.rfind(' ');
        if (space == std::string::npos)
            continue;
        vocab.tokens.push_back(line.substr(0, space));
    }
    for (size_t i = 0; i < vocab.tokens.size(); ++i)
        vocab.index.emplace(vocab.tokens[i], static_cast<int64_t>(i));
    return vocab;
}

PhoneticizeResult phoneticize(SpellnetModel& model, const std::string& text, bool quebec)
{
    PhoneticizeResult result;
    // The normaliser's case folding gives back ill-formed text unfolded, and
    // its capitals are then lost: a caller's stray byte must not cost the
    // rest of the text, so the ill-formed parts are left out first.
    // Well-formed text is not touched.
    result.normalized = normalizeFrench(StringUtils::dropIllFormedUtf8(text));
    if (result.normalized.empty())
        return result;
    std::vector<int64_t> ids = encodeInput(result.normalized, model.inputVocab);
    const torch::Tensor input =
        torch::from_blob(ids.data(), {1, static_cast<int64_t>(ids.size())}, torch::TensorOptions().dtype(torch::kInt64))
            .clone();
    c10::IValue output;
    {
        c10::NoGradGuard noGrad;
        output = model.module.get_method("generate")({input});
    }
    const torch::Tensor outputIds = output.toTensor().contiguous();
    if (outputIds.scalar_type() != torch::kInt64)
        throw std::runtime_error("model output is not a 64-bit integer tensor");
    const int64_t* data = outputIds.data_ptr<int64_t>();
    result.ipa = decodeOutput(std::vector<int64_t>(data, data + outputIds.numel()), model.outputVocab);
    if (quebec)
        result.ipa = applyQuebecAffrication(result.ipa);
    return result;
}

}  // namespace spellnet
