#pragma once
// Input that espeak-ng 1.51 handles without damaging itself.
//
// Two kinds of ordinary text crash it inside its text-to-phoneme and
// synthesis calls (and would take the worker or the helper down with them):
//   - characters of scripts its English (or Russian, Arabic ...) rules hand to
//     another language's rules (Armenian, the Indic scripts, Georgian,
//     Hangul): the hand-over reads memory it has already freed;
//   - a long run of letters spelled one by one ("a.b.c.d." x 25): the spelled
//     word overflows a fixed buffer on its stack (from about 169 bytes on).
// Callers replace the first by blanks and hand over long texts in pieces.
//
//   std::string safe = talvex::espeak_input::withoutLanguageSwitches(text, voice);
//   for (std::string_view piece : talvex::espeak_input::boundedPieces(safe, kMaxPieceBytes, false))
//     ... one espeak-ng call (or clause loop) per piece ...
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace talvex::espeak_input {

// Longest piece handed to espeak-ng at once, in UTF-8 bytes; comfortably
// below the shortest text found to overflow it.
constexpr size_t kMaxPieceBytes = 150;

// True for a code point that espeak-ng hands to another language's rules
// unless the voice speaks that language itself.
bool switchesLanguage(char32_t codePoint, std::string_view espeakVoice);

// The UTF-8 text with every such code point replaced by one blank; other
// bytes (malformed ones too) stay as they are.
std::string withoutLanguageSwitches(std::string_view utf8, std::string_view espeakVoice);

// The text cut into consecutive pieces of at most maxBytes each (together
// exactly the text): cut after the last clause mark (. , ; : ! ?) followed by
// a blank that fits, else after the last blank, else before the last code
// point that fits. With skipMarkup no cut falls inside "<...>" (a tag longer
// than maxBytes makes a longer piece). A text of at most maxBytes is one piece.
std::vector<std::string_view> boundedPieces(std::string_view utf8, size_t maxBytes, bool skipMarkup);

}  // namespace talvex::espeak_input
