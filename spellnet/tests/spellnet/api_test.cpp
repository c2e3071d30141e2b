// libspellnet through its five exports, over fixture resources in a folder, a
// zip file and a zip image in memory, with a scripted TorchScript model whose
// "generate" maps each input id to an output id.
#include <gtest/gtest.h>

#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "../../../lumivox_tts/tests/TorchScriptFixtures.h"
#include "cSpellnet.h"

namespace fs = std::filesystem;

namespace {

// The fixture model maps input id i to output id i, so with these two
// vocabularies "_" (id 4) comes back as the word boundary "|" and every
// letter as itself. Characters outside the input vocabulary are <unk>.
const char* const kInputVocab = "_ 10\nt 5\ni 5\np 5\nk 5\nd 5\ny 5\na 5\n\xC3\xA9 2\n";
const char* const kOutputVocab = "| 10\nt 5\ni 5\np 5\nk 5\nd 5\ny 5\na 5\ne 2\n";

std::map<std::string, std::string> resources(bool withModel)
{
    std::map<std::string, std::string> files = {{"spellnet_resources/input_vocab.txt", kInputVocab},
                                                {"spellnet_resources/ipa_vocab.txt", kOutputVocab}};
    if (withModel)
        files["spellnet_resources/model.pt"] = torchscriptfixtures::bytes("spellnet_idmap");
    return files;
}

std::string zipImage(const std::map<std::string, std::string>& files)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto& [name, data] : files) {
        zip_source_t* s = zip_source_buffer(archive, data.data(), data.size(), 0);
        zip_file_add(archive, name.c_str(), s, ZIP_FL_OVERWRITE);
    }
    zip_close(archive);
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    std::string bytes(static_cast<size_t>(size), '\0');
    zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    zip_source_free(buffer);
    return bytes;
}

class SpellnetApi : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/talvex-spellnet-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        cSpellnet_Finalize();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::string folderResources(bool withModel)
    {
        const fs::path root = dir / (withModel ? "folder" : "folder-nomodel");
        for (const auto& [name, data] : resources(withModel)) {
            fs::create_directories((root / name).parent_path());
            std::ofstream(root / name, std::ios::binary) << data;
        }
        return root.string();
    }

    std::string zipResources(bool withModel)
    {
        const fs::path file = dir / (withModel ? "res.zip" : "nomodel.zip");
        std::ofstream(file, std::ios::binary) << zipImage(resources(withModel));
        return file.string();
    }

    // The IPA, or "<null err=N>" on failure.
    static std::string phoneticize(const char* text, bool quebec)
    {
        int err = -1;
        char* ipa = cSpellnet_PhoneticizeUTF8(text, quebec, &err);
        if (!ipa)
            return "<null err=" + std::to_string(err) + ">";
        std::string out = ipa;
        cSpellnet_Free(ipa);
        EXPECT_EQ(err, 0);
        return out;
    }

    fs::path dir;
};

}  // namespace

TEST_F(SpellnetApi, NothingLoadedIsAnErrorResultNeverAModelCall)
{
    cSpellnet_Finalize();
    cSpellnet_Finalize();  // twice with nothing loaded: nothing happens
    EXPECT_EQ(phoneticize("tipik", false), "<null err=1>");
    EXPECT_EQ(phoneticize("", false), "");  // an empty text needs no model
    EXPECT_EQ(phoneticize(nullptr, false), "<null err=1>");
    char* ipa = cSpellnet_PhoneticizeUTF8("", false, nullptr);  // err may be null
    ASSERT_NE(ipa, nullptr);
    cSpellnet_Free(ipa);
    cSpellnet_Free(nullptr);
}

TEST_F(SpellnetApi, TextsThroughTheNormaliserAndTheModel)
{
    // A folder mount: the model file is opened before the loader reads it.
    ASSERT_TRUE(cSpellnet_InitializeFromFile(folderResources(true).c_str()));
    struct Case {
        const char* text;
        bool quebec;
        const char* ipa;
    };
    const Case cases[] = {
        {"tipik", false, "tipik"},
        {"tipik", true, "tsipik"},
        {"dy, ta.", true, "dzy ta"},
        {"Tipik da", false, "tipikda"},            // lower case; blanks never reach the model
        {"tipik, da", false, "tipik da"},          // a mark becomes the word boundary
        {"   ", false, ""},                        // the two marks reach the model and decode to nothing
        {"tap\xC3\xA9", false, "tape"},
        {"xyz", false, "y"},                       // x and z are <unk>
    };
    for (const Case& c : cases)
        EXPECT_EQ(phoneticize(c.text, c.quebec), c.ipa) << c.text;
}

TEST_F(SpellnetApi, LoadingFromAZipAndFromMemoryAndFailuresKeepTheModel)
{
    ASSERT_TRUE(cSpellnet_InitializeFromFile(zipResources(true).c_str()));
    EXPECT_EQ(phoneticize("dika", true), "dzika");

    const std::string image = zipImage(resources(true));
    ASSERT_TRUE(cSpellnet_InitializeFromMemory(image.data(), static_cast<int>(image.size())));
    EXPECT_EQ(phoneticize("pipa", false), "pipa");

    // Each failure is a false result; the model loaded before stays.
    const std::string notZip = "not a zip archive";
    EXPECT_FALSE(cSpellnet_InitializeFromMemory(notZip.data(), static_cast<int>(notZip.size())));
    EXPECT_FALSE(cSpellnet_InitializeFromFile(zipResources(false).c_str()));
    EXPECT_FALSE(cSpellnet_InitializeFromFile(folderResources(false).c_str()));
    EXPECT_FALSE(cSpellnet_InitializeFromFile((dir / "missing.zip").c_str()));
    EXPECT_FALSE(cSpellnet_InitializeFromFile(nullptr));
    EXPECT_FALSE(cSpellnet_InitializeFromMemory(nullptr, 4));
    EXPECT_EQ(phoneticize("pipa", false), "pipa");

    cSpellnet_Finalize();
    EXPECT_EQ(phoneticize("pipa", false), "<null err=1>");
}
