// The speak response as a receiver knows it that reads the four fields alone
// (type, audio, timings, last) and ignores any byte after them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ipc/RPC.h"

struct FourFieldResponse {
  uint8_t type = 9;
  std::string audio;
  std::vector<RPCTimingEntry> timings;
  uint8_t last = 9;

  template <class Ar>
  void Serialize(Ar& ar) {
    ar & type & audio & timings & last;
  }
};
