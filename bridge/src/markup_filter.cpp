#include "markup_filter.h"

#include <locale>
#include <regex>

namespace voxbridge {
namespace {

// The patterns run over a wchar_t copy holding one element per UTF-16 unit
// (surrogates kept as they are), so match positions and lengths are UTF-16
// positions and lengths. The classic locale keeps case folding and the \d and
// \s classes to ASCII whatever the application set as global locale.
std::wregex makePattern(const wchar_t* pattern) {
    std::wregex re;
    re.imbue(std::locale::classic());
    re.assign(pattern, std::regex::ECMAScript | std::regex::icase);
    return re;
}

void blankMatches(std::wstring& text, const std::wregex& re) {
    std::wstring source = text;  // matches are searched in the text as it was before this pattern
    for (auto it = std::wsregex_iterator(source.begin(), source.end(), re); it != std::wsregex_iterator(); ++it) {
        const auto& match = *it;
        text.replace(static_cast<size_t>(match.position(0)), static_cast<size_t>(match.length(0)),
                     static_cast<size_t>(match.length(0)), L' ');
    }
}

}  // namespace

std::u16string filterMarkup(const std::u16string& text) {
    static const std::wregex bookmark = makePattern(L"<bookmark mark=\"\\d+\"\\s*\\/>");
    static const std::wregex pitchEnd = makePattern(L"</pitch>");

    std::wstring work(text.begin(), text.end());
    blankMatches(work, bookmark);
    blankMatches(work, pitchEnd);

    std::u16string result;
    result.reserve(work.size());
    for (wchar_t c : work) result.push_back(static_cast<char16_t>(c));
    return result;
}

}  // namespace voxbridge
