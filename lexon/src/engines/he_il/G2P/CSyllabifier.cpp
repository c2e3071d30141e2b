#include "CSyllabifier.h"

namespace lexon::he_il {

namespace {
constexpr int kNoSonority = 0;
constexpr int kStartSonority = 7;
const std::string kBoundary = "-";
const std::string kProvisional = ".";
const std::string kStress = "'";
const std::string kPause = "_";

bool isVowel(int sonority) { return sonority >= 4; }
bool isConsonant(int sonority) { return sonority != kNoSonority && sonority <= 3; }
bool isFullVowel(int sonority) { return sonority == 5 || sonority == 6; }
bool endsWithStressDigit(const std::string& entry) { return !entry.empty() && entry.back() == '1'; }

// Puts the stress mark at the start of the syllable holding position.
void insertStressBefore(std::vector<std::string>& entries, size_t position) {
  size_t at = 0;
  for (size_t i = position; i-- > 0;) {
    if (entries[i] == kBoundary || entries[i] == kPause) {
      at = i + 1;
      break;
    }
  }
  entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), kStress);
}
}  // namespace

const CAllophone* CSyllabifier::GetAllophone(const std::string& symbol) const {
  if (endsWithStressDigit(symbol)) return allophoneSet_.GetAllophone(symbol.substr(0, symbol.size() - 1));
  return allophoneSet_.GetAllophone(symbol);
}

const CAllophone* CSyllabifier::At(const std::vector<std::string>& entries, size_t position) const {
  return position < entries.size() ? GetAllophone(entries[position]) : nullptr;
}

int CSyllabifier::SonorityAt(const std::vector<std::string>& entries, size_t position) const {
  const CAllophone* allophone = At(entries, position);
  return allophone != nullptr ? allophone->Sonority() : kNoSonority;
}

std::vector<std::string> CSyllabifier::SplitIntoAllophones(const std::string& phones) const {
  std::vector<std::string> entries;
  size_t p = 0;
  while (p < phones.size()) {
    size_t taken = 0;
    for (size_t length = 3; length >= 1 && taken == 0; --length) {
      if (p + length > phones.size()) continue;
      const std::string candidate = phones.substr(p, length);
      if (GetAllophone(candidate) != nullptr) {
        entries.push_back(candidate);
        taken = length;
      }
    }
    p += taken != 0 ? taken : 1;
  }
  return entries;
}

void CSyllabifier::Syllabify(std::vector<std::string>& entries) const {
  if (entries.empty()) return;

  // Each pass that adds marks writes a new sequence, so a long word costs
  // time in proportion to its length, not to its square.

  // 1. Vowel hiatus: a boundary between two vowels, except before "6".
  {
    std::vector<std::string> out;
    out.reserve(entries.size() + entries.size() / 2);
    out.push_back(std::move(entries[0]));
    bool previousVowel = isVowel(SonorityAt(out, 0));
    for (size_t i = 1; i < entries.size(); ++i) {
      if (!isVowel(SonorityAt(entries, i))) {
        previousVowel = false;
      } else if (previousVowel) {
        if (At(entries, i)->GetSymbol() != "6") out.push_back(kBoundary);
      } else {
        previousVowel = true;
      }
      out.push_back(std::move(entries[i]));
    }
    entries = std::move(out);
  }

  // 2. Sonority minimum: a provisional boundary before the least sonorous
  // phone of each stretch that ends in a vowel. The mark goes back into the
  // current stretch only, so each entry moves at most once.
  {
    std::vector<std::string> out;
    out.reserve(entries.size() + entries.size() / 2);
    int lowest = kStartSonority;
    std::ptrdiff_t lowestAt = -1;
    std::ptrdiff_t lastBoundary = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i] == kBoundary) {
        lastBoundary = static_cast<std::ptrdiff_t>(out.size());
        lowest = kStartSonority;
        lowestAt = -1;
        out.push_back(std::move(entries[i]));
        continue;
      }
      const int sonority = SonorityAt(entries, i);
      if (sonority != kNoSonority) {
        if (sonority < lowest) {
          lowest = sonority;
          lowestAt = static_cast<std::ptrdiff_t>(out.size());
        } else if (isVowel(sonority)) {
          if (lowestAt >= 0 && lowestAt > lastBoundary + 1) out.insert(out.begin() + lowestAt, kProvisional);
          lowest = kStartSonority;
          lowestAt = -1;
        }
      }
      out.push_back(std::move(entries[i]));
    }
    entries = std::move(out);
  }

  // 3. Boundary placement: after a short vowel two consonants are split.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] != kProvisional) continue;
    const bool shortVowelBefore = i > 0 && SonorityAt(entries, i - 1) == 5;
    if (shortVowelBefore && isConsonant(SonorityAt(entries, i + 1)) && isConsonant(SonorityAt(entries, i + 2))) {
      // The mark moves behind the first consonant as a boundary.
      entries[i] = std::move(entries[i + 1]);
      entries[i + 1] = kBoundary;
      i += 1;  // continues at the second consonant
    } else {
      entries[i] = kBoundary;
    }
  }

  // 4. Nasal onset: "N" before a full vowel closes the syllable before it.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] != kBoundary) continue;
    const CAllophone* next = At(entries, i + 1);
    if (next == nullptr || next->GetSymbol() != "N") {
      i += 1;
    } else if (isFullVowel(SonorityAt(entries, i + 2))) {
      std::swap(entries[i], entries[i + 1]);
      i += 1;
    } else {
      i += 2;
    }
  }

  CorrectStressSymbol(entries);
}

void CSyllabifier::CorrectStressSymbol(std::vector<std::string>& entries) const {
  bool stressed = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!endsWithStressDigit(entries[i])) continue;
    entries[i].pop_back();
    if (!stressed) {
      insertStressBefore(entries, i);
      ++i;
      stressed = true;
    }
  }
  if (stressed) return;
  for (size_t i = 0; i < entries.size(); ++i) {
    const CAllophone* allophone = allophoneSet_.GetAllophone(entries[i]);
    if (allophone != nullptr && isFullVowel(allophone->Sonority())) {
      insertStressBefore(entries, i);
      return;
    }
  }
}

std::string CSyllabifier::Syllabify(const std::string& phones) const {
  std::vector<std::string> entries = SplitIntoAllophones(phones);
  Syllabify(entries);
  std::string result;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i != 0) result += ' ';
    result += entries[i];
  }
  return result;
}

}  // namespace lexon::he_il
