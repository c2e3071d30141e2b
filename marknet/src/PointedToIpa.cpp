/*
 * Converts pointed Hebrew to IPA in one pass over the text, then reduces the result. pointedToIpa
 * cuts out runs of Hebrew letters and marks for convertWord, which splits a run into letter
 * records, settles the stress, converts the records in view of their neighbours and trims the
 * word's ending. Stress must be settled first, since it lives in the marks that convertLetter
 * receives. Text outside the runs is copied, and resolveOverrides must see it before
 * filterIpaOutput removes the brackets and slashes that make up the markup.
 */
#include "PointedToIpa.h"

#include "TextOperations.h"

#include <algorithm>

namespace marknet {

namespace {

// Must stay the UTF-8 form of mark::kStress: stress is added and removed with this string but
// looked up by code point.
const std::string kStressMarkUtf8 = "\xD6\xAB";  // U+05AB
const std::string kIpaStress = "\xCB\x88";       // U+02C8

bool isLatinLetter(uint32_t cp) {
    return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
}

bool isRecordMark(uint32_t cp) {
    return cp == mark::kStress || (cp >= 0x05AF && cp <= 0x05C7) || cp == '"' || cp == '\'' ||
           cp == '|';
}

// Narrower than isRecordMark: the maqaf U+05BE, for one, ends a run, so the words on its two sides
// are converted separately, each with its own stress.
bool isRunCharacter(uint32_t cp) {
    return isHebrewLetter(cp) || cp == mark::kStress || (cp >= 0x05AF && cp <= 0x05BD) ||
           cp == 0x05BF || cp == mark::kShinDot || cp == mark::kSinDot ||
           cp == mark::kQamatsQatan || cp == '"' || cp == '\'' || cp == '|';
}

// Lead-byte length, cut at the end of the text.
size_t stepAt(const std::string& text, size_t pos) {
    return std::min(static_cast<size_t>(utf8SequenceLength(text, pos)), text.size() - pos);
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string convertWord(const std::string& run) {
    std::vector<LetterRecord> records = splitLetterRecords(run);
    const bool stressed = std::any_of(records.begin(), records.end(), [](const LetterRecord& r) {
        return holdsCodePoint(r.marks, mark::kStress);
    });
    if (!stressed) placeDefaultStress(records);
    // Comes after the default placement so that a default stress landing on a silent letter is
    // moved too.
    shiftStressFromSilent(records);
    std::string word;
    for (size_t e = 0; e < records.size();) {
        const LetterRecord* previous = e > 0 ? &records[e - 1] : nullptr;
        const LetterRecord* next = e + 1 < records.size() ? &records[e + 1] : nullptr;
        const LetterPieces letter = convertLetter(records[e], previous, next);
        for (const auto& piece : letter.pieces) word += piece;
        // consumed counts the following records already covered by this letter's pieces, which
        // must not be converted again.
        e += 1 + static_cast<size_t>(letter.consumed);
    }
    return mapIpaLetters(finishWordEndings(word));
}

}  // namespace

std::vector<LetterRecord> splitLetterRecords(const std::string& word) {
    std::vector<LetterRecord> records;
    bool collecting = false;
    size_t pos = 0;
    while (pos < word.size()) {
        const size_t start = pos;
        const uint32_t cp = decodeUtf8At(word, pos);
        if (isHebrewLetter(cp) || isLatinLetter(cp)) {
            records.push_back({word.substr(start, pos - start), {}, {}});
            collecting = true;
        } else if (collecting && isRecordMark(cp)) {
            const std::string character = word.substr(start, pos - start);
            LetterRecord& record = records.back();
            record.marks += character;
            // marks keeps everything in written order; points leaves out stress, the silent and
            // pronounced-sheva marks and '|', so that it holds only the pointing and quote
            // characters.
            if (cp != mark::kStress && cp != mark::kSilent && cp != mark::kPronouncedSheva &&
                cp != '|')
                record.points += character;
        } else {
            collecting = false;  // dropped, and the marks of the record end here
        }
    }
    return records;
}

bool hasVowelPoint(const LetterRecord& record) {
    size_t pos = 0;
    while (pos < record.points.size()) {
        const uint32_t cp = decodeUtf8At(record.points, pos);
        if ((cp >= 0x05B1 && cp <= 0x05BB) || cp == mark::kQamatsQatan) return true;
    }
    return false;
}

// Searches from the end of the word. A vav with dagesh has to be tested apart, because it is a
// vowel although hasVowelPoint does not count dagesh. A word with no vowel at all gets the stress
// on its first letter, so a non-empty word never leaves without a mark.
void placeDefaultStress(std::vector<LetterRecord>& records) {
    if (records.empty()) return;
    for (const auto& r : records)
        if (holdsCodePoint(r.marks, mark::kStress)) return;
    for (size_t k = records.size(); k-- > 0;) {
        LetterRecord& r = records[k];
        const bool vowelVav =
            letterOf(r) == 0x05D5 && (holdsCodePoint(r.marks, mark::kHolam) ||
                                      holdsCodePoint(r.marks, mark::kDagesh) ||
                                      holdsCodePoint(r.marks, mark::kHolamForVav));
        if (hasVowelPoint(r) || vowelVav) {
            r.marks += kStressMarkUtf8;
            return;
        }
    }
    records.front().marks += kStressMarkUtf8;
}

// Because the walk goes forward, a mark moved onto another silent letter moves again in the next
// step. The last letter keeps its mark even when silent, as there is no letter to take it.
void shiftStressFromSilent(std::vector<LetterRecord>& records) {
    for (size_t i = 0; i + 1 < records.size(); ++i) {
        LetterRecord& r = records[i];
        if (holdsCodePoint(r.marks, mark::kStress) && holdsCodePoint(r.marks, mark::kSilent)) {
            r.marks = replaceLiteralAll(r.marks, kStressMarkUtf8, "");
            records[i + 1].marks += kStressMarkUtf8;
        }
    }
}

// The endings are tested in sequence on what the step before left, so "ijʔ" first loses the
// glottal stop and then becomes "i". Spaces between pieces are reduced to one.
std::string finishWordEndings(const std::string& wordIpa) {
    static const std::string glottalStop = "\xCA\x94";  // U+0294
    static const std::string stressedH = kIpaStress + "h";
    std::string out;
    size_t i = 0;
    while (i <= wordIpa.size()) {
        size_t space = wordIpa.find(' ', i);
        if (space == std::string::npos) space = wordIpa.size();
        std::string piece = wordIpa.substr(i, space - i);
        i = space + 1;
        if (piece.empty()) continue;
        if (endsWith(piece, glottalStop)) piece.resize(piece.size() - glottalStop.size());
        if (endsWith(piece, "h")) piece.pop_back();
        if (endsWith(piece, stressedH)) piece.resize(piece.size() - stressedH.size());
        if (endsWith(piece, "ij")) piece.pop_back();
        if (!out.empty()) out += ' ';
        out += piece;
    }
    return out;
}

// Replacing byte by byte cannot damage other symbols, since the bytes of a multi-byte UTF-8
// character are all 0x80 or above.
std::string mapIpaLetters(const std::string& wordIpa) {
    std::string out;
    out.reserve(wordIpa.size() + 8);
    for (char c : wordIpa) {
        if (c == 'x')
            out += "\xCF\x87";  // χ U+03C7
        else if (c == 'r')
            out += "\xCA\x81";  // ʁ U+0281
        else if (c == 'g')
            out += "\xC9\xA1";  // ɡ U+0261
        else
            out += c;
    }
    return out;
}

// Unlike parseOverrideMarkup, this finds markup anywhere in a text: "a [b](/c/) d" becomes "a c
// d". A '[' that no complete markup follows is copied like any other byte. The test size > 2 keeps
// the unsigned subtractions from wrapping.
std::string resolveOverrides(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        if (text[i] == '[' && size > 2 && i <= size - 3) {
            const size_t middle = text.find("](/", i);
            if (middle != std::string::npos && middle + 3 <= size - 2) {
                const size_t end = text.find("/)", middle + 3);
                if (end != std::string::npos) {
                    out.append(text, middle + 3, end - (middle + 3));
                    i = end + 2;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}

// Upper-case letters, leftover Hebrew and other unlisted characters vanish without a space in
// their place, so a word can disappear entirely.
std::string filterIpaOutput(const std::string& text) {
    static const std::string symbols[] = {"\xCA\x94", "\xCA\x83", "\xCA\x92", "\xCB\x88",
                                          "\xCF\x87", "\xCA\x81", "\xC9\xA1"};
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t step = stepAt(text, pos);
        if (step == 1) {
            const char c = text[pos];
            if (c == '-')
                out += ' ';
            else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == ',' ||
                     c == '.' || c == '!' || c == '?')
                out += c;
        } else {
            for (const auto& symbol : symbols)
                if (text.compare(pos, step, symbol) == 0) {
                    out += symbol;
                    break;
                }
        }
        pos += step;
    }
    return out;
}

std::string pointedToIpa(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        size_t after = pos;
        const uint32_t cp = decodeUtf8At(text, after);
        const size_t step = stepAt(text, start);
        // A letter directly after '[' is copied as it stands, and the next one starts a run. In
        // markup both belong to the written half, which resolveOverrides drops.
        if (!isHebrewLetter(cp) || (start > 0 && text[start - 1] == '[')) {
            out.append(text, start, step);
            pos = start + step;
            continue;
        }
        size_t end = after;
        while (end < text.size()) {
            size_t next = end;
            if (!isRunCharacter(decodeUtf8At(text, next))) break;
            end = next;
        }
        out += convertWord(text.substr(start, end - start));
        pos = end;
    }
    return filterIpaOutput(resolveOverrides(out));
}

}  // namespace marknet
