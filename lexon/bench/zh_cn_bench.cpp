// The Mandarin engine over a 5,000-character Chinese text and the fixture
// dictionaries: characters per second of normalisation, of phonemisation of
// the normalised text, and of the whole process call. Non-Chinese text goes
// to a stand-in English engine that echoes its input (the text holds little).
// Usage: bench_zh_cn [runs]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "StringUtils.h"
#include "SuperStringU32.h"
#include "engines/zh_cn/zh_cn_engine.h"
#include "engines/zh_cn/zh_cn_text.h"
#include "../tests/lexon_zh/zh_cn_fixture.h"

namespace {

class EchoEnglish : public lexon::ILangEngine {
public:
  lexon::EngineOutput process(const std::string& text) const override {
    lexon::EngineOutput output;
    output.phonemes = text;
    return output;
  }
};

// Sentences of fixture characters, numbers, dates, money and punctuation,
// repeated up to the length asked for (in code points).
std::u32string makeText(size_t length) {
  const std::u32string sentences[] = {
      U"今天是2024年5月1日，我们的中国人你好世界。",
      U"中华人民的书2个，甲乙丙丁重重！",
      U"你好，世界有3.5元和50%的人，电话13812345678。",
      U"我们今天的世界好好中国人吕略嗯呣。",
  };
  std::u32string text;
  for (size_t i = 0; text.size() < length; ++i) text += sentences[i % 4];
  text.resize(length);
  return text;
}

double secondsOf(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  char folderTemplate[] = "/tmp/zh_cn_bench_XXXXXX";
  if (!mkdtemp(folderTemplate)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string folder = zh_fixture::writeResources(folderTemplate);
  auto engine = lexon::zh_cn::load(folder, [](const std::string&) { return std::make_unique<EchoEnglish>(); });

  const lexon::SuperStringU32 text(makeText(5000));
  const std::string utf8 = StringUtils::u32_to_u8(text);
  const lexon::SuperStringU32 normalized = lexon::zh_cn::normalize(engine.get(), text);

  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) lexon::zh_cn::normalize(engine.get(), text);
  const double normalizeSeconds = secondsOf(start);

  start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) {
    lexon::EngineOutput output;
    lexon::zh_cn::phoneticize(engine.get(), normalized, output);
  }
  const double phoneticizeSeconds = secondsOf(start);

  start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) engine->process(utf8);
  const double processSeconds = secondsOf(start);

  const double chars = static_cast<double>(text.size()) * runs;
  std::printf("text: %zu characters (normalised: %zu), %d runs\n", text.size(), normalized.size(), runs);
  std::printf("normalise:   %10.0f characters/s\n", chars / normalizeSeconds);
  std::printf("phonemise:   %10.0f characters/s (of the normalised text: %.0f/s)\n", chars / phoneticizeSeconds,
              static_cast<double>(normalized.size()) * runs / phoneticizeSeconds);
  std::printf("process:     %10.0f characters/s\n", chars / processSeconds);

  const std::string cleanup = "rm -rf '" + folder + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
