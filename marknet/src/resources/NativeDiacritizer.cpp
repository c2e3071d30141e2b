/*
 * Adds Hebrew points to text by running a TorchScript model on the CPU. Loading fills the
 * tokenizer first, then the module, and sets loaded last; until then text comes back unchanged.
 * For each text the points are stripped, the characters encoded and the model run once, and its
 * scores are reduced to class numbers per token. These are then merged into the stripped text
 * through the token offsets, so tokens, offsets and class vectors must share one order and length.
 */
#include "NativeDiacritizer.h"

#include <iostream>
#include <stdexcept>

namespace mkn {

// The one instance of the process, used by loadDiacritizer and diacritize below and replaced whole
// by cMarknet_Finalize.
NativeDiacritizer diacritizer;

namespace {

constexpr uint32_t kShin = 0x05E9;
constexpr uint32_t kOle = 0x05AB;
constexpr uint32_t kMeteg = 0x05BD;

bool isHebrewLetter(uint32_t c) { return c >= 0x05D0 && c <= 0x05EA; }

std::string utf8Of(std::initializer_list<uint32_t> cps) {
  std::string out;
  for (uint32_t c : cps) appendUtf8(c, out);
  return out;
}

// A model output that is not what the diacritiser reads.
struct MalformedOutput : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Checks the shape before anything is indexed: one batch row, one position per token including the
// two special ones, and the expected number of classes. The copy in float gives the later steps
// one number type whatever the model returned.
at::Tensor output(const c10::Dict<c10::IValue, c10::IValue>& dict, const std::string& key, int64_t length,
                  int64_t classes) {
  const auto hit = dict.find(key);
  if (hit == dict.end()) throw MalformedOutput("model output lacks " + key);
  if (!hit->value().isTensor()) throw MalformedOutput(key + " is not a tensor");
  const at::Tensor t = hit->value().toTensor();
  if (t.dim() != 3 || t.size(0) != 1 || t.size(1) != length || t.size(2) != classes)
    throw MalformedOutput(key + " has shape " + c10::str(t.sizes()) + ", expected [1, " + std::to_string(length) +
                          ", " + std::to_string(classes) + "]");
  return t.to(at::kFloat);
}

std::vector<int> toInts(const at::Tensor& t) {
  // data_ptr is read as one flat run, which holds only for contiguous memory of exactly this type;
  // longs also keeps that memory alive during the copy.
  const at::Tensor longs = t.to(at::kLong).contiguous();
  const int64_t* data = longs.data_ptr<int64_t>();
  return std::vector<int>(data, data + longs.numel());
}

at::Tensor idsTensor(const std::vector<int64_t>& values) {
  std::vector<int64_t> copy = values;
  // from_blob does not own the memory it wraps, so the clone is needed: copy is gone when the
  // function returns.
  return torch::from_blob(copy.data(), {1, static_cast<int64_t>(copy.size())}, at::kLong).clone();
}

}  // namespace

// The text to append for each point class, built once on first use. Classes 0 and 1 add nothing, 2
// is U+05BC, 3 to 14 are U+05B0 to U+05BB, 15 to 26 are the same with U+05BC in front, and 27 and
// 28 are U+05C7 without and with it. Class 17, for example, is U+05BC U+05B2. The order must match
// the model's classes.
const std::vector<std::string>& nikudTable() {
  static const std::vector<std::string> table = [] {
    std::vector<std::string> t{"", "", utf8Of({0x05BC})};
    for (uint32_t v = 0x05B0; v <= 0x05BB; ++v) t.push_back(utf8Of({v}));
    for (uint32_t v = 0x05B0; v <= 0x05BB; ++v) t.push_back(utf8Of({0x05BC, v}));
    t.push_back(utf8Of({0x05C7}));
    t.push_back(utf8Of({0x05BC, 0x05C7}));
    return t;
  }();
  return table;
}

const std::vector<std::string>& shinTable() {
  static const std::vector<std::string> table{utf8Of({0x05C1}), utf8Of({0x05C2})};
  return table;
}

size_t VFSReadAdapterInterface::size() const {
  const int64_t bytes = static_cast<int64_t>(file_->size());
  return bytes < 0 ? 0 : static_cast<size_t>(bytes);
}

// The loader asks for blocks at positions of its own choosing, so each read seeks from the start
// of the file first.
size_t VFSReadAdapterInterface::read(uint64_t pos, void* buf, size_t n, const char*) const {
  file_->seek(static_cast<int64_t>(pos), SEEK_SET);
  return static_cast<size_t>(file_->read(buf, n));
}

// A second call after a success returns at once and does not look at its arguments. A tokenizer
// that fails to load ends the call before the model is opened.
bool NativeDiacritizer::load(ResourceFileRef& model, ResourceFileRef& tokenizerFile) {
  if (loaded) return true;
  if (!tokenizer.load(tokenizerFile)) return false;

  vfs::File* file = model.root ? model.root->GetFile(model.path.c_str()) : nullptr;
  // The file is opened before reading: a file of a folder mount reads
  // nothing until then.
  if (!file || !file->open("rb")) {
    std::cerr << "NativeDiacritizer: failed to load model: " << "can't open file" << "\n";
    return false;
  }
  try {
    // The module loader reads what the entry declares, which a small zip
    // may put at gigabytes; and the module is a zip whose own entries
    // libtorch inflates.
    talvex_vfs_loader::vfsCheckEntrySize(file, talvex_vfs_loader::EntryKind::Model);
    talvex_vfs_loader::vfsCheckNestedZip(file);
    module = torch::jit::load(std::make_shared<VFSReadAdapterInterface>(file), c10::nullopt);
    file->close();
    for (const auto& sub : module.named_modules()) {
      // A Module is a handle to a shared object, so setattr on this copy changes the loaded module
      // itself.
      torch::jit::Module owner = sub.value;
      // The outer loop already visits the submodules, so each one's own attributes are enough.
      // Floating-point tensors become fp32, so weights stored in half precision run as float;
      // integer tensors keep their type.
      for (const auto& attribute : owner.named_attributes(/*recurse=*/false)) {
        if (!attribute.value.isTensor()) continue;
        const at::Tensor tensor = attribute.value.toTensor();
        if (at::isFloatingType(tensor.scalar_type())) owner.setattr(attribute.name, tensor.to(at::kFloat));
      }
    }
    std::cerr << "NativeDiacritizer: loaded model (fp32 CPU mode) from " << model.path << "\n";
    // Evaluation mode turns off training behaviour such as dropout, which would make results vary
    // between runs.
    module.train(false);
    loaded = true;
    return true;
  } catch (const std::exception& e) {
    // c10::Error from the loader, and also the errors of compiling the
    // module's code (an unknown operator, say): either is a failed load.
    file->close();
    // Drops whatever was loaded or converted before the error; loaded is still false, so
    // diacritize goes on returning its input.
    module = torch::jit::Module();
    std::cerr << "NativeDiacritizer: failed to load model: " << e.what() << "\n";
    return false;
  }
}

// On any handled failure the caller gets the original text with its written points. On success the
// result is built from bare, so the points that stripPoints removes are replaced by the model's
// choice.
std::string NativeDiacritizer::diacritize(const std::string& text) {
  if (!loaded) return text;
  const std::string bare = stripPoints(text);
  const size_t n = decodeUtf8(bare).size();
  if (n + 2 > static_cast<size_t>(kMaxCharacters) + 2) {
    std::cerr << "NativeDiacritizer: input too long (" << n << " chars), max " << kMaxCharacters << "\n";
    return text;
  }

  // encode strips the points itself, so its offsets count the same code points as bare.
  const Encoding enc = tokenizer.encode(text);
  const int64_t length = static_cast<int64_t>(enc.ids.size());
  c10::Dict<std::string, at::Tensor> inputs;
  inputs.insert("input_ids", idsTensor(enc.ids));
  inputs.insert("token_type_ids", idsTensor(enc.typeIds));
  inputs.insert("attention_mask", idsTensor(enc.attentionMask));

  std::cerr << "NativeDiacritizer: running inference (seq_len=" << length << ")..." << std::flush;
  c10::IValue result;
  try {
    c10::NoGradGuard noGrad;
    // The model takes a single argument, the dictionary of the three tensors.
    result = module.forward({inputs});
    std::cerr << " done\n";
  } catch (const c10::Error& e) {
    std::cerr << "\nNativeDiacritizer: inference error: " << e.what() << "\n";
    return text;
  } catch (const std::exception& e) {
    std::cerr << "\nNativeDiacritizer: std error: " << e.what() << "\n";
    return text;
  }

  std::vector<int> points, shins, marks[kMarks];
  try {
    if (!result.isGenericDict()) throw MalformedOutput("model output is not a dictionary");
    const auto dict = result.toGenericDict();
    // argmax over the last dimension turns [1, length, classes] into [1, length], and squeeze(0)
    // leaves one class number per token.
    points = toInts(output(dict, "nikud_logits", length, kPointClasses).argmax(-1).squeeze(0));
    shins = toInts(output(dict, "shin_logits", length, kShinClasses).argmax(-1).squeeze(0));
    const at::Tensor additional = output(dict, "additional_logits", length, kMarks);
    // The marks are independent of each other, so each is judged by its own sign and not by
    // argmax; a logit above 0 means a sigmoid probability above one half.
    for (int k = 0; k < kMarks; ++k) marks[k] = toInts(additional.select(-1, k).gt(0).squeeze(0));
  } catch (const MalformedOutput& e) {
    std::cerr << "NativeDiacritizer: inference error: malformed model output: " << e.what() << "\n";
    return text;
  } catch (const c10::Error& e) {
    std::cerr << "NativeDiacritizer: inference error: " << e.what() << "\n";
    return text;
  }
  return applyPoints(bare, enc.offsets, points, shins, marks[0], marks[1], marks[2]);
}

// Copies the text and adds marks behind the letters. i is the next code point not yet written, and
// j picks both the offset and the classes of a token.
std::string NativeDiacritizer::applyPoints(const std::string& text,
                                           const std::vector<std::pair<int32_t, int32_t>>& offsets,
                                           const std::vector<int>& pointClasses, const std::vector<int>& shinClasses,
                                           const std::vector<int>& mark0, const std::vector<int>& mark1,
                                           const std::vector<int>& mark2) const {
  const std::vector<uint32_t> cps = decodeUtf8(text);
  const size_t count = cps.size();
  // A vector shorter than offsets gives -1, which fails each test below and so adds nothing.
  const auto classAt = [](const std::vector<int>& v, size_t j) { return j < v.size() ? v[j] : -1; };
  std::string out;
  out.reserve(text.size() * 3);
  size_t i = 0;
  for (size_t j = 0; j < offsets.size(); ++j) {
    const auto [start, end] = offsets[j];
    if (start < 0 || end < start) continue;
    // Catches up on characters that earlier tokens left unwritten, such as a run with offset
    // (1,3), before the token at 3 is handled.
    for (; i < static_cast<size_t>(start) && i < count; ++i) appendUtf8(cps[i], out);
    // Special tokens (width 0) and longer runs get no marks. i stays where it is, so the next
    // token or the final loop copies a run unchanged.
    if (end - start != 1) continue;
    if (static_cast<size_t>(start) < count) {
      const uint32_t c = cps[start];
      appendUtf8(c, out);
      if (isHebrewLetter(c)) {
        const int shin = classAt(shinClasses, j);
        // The shin dot goes before the point: a shin with shin class 0 and point class 5 becomes
        // U+05E9 U+05C1 U+05B2.
        if (c == kShin && shin >= 0 && shin < kShinClasses) out += shinTable()[shin];
        const int point = classAt(pointClasses, j);
        if (point >= 0 && point < kPointClasses) out += nikudTable()[point];
        if (classAt(mark0, j) == 1) appendUtf8(kOle, out);
        if (classAt(mark1, j) == 1) appendUtf8(kMeteg, out);
        if (classAt(mark2, j) == 1) out += '|';
      }
    }
    i = static_cast<size_t>(end);
  }
  // Writes what follows the last single-character token, for instance a run of unsupported
  // characters at the end.
  for (; i < count; ++i) appendUtf8(cps[i], out);
  return out;
}

bool loadDiacritizer(ResourceFileRef& model, ResourceFileRef& tokenizerFile) {
  return diacritizer.load(model, tokenizerFile);
}

std::string diacritize(const std::string& text) { return diacritizer.diacritize(text); }

}  // namespace mkn
