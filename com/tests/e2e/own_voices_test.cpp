// The whole road with the system's own DNN voices: every part of a text is
// spoken, a chunk longer than one synthesis takes as well as a chunk of
// punctuation or pauses only, which is silence and not the end of the text.
#include "SayFixture.h"

#include <algorithm>

namespace talvex_e2e {
namespace {

// One worker thread for the voices' parallel kernels: the runs' length then
// does not grow with every other process on the machine.
const char* const kOneThread = "OMP_NUM_THREADS=1";

bool hasWord(const SayRun& r, const std::string& text)
{
    return std::any_of(r.words.begin(), r.words.end(), [&](const WordLine& w) { return w.text == text; });
}

class OwnVoicesSay : public SayTest {
protected:
    OwnVoicesSay() { demoFolderOptions = "--with-dnn-fixture"; }

    // Speaks text from a file with the voice; the audio goes to a WAV file.
    SayRun speak(const std::string& voice, const std::string& text, Wav& audio)
    {
        const std::string textFile = folder + "/text.txt", wav = folder + "/out.wav";
        std::ofstream(textFile, std::ios::binary) << text;
        std::error_code ec;
        fs::remove(wav, ec);
        SayRun r = say("--voice " + quote(voice) + " --file " + quote(textFile) + " -o " + quote(wav), kOneThread);
        EXPECT_TRUE(readWav(wav, audio)) << r.err;
        return r;
    }
};

// A chunk of over 2,000 phones (a number of 600 digits, read digit by digit)
// is spoken in several syntheses; the sentences after it keep their words.
TEST_F(OwnVoicesSay, ChunkBeyondOneSynthesisIsSpokenWhole)
{
    const std::string before = "Hello there. The code is ";
    const std::string after = ". This is after. And more words here.";
    std::string number;
    for (int i = 0; i < 60; ++i)
        number += "1234567890";
    for (const char* voice : {"Talvex_en-US_DnnFixture", "Talvex_en-US_DnnFixtureLpc"}) {
        SCOPED_TRACE(voice);
        Wav shortAudio, longAudio;
        const SayRun shortRun = speak(voice, before + "7" + after, shortAudio);
        ASSERT_EQ(shortRun.exitCode, 0) << shortRun.err;
        const SayRun longRun = speak(voice, before + number + after, longAudio);
        ASSERT_EQ(longRun.exitCode, 0) << longRun.err;
        for (const char* word : {"Hello", "there.", "code", "This", "after.", "And", "here."})
            EXPECT_TRUE(hasWord(longRun, word)) << word << "\n" << longRun.out;
        // 600 digits take far longer to say than one.
        EXPECT_GT(longAudio.seconds(), shortAudio.seconds() + 20.0) << longRun.err;
        ASSERT_FALSE(longRun.words.empty());
        EXPECT_EQ(longRun.words.back().text, "here.");
        EXPECT_GT(longRun.words.back().audioMs, 20000.0) << "the last words come after the number";
    }
}

// A Hebrew DNN voice: a sentence of punctuation only gives pauses only,
// which is silence; the sentence after it is spoken.
class HebrewDnnSay : public OwnVoicesSay {
protected:
    void SetUp() override
    {
        OwnVoicesSay::SetUp();
        if (HasFatalFailure())
            return;
        const std::string product = folder + "/common/Talvex";
        const std::string make = quote(binDir() + "/dnn-make-fixture") + " --out " + quote(product + "/Voices") +
                                 " --name talvex-he-dnn --rate 22050 --width 1 --lang he-IL >>" +
                                 quote(folder + "/setup.log") + " 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0) << readFile(folder + "/setup.log");
        // The catalogue is a JSON array: the voice goes in before its end.
        std::string catalogue = readFile(product + "/voice.json");
        const size_t end = catalogue.rfind(']');
        ASSERT_NE(end, std::string::npos) << catalogue;
        catalogue.insert(end, ",\n  {\"Id\": \"talvex-he-dnn\", \"ExternalId\": \"talvex-he-dnn\", \"LanguageCode\": \"he\", "
                              "\"DownloadedPath\": \"" + product + "/Voices/talvex-he-dnn.zip\", \"VoiceType\": 1}\n");
        std::ofstream(product + "/voice.json", std::ios::binary) << catalogue;
        const std::string reg = "env TALVEX_COMMON_DIR=" + quote(folder + "/common") + " " +
                                quote(binDir() + "/talvex-say") +
                                " --register-voice Talvex_he-IL_DnnFixture --internal-name talvex-he-dnn"
                                " --display-name 'Talvex Hebrew synthetic DNN voice' --language 40D --module " +
                                quote(binDir() + "/libvoxcom.so") + " >>" + quote(folder + "/setup.log") + " 2>&1";
        ASSERT_EQ(std::system(reg.c_str()), 0) << readFile(folder + "/setup.log");
    }
};

TEST_F(HebrewDnnSay, SentenceOfPunctuationOnlyDoesNotEndTheText)
{
    const std::string voice = "Talvex_he-IL_DnnFixture";
    Wav alone;
    const SayRun aloneRun = speak(voice, "שלום.", alone);
    ASSERT_EQ(aloneRun.exitCode, 0) << aloneRun.err;
    ASSERT_GT(alone.samples.size(), 0u) << aloneRun.err;
    for (const char* text : {"שלום. ... עולם.", "שלום! ! עולם.", "שלום. (!) עולם."}) {
        SCOPED_TRACE(text);
        Wav audio;
        const SayRun r = speak(voice, text, audio);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(hasWord(r, "עולם.")) << r.out << r.err;
        EXPECT_GT(audio.samples.size(), alone.samples.size()) << r.err;
    }
}

}  // namespace
}  // namespace talvex_e2e
