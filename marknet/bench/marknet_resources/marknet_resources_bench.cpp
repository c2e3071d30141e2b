// Per-call overhead of the diacritiser around the fixture pointer module
// (stripping, tokenizing, tensors, reading the outputs and writing the
// points, against the bare module call on the same inputs), and the
// tokenizer's characters per second (characters of the input, points
// included). Plain timing; the pointer module is
// scripted by scripts/torchscript-fixtures.py.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <ATen/Parallel.h>

#include "NativeDiacritizer.h"
#include "talvex_vfs_loader.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string sentence() {
  // "shalom olam, ma shlomkha? 123 abc" in Hebrew letters with points
  return "\xD7\xA9\xD7\x81\xD7\xB8\xD7\x9C\xD7\x95\xD7\xB9\xD7\x9D \xD7\xA2\xD7\x95\xD7\xB9\xD7\x9C\xD7\xB8\xD7\x9D, "
         "\xD7\x9E\xD7\x94 \xD7\xA9\xD7\x81\xD7\x9C\xD7\x95\xD7\xB9\xD7\x9E\xD7\x9A? 123 abc ";
}

}  // namespace

int main() {
  // one intra-op thread: steadier figures on a shared machine
  at::set_num_threads(1);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("marknet-bench-" + std::to_string(getpid()));
  const std::filesystem::path res = dir / "marknet_resources" / "dictabert-char-menaked";
  std::filesystem::create_directories(res);
  const std::string script = "/usr/bin/python3 '" + std::string(TALVEX_SOURCE_DIR) + "/scripts/torchscript-fixtures.py' '" +
                             dir.string() + "' marknet_pointer";
  if (std::system(script.c_str()) != 0) return 1;
  std::filesystem::rename(dir / "marknet_pointer.pt", res / "model_f16.pt");
  {
    std::ofstream json(res / "tokenizer.json");
    json << "{\"vocab\": {\" \": 6, \",\": 7, \"?\": 8";
    int id = 10;
    for (uint32_t cp = 0x05D0; cp <= 0x05EA; ++cp) json << ", \"\\u0" << std::hex << cp << std::dec << "\": " << id++;
    for (char c = 'a'; c <= 'z'; ++c) json << ", \"" << c << "\": " << id++;
    for (char c = '0'; c <= '9'; ++c) json << ", \"" << c << "\": " << id++;
    json << "}}";
  }

  auto root = talvex_vfs_loader::vfsLoadTalvexResources(dir.string());
  mkn::ResourceFileRef model(root, "marknet_resources/dictabert-char-menaked/model_f16.pt");
  mkn::ResourceFileRef tokenizer(root, "marknet_resources/dictabert-char-menaked/tokenizer.json");
  mkn::NativeDiacritizer diacritizer;
  if (!diacritizer.load(model, tokenizer)) return 1;

  std::string text;
  while (text.size() < 600) text += sentence();
  const mkn::Encoding enc = diacritizer.tokenizer.encode(text);

  // diacritize's lines go to standard error; keep them out of the figures
  std::fflush(stderr);
  FILE* quiet = std::freopen("/dev/null", "w", stderr);
  (void)quiet;

  const auto tensor = [](const std::vector<int64_t>& v) {
    return torch::tensor(v, torch::kLong).reshape({1, static_cast<int64_t>(v.size())});
  };
  c10::Dict<std::string, at::Tensor> inputs;
  inputs.insert("input_ids", tensor(enc.ids));
  inputs.insert("token_type_ids", tensor(enc.typeIds));
  inputs.insert("attention_mask", tensor(enc.attentionMask));

  // Rounds of the whole call and of the bare module call, interleaved; the
  // fastest round of each counts (the machine is shared).
  size_t sink = 0;
  for (int i = 0; i < 20; ++i) sink += diacritizer.diacritize(text).size();
  const int rounds = 60, calls = 10;
  double whole = 1e9, bare = 1e9;
  for (int r = 0; r < rounds; ++r) {
    auto start = Clock::now();
    for (int i = 0; i < calls; ++i) sink += diacritizer.diacritize(text).size();
    whole = std::min(whole, secondsSince(start) / calls);
    start = Clock::now();
    for (int i = 0; i < calls; ++i) {
      c10::NoGradGuard noGrad;
      sink += diacritizer.module.forward({inputs}).isGenericDict();
    }
    bare = std::min(bare, secondsSince(start) / calls);
  }

  const size_t chars = mkn::decodeUtf8(text).size();
  const int encodes = 20000;
  const auto start = Clock::now();
  for (int i = 0; i < encodes; ++i) sink += diacritizer.tokenizer.encode(text).ids.size();
  const double encodeSeconds = secondsSince(start);

  std::printf("text: %zu characters, %zu tokens\n", chars, enc.ids.size());
  std::printf("diacritize: %.1f us per call; module alone: %.1f us; overhead: %.1f us per call\n", whole * 1e6,
              bare * 1e6, (whole - bare) * 1e6);
  std::printf("tokenizer: %.1f M characters per second\n", chars * encodes / encodeSeconds / 1e6);
  std::printf("(%zu)\n", sink % 10);
  std::filesystem::remove_all(dir);
  return 0;
}
