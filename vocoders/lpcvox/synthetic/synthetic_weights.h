#pragma once
// Deterministic synthetic weights for the Lpcvox network, in the weights file
// format of lpcvox.h: full table shapes, a block-sparse layer A with sorted
// unique columns per group and zero diagonals inside its blocks, and small
// random values. They make the vocoder run (for tests and benchmarks); they
// do not make it speak.
#include <cstdint>
#include <string>
#include <vector>

namespace lpcvox_synthetic {

// The weights file image for `seed` (the same seed gives the same bytes).
std::vector<uint8_t> makeWeightsImage(uint32_t seed);

// Writes makeWeightsImage(seed) to `path`; returns false when writing fails.
bool writeWeightsFile(const std::string& path, uint32_t seed);

}  // namespace lpcvox_synthetic
