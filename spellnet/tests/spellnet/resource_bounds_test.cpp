// The resource archive's entries are held to the limit of their kind before
// they are read: the two vocabularies are tables, the module a model. An
// entry past its limit fails the initialisation with "file too large (vfs)"
// and the model loaded before stays.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../../../engine/tests/model/VoiceArchiveFixture.h"
#include "../../../lumivox_tts/tests/TorchScriptFixtures.h"
#include "cSpellnet.h"
#include "talvex_vfs_loader.h"

namespace ldr = talvex_vfs_loader;

namespace {

const char* const kInputVocabPath = "spellnet_resources/input_vocab.txt";
const char* const kOutputVocabPath = "spellnet_resources/ipa_vocab.txt";
const char* const kModelPath = "spellnet_resources/model.pt";

// Initialises from the archive; the log of the attempt, empty on success.
std::string initializeFrom(const std::string& path)
{
    testing::internal::CaptureStderr();
    const bool ok = cSpellnet_InitializeFromFile(path.c_str());
    const std::string log = testing::internal::GetCapturedStderr();
    return ok ? std::string() : log.empty() ? "<failed without a line>" : log;
}

std::string phoneticize(const char* text)
{
    int err = 0;
    char* ipa = cSpellnet_PhoneticizeUTF8(text, false, &err);
    if (!ipa)
        return "<null err=" + std::to_string(err) + ">";
    std::string out = ipa;
    cSpellnet_Free(ipa);
    return out;
}

}  // namespace

TEST(SpellnetResourceBounds, EachEntryIsHeldToTheLimitOfItsKind)
{
    // The vocabularies are padded to one size, the table limit; the model
    // limit is the module's size.
    const std::string module = torchscriptfixtures::bytes("spellnet_idmap");
    const std::string input = "_ 10\nt 5\ni 5\np 5\nk 5\na 5\n";
    const std::string output = "| 10\nt 5\ni 5\np 5\nk 5\na 5\n";
    ldr::ReadLimits limits;
    limits.settingBytes = 4;
    limits.tableBytes = 64;
    limits.modelBytes = module.size();
    const auto padded = [&](const std::string& vocab) {
        return vocab + std::string(limits.tableBytes - vocab.size(), '\n');
    };
    const std::map<std::string, std::string> atLimits = {
        {kInputVocabPath, padded(input)}, {kOutputVocabPath, padded(output)}, {kModelPath, module}};

    struct Case {
        const char* what;
        const char* entry;  // grown by one byte past its limit; null: none
    };
    const Case cases[] = {
        {"all at their limits", nullptr},
        {"input vocabulary past the table limit", kInputVocabPath},
        {"output vocabulary past the table limit", kOutputVocabPath},
        {"module past the model limit", kModelPath},
    };
    modeltest::TempFolder tmp;
    ldr::setReadLimits(limits);
    int n = 0;
    for (modeltest::ArchiveForm form : {modeltest::ArchiveForm::Folder, modeltest::ArchiveForm::Zip}) {
        // A model that loads first, which a refused archive must leave in place.
        const std::string good = modeltest::writeArchive(tmp.path, "good" + std::to_string(n), form, atLimits, "r");
        ASSERT_EQ(initializeFrom(good), "");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " as " + modeltest::formName(form));
            std::map<std::string, std::string> entries = atLimits;
            if (c.entry)
                entries[c.entry] += '\n';
            const std::string path = modeltest::writeArchive(tmp.path, "r" + std::to_string(++n), form, entries, "r");
            const std::string log = initializeFrom(path);
            if (c.entry)
                EXPECT_EQ(log, "cSpellnet_InitializeFromFile failed: file too large (vfs)\n");
            else
                EXPECT_EQ(log, "");
            EXPECT_EQ(phoneticize("tipik"), "tipik");
        }
    }
    cSpellnet_Finalize();
    ldr::setReadLimits(ldr::ReadLimits());
}

TEST(SpellnetResourceBounds, ModuleRecordsPastTheInflateRatioAreRefusedBeforeLibtorch)
{
    // A module whose extra record of zeros inflates about a thousand times
    // past its compressed bytes: libtorch would load the module, the record
    // unused; it is refused for its ratio, and the model before stays.
    const std::string module = torchscriptfixtures::bytes("spellnet_idmap");
    const std::string bomb = modeltest::withZeroRecord(module, "archive/data/zeros", 6u << 20);
    ASSERT_LT(bomb.size(), module.size() + (64u << 10));
    const std::map<std::string, std::string> good = {
        {kInputVocabPath, "_ 10\nt 5\ni 5\np 5\nk 5\na 5\n"}, {kOutputVocabPath, "| 10\nt 5\ni 5\np 5\nk 5\na 5\n"},
        {kModelPath, module}};
    std::map<std::string, std::string> damaged = good;
    damaged[kModelPath] = bomb;
    modeltest::TempFolder tmp;
    int n = 0;
    for (modeltest::ArchiveForm form : {modeltest::ArchiveForm::Folder, modeltest::ArchiveForm::Zip}) {
        SCOPED_TRACE(modeltest::formName(form));
        ASSERT_EQ(initializeFrom(modeltest::writeArchive(tmp.path, "g" + std::to_string(++n), form, good, "r")), "");
        const std::string log = initializeFrom(modeltest::writeArchive(tmp.path, "b" + std::to_string(n), form, damaged, "r"));
        EXPECT_NE(log.find("\"archive/data/zeros\" declares 6291456 bytes from "), std::string::npos) << log;
        EXPECT_NE(log.find("cSpellnet_InitializeFromFile failed: file inflates beyond the allowed ratio (vfs)\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(phoneticize("tipik"), "tipik");
    }
    cSpellnet_Finalize();
}
