// sapi_Speak against the real built voxhost, found by the bridge's own search
// ("voxhost" in the current folder). The voxhost of this build answers with
// whatever its back ends can do; every call must end by an answer (not by
// one of the bridge's time limits), and the worker must stay usable and be
// ended with its handler.
#include "bridge_test_support.h"

using namespace bridge_test;

namespace {

class VoxhostTest : public BridgeFixture {
 protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        // Far above what voxhost needs to start and answer even under the
        // sanitizers on a busy machine: a call these limits end is a voxhost
        // that hangs, and fails below ("Voice engine has stopped."). Three
        // calls stay well inside the test's time limit even then.
        writeSettings(30000, 30000, 30000);
        ASSERT_EQ(chdir((binaryDir() + "/bin").c_str()), 0);
        ASSERT_EQ(sapi_Initialize(u""), 0) << "voxhost not built next to the tests' current folder";
    }
};

TEST_F(VoxhostTest, SpeakCallsEndInBoundedTimeWithAnAnswerTheBridgeUnderstands) {
    Handler* handler = nullptr;
    sapi_NewHandler(&handler);
    ASSERT_NE(handler, nullptr);

    const char16_t* texts[] = {u"Hello world. This is a test.", u"\u05E9\u05DC\u05D5\u05DD", u"Again."};
    for (const char16_t* text : texts) {
        notifications().clear();
        Recorder r;
        SAPI_SpeakCallbacks cb = r.callbacks();
        const int32_t result = sapi_Speak(handler, "no-such-voice", text, 0, 0, 1.0f, 1.0f, &cb);
        if (result == 0) {
            // Audio, or an error answer (no voice of that name): no message.
            EXPECT_TRUE(notifications().empty());
        } else {
            // The stand-in back ends answer "not handled"; a worker that
            // ended, or stayed silent past a limit, is "Voice engine has stopped.".
            ASSERT_EQ(notifications().size(), 1u);
            EXPECT_EQ(notifications()[0].text, "Unknown error has occurred.") << "the call did not end by an answer";
        }
        EXPECT_EQ(r.audio.size() % 2, 0u);
    }
    // One worker served every call.
    EXPECT_EQ(countChildren().alive, 1);
    sapi_FreeHandler(handler);
    const ChildCount after = countChildren();
    EXPECT_EQ(after.alive + after.zombies, 0);
}

}  // namespace
