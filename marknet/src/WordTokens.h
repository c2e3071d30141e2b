// Cuts normalised text into the words and sentence marks that are phonetized
// one by one.
#pragma once

#include <string>
#include <vector>

namespace marknet {

// Words, and ".", ",", "!", "?" as tokens of their own unless a digit stands
// right before or after the mark. Never an empty token.
std::vector<std::string> splitTokens(const std::string& text);

}  // namespace marknet
