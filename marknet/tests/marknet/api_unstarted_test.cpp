// libmarknet's exports in a process that never loads anything: phonetization
// without points or dictionaries, finalising with nothing loaded, and the
// calls that are refused (null text or path, a missing archive, a bad image).
#include <gtest/gtest.h>

#include <string>

#include "cMarknet.h"
#include "hebrew_letters.h"

namespace {

const std::string SHALOM = hebrew::SHIN + hebrew::LAMED + hebrew::VAV + hebrew::FINAL_MEM;

struct Result {
    bool isNull = true;
    int err = -1;
    std::string ipa;
    std::string log;
};

Result phoneticize(const char* text, bool withErr = true) {
    Result r;
    testing::internal::CaptureStderr();
    char* out = cMarknet_PhoneticizeUTF8(text, withErr ? &r.err : nullptr);
    r.log = testing::internal::GetCapturedStderr();
    r.isNull = out == nullptr;
    if (out) r.ipa = out;
    cMarknet_Free(out);
    return r;
}

template <class F>
std::string stderrOf(F f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

TEST(MarknetUnstarted, PhoneticizesWithoutPointsOrDictionaries) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {"  \t ", ""},
        // a bare letter reads as its consonant with the stress mark
        {hebrew::BET, "_ v\u02C8 _"},
        {hebrew::BET + " " + hebrew::BET, "_ v\u02C8 v\u02C8 _"},
        // the prefix with a dash needs no dictionary
        {hebrew::BET + "-", "_ be _"},
    };
    for (const auto& c : cases) {
        for (bool withErr : {true, false}) {
            const Result r = phoneticize(c.text.c_str(), withErr);
            ASSERT_FALSE(r.isNull) << c.text;
            EXPECT_EQ(r.ipa, c.expected) << c.text;
            EXPECT_EQ(r.log, "") << c.text;
            if (withErr) {
                EXPECT_EQ(r.err, 0);
            }
        }
    }
    // no dictionary: the word is not replaced by a known reading
    const Result shalom = phoneticize(SHALOM.c_str());
    EXPECT_EQ(shalom.ipa.find("\u0283al"), std::string::npos) << shalom.ipa;
}

TEST(MarknetUnstarted, FinalizeWithNothingLoadedDoesNothingVisible) {
    const std::string before = phoneticize(hebrew::BET.c_str()).ipa;
    EXPECT_EQ(stderrOf([] { cMarknet_Finalize(); }), "");
    EXPECT_EQ(stderrOf([] { cMarknet_Finalize(); }), "");
    EXPECT_EQ(phoneticize(hebrew::BET.c_str()).ipa, before);
    cMarknet_Free(nullptr);
}

TEST(MarknetUnstarted, RefusedCallsReturnFailureAndLog) {
    const Result nullText = phoneticize(nullptr);
    EXPECT_TRUE(nullText.isNull);
    EXPECT_NE(nullText.err, 0);
    EXPECT_EQ(nullText.log, "cMarknet_PhoneticizeUTF8 failed: null text\n");
    EXPECT_TRUE(phoneticize(nullptr, false).isNull);

    bool ok = true;
    EXPECT_EQ(stderrOf([&] { ok = cMarknet_InitializeFromFile(nullptr); }),
              "cMarknet_InitializeFromFile failed: null resources path\n");
    EXPECT_FALSE(ok);

    const std::string missing = std::string(TALVEX_BINARY_DIR) + "/no-such-marknet-resources";
    EXPECT_EQ(stderrOf([&] { ok = cMarknet_InitializeFromFile(missing.c_str()); }),
              "cMarknet_InitializeFromFile failed: file doesn't exist: |" + missing + "|\n");
    EXPECT_FALSE(ok);

    EXPECT_EQ(stderrOf([&] { ok = cMarknet_InitializeFromMemory(nullptr, 10); }),
              "cMarknet_InitializeFromMemory failed: null zip image\n");
    EXPECT_FALSE(ok);
    const char image[4] = {};
    EXPECT_EQ(stderrOf([&] { ok = cMarknet_InitializeFromMemory(image, -1); }),
              "cMarknet_InitializeFromMemory failed: negative zip image size\n");
    EXPECT_FALSE(ok);

    // nothing was read: still no points
    EXPECT_EQ(phoneticize(hebrew::BET.c_str()).ipa, "_ v\u02C8 _");
}

}  // namespace
