// Reading and binding the weights file of the Lpcvox network.
#include "model.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "Log.h"
#include "lpcvox.h"

namespace {

constexpr char kMagic[8] = {'L', 'P', 'C', 'V', 'O', 'X', 'W', '1'};
constexpr uint32_t kTypeFloat = 0;
constexpr uint32_t kTypeInt = 1;
// Checked against the file size before the buffer is allocated.
constexpr size_t kMaxFileBytes = 64u << 20;

struct TableShape {
  const char* name;
  uint32_t type;
  uint32_t count;  // 0: checked against the sparse index instead
};

// The complete set of accepted names; parse both looks up incoming tables here and walks the list
// to find missing ones.
const TableShape kTables[] = {
    {"embed_pitch_weights", kTypeFloat, 256 * 64},
    {"feature_conv1_bias", kTypeFloat, 128},
    {"feature_conv1_weights", kTypeFloat, 306 * 128},
    {"feature_conv2_bias", kTypeFloat, 128},
    {"feature_conv2_weights", kTypeFloat, 384 * 128},
    {"feature_dense1_bias", kTypeFloat, 128},
    {"feature_dense1_weights", kTypeFloat, 128 * 128},
    {"feature_dense2_bias", kTypeFloat, 128},
    {"feature_dense2_weights", kTypeFloat, 128 * 128},
    {"gru_a_dense_feature_bias", kTypeFloat, 2304},
    {"gru_a_dense_feature_weights", kTypeFloat, 128 * 1152},
    {"gru_a_embed_sig_weights", kTypeFloat, 256 * 1152},
    {"gru_a_embed_pred_weights", kTypeFloat, 256 * 1152},
    {"gru_a_embed_exc_weights", kTypeFloat, 256 * 1152},
    {"sparse_gru_a_bias", kTypeFloat, 2304},
    {"sparse_gru_a_recurrent_weights_diag", kTypeFloat, 1152},
    {"sparse_gru_a_recurrent_weights", kTypeFloat, 0},
    {"sparse_gru_a_recurrent_weights_idx", kTypeInt, 0},
    {"gru_b_bias", kTypeFloat, 96},
    {"gru_b_weights", kTypeFloat, 512 * 48},
    {"gru_b_recurrent_weights", kTypeFloat, 16 * 48},
    {"dual_fc_bias", kTypeFloat, 512},
    {"dual_fc_weights", kTypeFloat, 16 * 512},
    {"dual_fc_factor", kTypeFloat, 512},
    {"ceps_codebook1", kTypeFloat, 1024 * 17},
    {"ceps_codebook2", kTypeFloat, 1024 * 17},
    {"ceps_codebook3", kTypeFloat, 1024 * 17},
    {"ceps_codebook_diff4", kTypeFloat, 4096 * 18},
};

// A bound network: the layer records and the tables they point into.
struct BoundModel {
  // Its layer records hold raw pointers into floats and idx, so those must not be resized after
  // binding, and a copied model is valid only while this object lives.
  lpc__model model{};
  std::map<std::string, std::vector<float>> floats;
  std::vector<int> idx;
  // Throws on an unknown name instead of inserting an empty table as the map's operator[] would.
  const float* f(const char* name) const { return floats.at(name).data(); }
};

// The network set by lpc__bind_weights_image, shared by the whole process; empty until then.
std::unique_ptr<BoundModel> bound;

// Assembles the value byte by byte, so p needs no alignment: 80 00 00 00 in hex is 128.
uint32_t readU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

[[noreturn]] void invalid(const std::string& why) { throw std::runtime_error(why); }

// Checks the block-sparse index and returns the number of blocks it lists.
size_t checkSparseIndex(const std::vector<int>& idx, int columns) {
  size_t pos = 0;
  size_t blocks = 0;
  for (int group = 0; group < LPC_SPARSE_GROUPS; group++) {
    if (pos >= idx.size()) invalid("sparse index too short");
    const int count = idx[pos++];
    // The negative case is tested before the cast to an unsigned type. pos is at most idx.size()
    // here, so the subtraction cannot wrap.
    if (count < 0 || count > columns || static_cast<size_t>(count) > idx.size() - pos)
      invalid("sparse index group count out of range");
    // Starting at -1 admits column 0; the strict comparison then rejects repeats, so 5 followed by
    // 5 fails.
    int previous = -1;
    for (int k = 0; k < count; k++) {
      const int column = idx[pos++];
      if (column <= previous || column >= columns) invalid("sparse index columns not increasing below 384");
      previous = column;
    }
    blocks += count;
  }
  // Entries after the last group are not examined, which is what permits trailing padding.
  return blocks;
}

// Validates the whole image and then binds it, throwing std::runtime_error at the first fault. It
// changes no shared state, so a failed parse leaves nothing behind. Values are copied, and the
// caller may release data afterwards.
std::unique_ptr<BoundModel> parse(const uint8_t* data, size_t size) {
  auto m = std::make_unique<BoundModel>();
  // 12 bytes are the magic and the table count, the least that can be read before the loop.
  if (size < 12 || std::memcmp(data, kMagic, sizeof kMagic) != 0) invalid("not a weights file");
  const uint32_t tableCount = readU32(data + 8);
  size_t pos = 12;
  std::map<std::string, bool> seen;
  for (uint32_t t = 0; t < tableCount; t++) {
    // pos never exceeds size, because every advance is checked first; the unsigned difference
    // therefore cannot wrap.
    if (size - pos < 4) invalid("truncated table header");
    const uint32_t nameLength = readU32(data + pos);
    pos += 4;
    // The limit of 64 is tested first, so adding the 8 bytes of type and count cannot overflow.
    if (nameLength < 1 || nameLength > 64 || size - pos < nameLength + 8u) invalid("truncated table header");
    const std::string name(reinterpret_cast<const char*>(data + pos), nameLength);
    pos += nameLength;
    const uint32_t type = readU32(data + pos);
    const uint32_t count = readU32(data + pos + 4);
    pos += 8;
    const TableShape* shape = nullptr;
    for (const TableShape& s : kTables)
      if (name == s.name) shape = &s;
    if (!shape) invalid("unknown table " + name);
    // Looking up a new name inserts it as false, so just a repeated one is rejected.
    if (seen[name]) invalid("table " + name + " appears twice");
    seen[name] = true;
    if (type != shape->type) invalid("table " + name + " has the wrong element type");
    if (shape->count != 0 && count != shape->count) invalid("table " + name + " has the wrong size");
    // Divides instead of multiplying: a count of 0x40000000 times 4 would wrap to 0 in 32 bits and
    // pass.
    if ((size - pos) / 4 < count) invalid("table " + name + " is truncated");
    if (type == kTypeInt) {
      m->idx.resize(count);
      for (uint32_t i = 0; i < count; i++) m->idx[i] = static_cast<int32_t>(readU32(data + pos + 4 * i));
    } else {
      std::vector<float>& values = m->floats[name];
      values.resize(count);
      std::memcpy(values.data(), data + pos, 4 * static_cast<size_t>(count));  // little-endian host
    }
    pos += 4 * static_cast<size_t>(count);
  }
  if (pos != size) invalid("trailing bytes after the last table");
  // Unknown and repeated names were refused above, so after this loop the file holds exactly the
  // expected set.
  for (const TableShape& s : kTables)
    if (!seen[s.name]) invalid(std::string("table ") + s.name + " is missing");
  // The sizes of the two sparse tables depend on each other: 10 listed blocks, for example,
  // require 160 weights.
  const size_t blocks = checkSparseIndex(m->idx, 384);
  if (m->floats["sparse_gru_a_recurrent_weights"].size() != 16 * blocks)
    invalid("sparse_gru_a_recurrent_weights does not match the sparse index");

  // Binding starts once all tables are in place, since the pointers taken below must stay valid.
  // The dimensions repeat those in kTables and have to change together with them.
  lpc__model& l = m->model;
  l.lpc__embed_pitch = {m->f("embed_pitch_weights"), 256, 64};
  // 102 inputs over 3 frames make the 306 rows of the weight table.
  l.lpc__feature_conv1 = {m->f("feature_conv1_bias"), m->f("feature_conv1_weights"), 102, 3, 128, ACTIVATION_TANH};
  l.lpc__feature_conv2 = {m->f("feature_conv2_bias"), m->f("feature_conv2_weights"), 128, 3, 128, ACTIVATION_TANH};
  l.lpc__feature_dense1 = {m->f("feature_dense1_bias"), m->f("feature_dense1_weights"), 128, 128, ACTIVATION_TANH};
  l.lpc__feature_dense2 = {m->f("feature_dense2_bias"), m->f("feature_dense2_weights"), 128, 128, ACTIVATION_TANH};
  l.lpc__gru_a_dense_feature = {m->f("gru_a_dense_feature_bias"), m->f("gru_a_dense_feature_weights"), 128, 1152,
                                ACTIVATION_LINEAR};
  l.lpc__gru_a_embed_sig = {m->f("gru_a_embed_sig_weights"), 256, 1152};
  l.lpc__gru_a_embed_pred = {m->f("gru_a_embed_pred_weights"), 256, 1152};
  l.lpc__gru_a_embed_exc = {m->f("gru_a_embed_exc_weights"), 256, 1152};
  // Takes the index pointer directly from idx, the one table not kept in floats.
  l.lpc__sparse_gru_a = {m->f("sparse_gru_a_bias"), m->f("sparse_gru_a_recurrent_weights_diag"),
                         m->f("sparse_gru_a_recurrent_weights"), m->idx.data(), 384, ACTIVATION_TANH, 1};
  // 512 inputs are the 384 values of GRU A's state followed by the 128 condition values.
  l.lpc__gru_b = {m->f("gru_b_bias"), m->f("gru_b_weights"), m->f("gru_b_recurrent_weights"), 512, 16,
                  ACTIVATION_TANH, 1};
  // Two channels of 256 outputs account for the 512 biases and factors.
  l.lpc__dual_fc = {m->f("dual_fc_bias"), m->f("dual_fc_weights"), m->f("dual_fc_factor"), 16, 256, 2,
                    ACTIVATION_SOFTMAX};
  l.lpc__ceps_codebook1 = m->f("ceps_codebook1");
  l.lpc__ceps_codebook2 = m->f("ceps_codebook2");
  l.lpc__ceps_codebook3 = m->f("ceps_codebook3");
  l.lpc__ceps_codebook_diff4 = m->f("ceps_codebook_diff4");
  // Ownership moves with the pointer while the object stays at its address.
  return m;
}

}  // namespace

