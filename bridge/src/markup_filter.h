#pragma once
// Blanks out the markup the voices must not read: bookmark tags with a numeric
// mark and closing pitch tags. Every matched UTF-16 unit becomes one blank, so
// positions in the result are positions in the caller's text.
#include <string>

namespace voxbridge {

std::u16string filterMarkup(const std::u16string& text);

}  // namespace voxbridge
