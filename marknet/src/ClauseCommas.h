// Pauses before the words that open a new clause in long Hebrew clauses.
#pragma once

#include <string>
#include <vector>

namespace marknet {

// Whitespace tokens (space, \t, \n, \v, \f, \r separate); never an empty token.
std::vector<std::string> splitWords(const std::string& text);
// Inserts a "," token before a connective word or phrase once enough tokens
// have passed since the last punctuation; returns the tokens joined by single
// spaces (all other whitespace is gone).
std::string insertClauseCommas(const std::string& text);

}  // namespace marknet
