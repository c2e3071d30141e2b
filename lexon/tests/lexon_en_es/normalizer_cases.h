#pragma once
// What the English and Spanish normaliser tests share: (input, expected)
// rows, one handler run over its own pattern, and an English engine that
// only carries the normaliser's data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/en/EnEngine.h"
#include "re.h"

namespace normalizer_cases {

struct Case {
  std::string input;
  std::string expected;
};

inline void expectPass(const lexon::RegexWrapper& pattern, std::string (*handler)(const lexon::Match&),
                       const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(pattern.sub(lexon::MatchCallbackU8(handler), c.input), c.expected) << "input: " << c.input;
}

class TestEngine : public lexon::en::EnEngine {
public:
  lexon::EngineOutput process(const std::string&) const override { return {}; }
};

}  // namespace normalizer_cases
