// Phoneme generation with every liblexon language preloaded at initialisation.
#include <gtest/gtest.h>

#include <string>

#include "phonemes/Phonemes.h"

namespace {

namespace ph = talvexengine::phonemes;

TEST(PhonemesPreloaded, NoLanguageIsLoadedOrUnloadedPerRequest) {
  testing::internal::CaptureStderr();
  ph::initialize(TALVEX_BINARY_DIR "/bin/resources.dat", true);  // the fixture resources folder
  EXPECT_TRUE(ph::allLanguagesPreloaded);
  EXPECT_EQ(ph::generatePhonemes("en_us", 0, "Hello world.", nullptr, false), "_ hAlo wRld _");
  EXPECT_EQ(ph::generatePhonemes("de", 0, "Hallo Welt.", nullptr, false), "_ h ˈa l o _ v ˈɛ l t . _");
  EXPECT_EQ(ph::generatePhonemes("he", 0, "שלום עולם.", nullptr, false), "_ ʃ a l ˈo m _ ʔ o l ˈa m . _");
  ph::finalize();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[talvex/phonemes] Preloading all languages...\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Initializing lexon language"), std::string::npos) << log;
  EXPECT_EQ(log.find("Deinitialized lexon languages"), std::string::npos) << log;
}

}  // namespace
