/*
 * Puts a pause before words that open a new clause when the text has run long without punctuation.
 * insertClauseCommas cuts the text into tokens with splitWords, counts the tokens since the last
 * mark and checks the current one against the phrase and word lists. A phrase needs the fewest
 * tokens behind it, a connective more and a clause opener the most. Matches are exact, so a token
 * with punctuation attached is not recognised.
 */
#include "ClauseCommas.h"

#include "HebrewTables.h"

#include <cstring>

namespace marknet {

namespace {

// Only ASCII whitespace separates, and no byte of a multi-byte UTF-8 character equals it, so a cut
// never falls inside a character. A no-break space stays in its token.
bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool inList(const std::string& token, const char* const* list, size_t size) {
    for (size_t k = 0; k < size; ++k)
        if (token == list[k]) return true;
    return false;
}

// Tokens i, i+1, ... equal the words, all of them present.
bool tokensAre(const std::vector<std::string>& tokens, size_t i,
               std::initializer_list<const char*> words) {
    for (const char* word : words) {
        if (i >= tokens.size() || tokens[i] != word) return false;
        ++i;
    }
    return true;
}

bool phraseOpensAt(const std::vector<std::string>& tokens, size_t i) {
    using namespace tables;
    for (const auto& rule : kFixedPhraseRules) {
        size_t k = 0;
        for (; k < 3 && rule[k] != nullptr; ++k)
            if (i + k >= tokens.size() || tokens[i + k] != rule[k]) break;
        // A two-word rule matches when k stops at its null third slot. A mismatch stops at a
        // non-null word, and testing k == 3 first keeps rule[3] from being read.
        if (k == 3 || rule[k] == nullptr) return true;
    }
    for (const char* word : kSubordinatorWords)
        if (tokensAre(tokens, i, {word, kSubordinatorSuffix})) return true;
    for (const char* follower : kDespiteFollowers)
        if (tokensAre(tokens, i, {kDespiteWord, follower})) return true;
    return false;
}

bool endsStretch(const std::string& token) {
    // A mark anywhere in the token counts, so "3.5" also ends a stretch.
    if (token.find_first_of("!,.:;?") != std::string::npos) return true;
    // En dash and em dash.
    return token.find("\xE2\x80\x93") != std::string::npos ||
           token.find("\xE2\x80\x94") != std::string::npos;
}

}  // namespace

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSeparator(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !isSeparator(text[i])) ++i;
        if (i > start) tokens.emplace_back(text, start, i - start);
    }
    return tokens;
}

std::string insertClauseCommas(const std::string& text) {
    using namespace tables;
    const std::vector<std::string> tokens = splitWords(text);
    std::string out;
    out.reserve(text.size() + 16);
    auto append = [&out](const std::string& token) {
        if (!out.empty()) out += ' ';
        out += token;
    };
    int count = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        bool comma = count >= 6 && phraseOpensAt(tokens, i);
        if (!comma) {
            if (inList(t, kConnectiveWords, std::size(kConnectiveWords)))
                comma = count >= 8;
            else if (inList(t, kClauseOpenerWords, std::size(kClauseOpenerWords)))
                comma = count >= 10;
        }
        if (comma) {
            append(",");
            count = 0;
        }
        append(t);
        // The opener itself counts after a comma: a connective with 8 tokens behind it gets a
        // comma, count drops to 0 and then becomes 1.
        count = endsStretch(t) ? 0 : count + 1;
    }
    return out;
}

}  // namespace marknet