// Returns the raw bytes without looking at their contents; every failure throws, with the
// descriptor closed first if it was opened.
std::vector<uint8_t> lpc__read_weights_file(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) invalid(std::string("cannot open ") + path);
  struct stat info {};
  // Requiring a regular file makes st_size meaningful as the amount to read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) > kMaxFileBytes) {
    ::close(fd);
    invalid(std::string("not a readable weights file of at most 64 MiB: ") + path);
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
  size_t done = 0;
  // read may deliver less than requested, so it is repeated until the buffer is full.
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    // Zero means the file became shorter after fstat; without this test the loop would not end.
    if (got <= 0) {
      ::close(fd);
      invalid(std::string("cannot read ") + path);
    }
    done += static_cast<size_t>(got);
  }
  ::close(fd);
  return bytes;
}

// Discards the parsed network and keeps just the outcome: a normal return means usable, an
// exception says why not.
void lpc__check_weights_image(const uint8_t* data, size_t size) { parse(data, size); }

const lpc__model* lpc__bound_model() { return bound ? &bound->model : nullptr; }

// The first call decides the result for the process. Later calls ignore their arguments, and
// because the exception is caught inside call_once, a failed parse is not retried and null is
// returned from then on.
const lpc__model* lpc__builtin_model(const uint8_t* data, size_t size) {
  static std::once_flag once;
  static std::unique_ptr<BoundModel> builtin;
  std::call_once(once, [&] {
    try {
      builtin = parse(data, size);
    } catch (const std::exception& e) {
      // The build checks the image, so this means a damaged library file.
      talvex::logLine("lpcvox", "built-in weights unusable: %s", e.what());
    }
  });
  return builtin ? &builtin->model : nullptr;
}

// parse finishes before the assignment, so a bad image throws and leaves the earlier network
// bound. On success the old network is freed, and pointers from lpc__bound_model to it become
// invalid.
void lpc__bind_weights_image(const uint8_t* data, size_t size) { bound = parse(data, size); }

// lpc__active_model falls back to the built-in network afterwards; pointers to the bound one must
// no longer be in use.
void lpc__unbind_weights() { bound.reset(); }
