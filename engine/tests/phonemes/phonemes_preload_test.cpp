// Phoneme generation with every liblexon language preloaded at initialisation,
// over the resources lexon-make-fixture writes for the built language engines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "phonemes/Phonemes.h"

namespace {

namespace ph = talvexengine::phonemes;

// The resources of liblexon's built engines: the build's fixture folder.
std::string lexonFixture() {
  const char* dir = std::getenv("TALVEX_LEXON_FIXTURE_DIR");
  return dir ? dir : "resources.dat";
}

TEST(PhonemesPreloaded, NoLanguageIsLoadedOrUnloadedPerRequest) {
  testing::internal::CaptureStderr();
  ph::initialize(lexonFixture(), true);
  EXPECT_TRUE(ph::allLanguagesPreloaded);
  EXPECT_EQ(ph::generatePhonemes("en_us", 0, "Hello world.", nullptr, false), "_ hAlo wRld _");
  EXPECT_EQ(ph::generatePhonemes("de", 0, "Hallo Welt.", nullptr, false), "_ halo vElt _");
  EXPECT_EQ(ph::generatePhonemes("he", 0, "שלום עולם.", nullptr, false),
            "_ Sa.lom .Ao#lam _");  // the fixture's readings
  ph::finalize();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[talvex/phonemes] Preloading all languages...\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Initializing lexon language"), std::string::npos) << log;
  EXPECT_EQ(log.find("Deinitialized lexon languages"), std::string::npos) << log;
}

}  // namespace
