// The voice-token store: enumerate, find, add, replace, remove, bad files.
#include "VoiceTokenStore.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace {

class VoiceTokenStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own new folder, so no store file is carried over from one test to the
        // next.
        char tmpl[] = "/tmp/talvex-tokens-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string dir_;
};

}  // namespace

TEST_F(VoiceTokenStoreTest, DefaultPathIsInTheMachineWideFolder)
{
    // The variable stays set for the rest of the process. The other tests here are unaffected
    // because they pass an explicit path.
    setenv("TALVEX_COMMON_DIR", dir_.c_str(), 1);
    EXPECT_EQ(voicetokens::VoiceTokenStore::defaultPath(), dir_ + "/Talvex/voice-tokens.ini");
    EXPECT_TRUE(voicetokens::VoiceTokenStore().enumerate().empty()) << "a missing store has no voices";
}

TEST_F(VoiceTokenStoreTest, AddFindEnumerateReplaceRemove)
{
    // Neither sub nor folder exists yet, so the first add() has to create both.
    voicetokens::VoiceTokenStore store(dir_ + "/sub/folder/voice-tokens.ini");
    store.add({"Voice_A", {{"Name", "A"}, {"Language", "409"}, {"EspeakVoice", "en-us"}}});
    // The value itself holds an equals sign, so reading must split the line at the first one only.
    store.add({"Voice B (x86)", {{"Name", "B = bee"}, {"Gender", "Female"}}});

    auto all = store.enumerate();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, "Voice_A");
    EXPECT_EQ(all[1].name, "Voice B (x86)");
    EXPECT_EQ(all[1].attribute("name"), "B = bee") << "attribute names match case-insensitively";
    EXPECT_EQ(all[1].attribute("Missing"), "");

    // Keys may be bare names or full ids. The third row shows that the registry prefix matches in
    // any letter case, while the token name after it must match exactly.
    struct Case { std::string key; bool found; };
    const Case cases[] = {
        {"Voice_A", true},
        {std::string(voicetokens::kVoiceTokenPrefix) + "Voice_A", true},
        {"HKEY_LOCAL_MACHINE\\software\\microsoft\\speech\\voices\\tokens\\Voice_A", true},
        {"voice_a", false},  // token names are exact
        {"Voice", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.find(c.key).has_value(), c.found) << c.key;
    EXPECT_EQ(store.find("Voice_A")->id(), std::string(voicetokens::kVoiceTokenPrefix) + "Voice_A");

    store.add({"Voice_A", {{"Name", "A2"}}});
    all = store.enumerate();
    ASSERT_EQ(all.size(), 2u) << "same name replaces";
    EXPECT_EQ(all[0].attribute("Name"), "A2");
    // Replacing swaps the whole attribute set and does not merge: Language is gone, though the
    // token keeps its first place.
    EXPECT_EQ(all[0].attribute("Language"), "");

    EXPECT_TRUE(store.remove("Voice_A"));
    EXPECT_FALSE(store.remove("Voice_A"));
    ASSERT_EQ(store.enumerate().size(), 1u);
}

TEST_F(VoiceTokenStoreTest, RefusesWhatTheFormatCannotHoldAndBadFiles)
{
    voicetokens::VoiceTokenStore store(dir_ + "/voice-tokens.ini");
    // Each row would read back differently: a bracket ends the section name early, a line break
    // splits the entry, outer spaces are trimmed, and an equals sign in a key moves the split.
    const voicetokens::VoiceToken unstorable[] = {
        {"", {}},
        {"a]b", {}},
        {"line\nbreak", {}},
        {" padded", {}},
        {"ok", {{"", "v"}}},
        {"ok", {{"k=v", "v"}}},
        {"ok", {{"k", "two\nlines"}}},
    };
    for (const auto& t : unstorable)
        EXPECT_THROW(store.add(t), std::runtime_error) << t.name;
    EXPECT_TRUE(store.enumerate().empty()) << "nothing half-written";

    // The unnamed stream is destroyed at the end of the statement, which writes the file out
    // before enumerate() opens it. Each later stream truncates the file first.
    std::ofstream(dir_ + "/voice-tokens.ini") << "key=before any section\n";
    EXPECT_THROW(store.enumerate(), std::runtime_error);
    std::ofstream(dir_ + "/voice-tokens.ini") << "; comment\n[]\n";
    EXPECT_THROW(store.enumerate(), std::runtime_error);
    std::ofstream(dir_ + "/voice-tokens.ini") << "# comment\n\n[ T ]\n  Name = x \r\n";
    const auto all = store.enumerate();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name, "T");
    EXPECT_EQ(all[0].attribute("Name"), "x");
}
