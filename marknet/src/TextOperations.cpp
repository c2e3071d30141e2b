#include "TextOperations.h"

#include <locale>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace marknet {

namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

// Patterns come from a fixed set in the library's code, so the cache stays small.
struct RegexCache {
    std::shared_mutex mutex;
    std::unordered_map<std::string, std::unique_ptr<const std::regex>> compiled;
};

RegexCache& regexCache() {
    static RegexCache cache;
    return cache;
}

}  // namespace

const std::regex& compiledRegex(const std::string& pattern) {
    RegexCache& cache = regexCache();
    {
        std::shared_lock lock(cache.mutex);
        auto it = cache.compiled.find(pattern);
        if (it != cache.compiled.end()) return *it->second;
    }
    auto re = std::make_unique<std::regex>();
    re->imbue(std::locale::classic());
    re->assign(pattern, std::regex::ECMAScript);
    std::unique_lock lock(cache.mutex);
    auto [it, inserted] = cache.compiled.try_emplace(pattern, std::move(re));
    return *it->second;
}

std::string regexReplaceFormat(const std::string& text, const std::string& pattern,
                               const std::string& format) {
    try {
        return std::regex_replace(text, compiledRegex(pattern), format);
    } catch (...) {
        return text;
    }
}

std::string regexReplaceCallback(const std::string& text, const std::string& pattern,
                                 const RegexCallback& callback) {
    const std::regex& re = compiledRegex(pattern);
    std::string out;
    out.reserve(text.size());
    auto last = text.cbegin();
    for (std::sregex_iterator it(text.cbegin(), text.cend(), re), end; it != end; ++it) {
        const std::smatch& m = *it;
        out.append(last, m[0].first);
        out += callback(m);
        last = m[0].second;
    }
    out.append(last, text.cend());
    return out;
}

std::string replaceLiteralAll(const std::string& text, const std::string& from,
                              const std::string& to) {
    if (from.empty()) return text;
    std::string out;
    out.reserve(text.size());
    size_t last = 0;
    for (size_t found = text.find(from); found != std::string::npos;
         found = text.find(from, last)) {
        out.append(text, last, found - last);
        out += to;
        last = found + from.size();
    }
    out.append(text, last, std::string::npos);
    return out;
}

std::string collapseSpaces(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

std::string trimWhitespace(const std::string& text) {
    auto isTrimmed = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t begin = 0, end = text.size();
    while (begin < end && isTrimmed(text[begin])) ++begin;
    while (end > begin && isTrimmed(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

int utf8SequenceLength(const std::string& text, size_t pos) {
    if (pos >= text.size()) return 0;
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

uint32_t decodeUtf8At(const std::string& text, size_t& pos) {
    if (pos >= text.size()) return kReplacementCharacter;
    const auto lead = static_cast<unsigned char>(text[pos]);
    int following;
    uint32_t value;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        following = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        following = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        following = 3;
        value = lead & 0x07;
    } else {
        ++pos;
        return kReplacementCharacter;
    }
    ++pos;
    for (int k = 0; k < following; ++k) {
        if (pos >= text.size()) return kReplacementCharacter;
        const auto c = static_cast<unsigned char>(text[pos]);
        if ((c & 0xC0) != 0x80) return kReplacementCharacter;
        value = (value << 6) | (c & 0x3F);
        ++pos;
    }
    return value;
}

uint32_t codePointAt(const std::string& text, size_t pos) {
    return decodeUtf8At(text, pos);
}

bool isHebrewLetter(uint32_t codePoint) {
    return codePoint >= 0x05D0 && codePoint <= 0x05EA;
}

bool isHebrewLetterAt(const std::string& text, size_t pos) {
    return isHebrewLetter(codePointAt(text, pos));
}

int countHebrewLetters(const std::string& text, size_t pos) {
    int count = 0;
    while (pos < text.size()) {
        size_t next = pos;
        if (!isHebrewLetter(decodeUtf8At(text, next))) break;
        ++count;
        pos += static_cast<size_t>(utf8SequenceLength(text, pos));
    }
    return count;
}

bool isAsciiLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isAsciiDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

std::string intToString(int value) {
    return std::to_string(value);
}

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

}  // namespace marknet
