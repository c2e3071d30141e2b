// Identifier parsing and token objects of the speech-API stand-in.
#include <gtest/gtest.h>

#include "TokenObject.h"
#include "speech_api.h"

using namespace speechapi;

// Checks identifier parsing and printing, then the string values and reference counting of a token
// object. Both tests run a table of inputs through one loop and preset the output to a value no
// case expects, so a call that forgets to write it is caught. The token test frees each returned
// string and finally gives back the references it holds.
TEST(CLSIDFromString, ParsesOnlyTheBracedForm)
{
    struct Case {
        const char16_t* text;
        bool ok;
        GUID expected;
    };
    const GUID sample = {0x12345678, 0x9ABC, 0xDEF0, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}};
    const Case cases[] = {
        {u"{12345678-9ABC-DEF0-1234-56789ABCDEF0}", true, sample},
        {u"{12345678-9abc-def0-1234-56789abcdef0}", true, sample},
        {u"12345678-9ABC-DEF0-1234-56789ABCDEF0", false, GUID_NULL},     // no braces
        {u"{12345678-9ABC-DEF0-1234-56789ABCDEF0", false, GUID_NULL},    // unclosed
        {u"{12345678-9ABC-DEF0-1234-56789ABCDEF0}x", false, GUID_NULL},  // trailing text
        {u"{12345678-9ABC-DEF0-123456789ABCDEF0}", false, GUID_NULL},    // missing dash
        {u"{1234567G-9ABC-DEF0-1234-56789ABCDEF0}", false, GUID_NULL},   // not hex
        {u"{1234", false, GUID_NULL},                                    // ends early
        {u"", false, GUID_NULL},
        {nullptr, false, GUID_NULL},
    };
    for (const Case& c : cases) {
        GUID g = sample;
        g.Data1 = 0xFFFFFFFF;
        const HRESULT hr = CLSIDFromString(c.text, &g);
        EXPECT_EQ(SUCCEEDED(hr), c.ok);
        EXPECT_EQ(g, c.expected);
    }
    EXPECT_EQ(guidToString(sample), "{12345678-9ABC-DEF0-1234-56789ABCDEF0}");
    EXPECT_EQ(CLSIDFromString(u"{00000000-0000-0000-0000-000000000000}", nullptr), E_POINTER);
}

TEST(TokenObject, AnswersItsValuesAsTaskMemoryStrings)
{
    voicetokens::VoiceToken t{"Voice", {}};
    t.attributes["Name"] = "Display";
    // Covers a two-byte and a four-byte UTF-8 sequence; the second needs the surrogate pair D83D
    // DE00, so the expected text has three UTF-16 units.
    t.attributes["internal-name"] = "\xD7\xA9\xF0\x9F\x98\x80";  // U+05E9, U+1F600
    t.attributes["Empty"] = "";
    ISpObjectToken* token = createTokenObject(t);
    ASSERT_NE(token, nullptr);
    struct Case {
        const char16_t* name;
        HRESULT hr;
        std::u16string value;
    };
    // Names match in either case, and a null or empty name answers the "Name" attribute. An
    // attribute set to nothing still succeeds with an empty string, unlike a missing one.
    const Case cases[] = {
        {u"internal-name", S_OK, u"\u05E9\U0001F600"},
        {u"INTERNAL-NAME", S_OK, u"\u05E9\U0001F600"},
        {u"", S_OK, u"Display"},
        {nullptr, S_OK, u"Display"},
        {u"Empty", S_OK, u""},
        {u"missing", SPERR_NOT_FOUND, u""},
    };
    for (const Case& c : cases) {
        // A missing name must overwrite this invalid pointer with null, or the free below would
        // act on it.
        char16_t* value = reinterpret_cast<char16_t*>(0x1);
        EXPECT_EQ(token->GetStringValue(c.name, &value), c.hr);
        if (c.hr == S_OK) {
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(std::u16string(value), c.value);
        } else {
            EXPECT_EQ(value, nullptr);
        }
        CoTaskMemFree(value);
    }
    EXPECT_EQ(token->GetStringValue(u"Name", nullptr), E_POINTER);
    void* same = nullptr;
    // Success adds a reference to the same object and the refused interface adds none, so the two
    // releases count down to 1 and then 0.
    EXPECT_EQ(token->QueryInterface(IID_ISpObjectToken, &same), S_OK);
    EXPECT_EQ(same, token);
    EXPECT_EQ(token->QueryInterface(IID_ISpTTSEngine, &same), E_NOINTERFACE);
    EXPECT_EQ(token->Release(), 1u);
    EXPECT_EQ(token->Release(), 0u);
}
