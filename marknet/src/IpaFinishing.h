// The last pass over the IPA of a whole text: construct-state pairs, pause
// marks "_" for sentence punctuation and at both ends, script g and ʒ.
#pragma once

#include <string>

namespace marknet {

// Reads the process-wide construct-state pair list.
std::string finishIpa(const std::string& ipa);

}  // namespace marknet
