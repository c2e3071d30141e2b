// Phoneme generation with every liblexon language preloaded at initialisation,
// over the resources lexon-make-fixture writes for the built language engines.
#include <gtest/gtest.h>

#include <string>

#include "../../../lexon/tools/fixture_folder.h"
#include "phonemes/Phonemes.h"

namespace {

namespace ph = talvexengine::phonemes;

TEST(PhonemesPreloaded, NoLanguageIsLoadedOrUnloadedPerRequest) {
  lexon_fixtures::FixtureFolder resources;
  testing::internal::CaptureStderr();
  ph::initialize(resources.string(), true);
  EXPECT_TRUE(ph::allLanguagesPreloaded);
  EXPECT_EQ(ph::generatePhonemes("en_us", 0, "Hello world.", nullptr, false), "_ hAlo wRld _");
  EXPECT_EQ(ph::generatePhonemes("de", 0, "Hallo Welt.", nullptr, false), "_ halo vElt _");
  EXPECT_EQ(ph::generatePhonemes("he", 0, "שלום עולם.", nullptr, false), "_ ʃ a l ˈo m _ ʔ o l ˈa m . _");
  ph::finalize();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[talvex/phonemes] Preloading all languages...\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Initializing lexon language"), std::string::npos) << log;
  EXPECT_EQ(log.find("Deinitialized lexon languages"), std::string::npos) << log;
}

}  // namespace
