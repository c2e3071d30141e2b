// talvex-say on the whole road: the line breaks of a text reach the bridge,
// which ends a sentence at each of them, and "--" ends the options so that a
// text may begin with "-". What the bridge made of the text is read from the
// worker's log: one speak request per sentence, in order.
#include "SayFixture.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace talvex_e2e;

class SayLinesTest : public SayTest {
protected:
    // Each run starts with no logs, so the worker's log holds that run alone.
    void clearLogs()
    {
        for (const auto& e : fs::directory_iterator(folder + "/roaming"))
            if (e.path().filename().string().rfind("Talvex-log", 0) == 0)
                fs::remove(e.path());
    }

    // The texts of the speak requests the worker got, in order. The worker
    // logs a text with a control character (a stray CR) as hex, so such a
    // request never equals a plain line.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> texts;
        std::istringstream lines(workerLog());
        std::string line;
        while (std::getline(lines, line)) {
            const size_t at = line.find("Got speak request [");
            if (at == std::string::npos)
                continue;
            const size_t text = line.find("/: ", at);
            texts.push_back(text == std::string::npos ? "?" + line : line.substr(text + 3));
        }
        return texts;
    }
};

// The words of a text (runs of anything but blanks and line breaks) with
// their positions; the text is ASCII, so bytes are UTF-16 units.
std::vector<std::pair<uint32_t, std::string>> wordsOf(const std::string& text)
{
    std::vector<std::pair<uint32_t, std::string>> words;
    const char* blanks = " \t\r\n";
    for (size_t i = text.find_first_not_of(blanks); i != std::string::npos; i = text.find_first_not_of(blanks, i)) {
        const size_t end = std::min(text.find_first_of(blanks, i), text.size());
        words.emplace_back(static_cast<uint32_t>(i), text.substr(i, end - i));
        i = end;
    }
    return words;
}

std::string visible(std::string s)
{
    for (size_t at = 0; (at = s.find_first_of("\r\n", at)) != std::string::npos;)
        s.replace(at, 1, s[at] == '\r' ? "\\r" : "\\n");
    return s;
}

TEST_F(SayLinesTest, EveryLineOfATextIsASentenceOfItsOwn)
{
    settings("[general]\nlog_enabled=yes\nuse_cache=no\n");
    enum class Via { StandardInput, File, CommandLine };
    struct Case {
        const char* label;
        Via via;
        std::string text;
    };
    const Case cases[] = {
        {"LF, standard input", Via::StandardInput, "Shopping list\nMilk\nEggs\nBread"},
        {"CR LF, file ending in a line break", Via::File, "Shopping list\r\nMilk\r\nEggs\r\nBread\r\n"},
        {"blank lines, a line of blanks, a lone CR", Via::CommandLine, "Shopping list\n\nMilk\rEggs\n   \nBread\n"},
    };
    const std::vector<std::string> sentences = {"Shopping list", "Milk", "Eggs", "Bread"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + ": " + visible(c.text));
        clearLogs();
        std::ofstream(folder + "/lines.txt", std::ios::binary) << c.text;
        const std::string options = "--voice Talvex_en-US_Standin -o lines.wav ";
        const SayRun r = say(c.via == Via::StandardInput ? options + "- <lines.txt"
                             : c.via == Via::File        ? options + "--file lines.txt"
                                                         : options + quote(c.text));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(requests(), sentences) << workerLog();

        // Word events point at the words of the text as given, line breaks
        // (and CRs) counted, and every word has one.
        const auto words = wordsOf(c.text);
        std::vector<bool> seen(words.size(), false);
        uint32_t lastPosition = 0;
        for (const WordLine& e : r.words) {
            bool matched = false;
            for (size_t k = 0; k < words.size(); ++k)
                if (words[k].first == e.position && words[k].second.size() == e.length && words[k].second == e.text) {
                    matched = true;
                    seen[k] = true;
                }
            EXPECT_TRUE(matched) << "event at " << e.position << "+" << e.length << " (" << visible(e.text)
                                 << ") is no word";
            EXPECT_GE(e.position, lastPosition);
            lastPosition = e.position;
        }
        for (size_t k = 0; k < words.size(); ++k)
            EXPECT_TRUE(seen[k]) << "no event for " << words[k].second << " at " << words[k].first;
    }
}

TEST_F(SayLinesTest, DoubleDashEndsTheOptions)
{
    settings("[general]\nlog_enabled=yes\nuse_cache=no\n");
    std::ofstream(folder + "/stdin.txt") << "From standard input.";
    struct Case {
        std::string args;  // after --voice and -o
        int exitCode;
        const char* spoken;  // the one speak request (exit code 0)
        const char* error;   // in standard error (other exit codes)
    };
    const Case cases[] = {
        {"-- " + quote("-5 degrees today."), 0, "-5 degrees today.", nullptr},
        // An option after "--" is text, not an option.
        {"-- " + quote("--volume 0"), 0, "--volume 0", nullptr},
        // "-" after "--" is still standard input.
        {"-- - <stdin.txt", 0, "From standard input.", nullptr},
        // Without "--" a text beginning with "-" is an unknown option.
        {quote("-5 degrees today."), 2, nullptr, "talvex-say: unknown option -5 degrees today."},
        {"-- one two", 2, nullptr, "talvex-say: only one text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        clearLogs();
        fs::remove(folder + "/dash.wav");
        const SayRun r = say("--voice Talvex_en-US_Standin -o dash.wav " + c.args);
        ASSERT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.exitCode == 0) {
            EXPECT_EQ(requests(), std::vector<std::string>{c.spoken}) << workerLog();
            Wav w;
            ASSERT_TRUE(readWav(folder + "/dash.wav", w));
            EXPECT_GT(w.seconds(), 0.0);
        } else {
            EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(folder + "/dash.wav"));
        }
    }
}

}  // namespace
