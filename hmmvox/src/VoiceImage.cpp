/*
 * Turns a voice's separate model files into the one image hts_engine loads. Each load method
 * parses a tree file and mostly a density file with it, checks them against each other and stores
 * the result as its last step; a failed check throws HtsError, which becomes false. build needs
 * the durations and all three streams loaded first, in whatever order, because the duration vector
 * gives the state count that the stream trees are checked against. It lays the parts end to end in
 * one data block, notes their byte ranges and puts the text header in front. Global variances and
 * their switch are optional.
 */
#include "VoiceImage.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>

#include "HtsFile.h"
#include "vfs/VFSFile.h"

namespace hmmvox {

namespace {

using htsfile::error;

// hts_engine reads tokens and header lines into 1024-byte buffers.
constexpr size_t kMaxToken = 1000;
// Bounds on what a density or window file may claim about itself. They keep density counts exact
// when checkLeaves casts them to int, and limit the per-density buffer in readDensities.
constexpr uint32_t kMaxPdfs = 1u << 20;
constexpr int kMaxVectorLength = 1 << 12;
constexpr int kMaxWindowWidth = 99;

// Nodes refer to a question by name, so readTree looks that name up among the questions read
// before the tree.
struct Question {
  std::string name;
  std::vector<std::string> patterns;
};

// A branch is a node (index) or a leaf (density number, 1-based).
struct Branch {
  bool leaf = false;
  int value = 0;
};

// The branches are read and written back in the same order, no before yes; swapping them would
// invert the question.
struct Node {
  int index = 0;
  std::string question;
  Branch no, yes;
};

struct Tree {
  int state = 0;                      // the header's [n]
  std::vector<std::string> patterns;  // the header's {a,b}: labels the tree is for
  // A tree without questions is a single leaf: rootPdf holds its density number and nodes stays
  // empty. Otherwise nodes starts with node 0, the one index readTree accepts first.
  bool rootLeaf = false;
  int rootPdf = 0;
  std::vector<Node> nodes;
};

// The order of trees must be kept: the density file lists its counts by position, so the first
// count belongs to the first tree.
struct TreeFile {
  std::vector<Question> questions;
  std::vector<Tree> trees;
};

// A token hts_engine will read back as it was written. Its token reader
// misreads bytes beyond printable ASCII (a 0xFF byte inside a quoted pattern
// makes it write past its buffer), and no label holds a blank or a control
// byte, so tokens are printable ASCII without quotes.
void checkToken(const std::string& token) {
  bool printable = true;
  for (char c : token) {
    const auto byte = static_cast<unsigned char>(c);
    printable = printable && byte > 0x20 && byte < 0x7F && c != '"' && c != '\'';
  }
  if (token.empty() || token.size() >= kMaxToken || token[0] == ',' || !printable)
    error(1, "HMM model: unusable token in a tree file: %.40s\n", token.c_str());
}

// A loose test that only tells node indexes from leaf names: "-3" passes, "x_s2_15" does not. Text
// such as "1-2" passes too, and parseInt then refuses it.
bool isNum(const std::string& token) {
  for (char c : token)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-')) return false;
  return true;
}

// Takes the whole token or fails. The end pointer catches trailing text as in "12a", errno catches
// values beyond long, and the range of one million either way makes the cast to int exact.
int parseInt(const std::string& token, const char* what) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(token.c_str(), &end, 10);
  if (token.empty() || *end != '\0' || errno != 0 || v < -1000000 || v > 1000000)
    error(1, "HMM model: bad %s: %.40s\n", what, token.c_str());
  return static_cast<int>(v);
}

// The density number of a leaf name: its trailing digits.
int leafNumber(const std::string& token) {
  // For "x_s2_15" the walk back stops at the last underscore and leaves "15". Seven digits at most
  // keep atoi within int; "x_0" gives 0, which the callers refuse because densities count from 1.
  size_t i = token.size();
  while (i > 0 && std::isdigit(static_cast<unsigned char>(token[i - 1]))) --i;
  const std::string digits = token.substr(i);
  if (digits.empty() || digits.size() > 7) error(1, "HMM model: leaf without a density number: %.40s\n", token.c_str());
  return std::atoi(digits.c_str());
}

bool isTreeHeader(const std::string& token) { return token.find('[') != std::string::npos; }

// A tree header: "{" patterns "}[" state "]", where patterns are separated by
// commas (one pair of parentheses around them is dropped) and anything after
// the state is ignored. hts_engine gets the header back in this plain form;
// a state or pattern it would misread (a negative or huge state, a missing
// brace) is refused here.
void parseTreeHeader(const std::string& header, Tree& tree) {
  checkToken(header);
  // For "{(*-a+*)}[3]" close is 8, left 9 and right 11: the state is 3 and the list, once its
  // parentheses are dropped, is the one pattern "*-a+*". The bracket has to follow the brace
  // directly.
  const size_t close = header.find('}');
  const size_t left = header.find('[');
  const size_t right = header.find(']', left);
  if (header[0] != '{' || close == std::string::npos || left != close + 1 || right == std::string::npos)
    error(1, "HMM model: bad tree header %.40s\n", header.c_str());
  // Four digits at most, so atoi cannot overflow. Only zero is refused here; the real range
  // depends on the kind of model and is left to checkStates.
  const std::string digits = header.substr(left + 1, right - left - 1);
  if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos ||
      std::atoi(digits.c_str()) == 0)
    error(1, "HMM model: bad state index in tree header %.40s\n", header.c_str());
  if (header.find_first_of("{}", right) != std::string::npos)
    error(1, "HMM model: bad tree header %.40s\n", header.c_str());
  tree.state = std::atoi(digits.c_str());

  std::string list = header.substr(1, close - 1);
  if (list.size() >= 2 && list.front() == '(' && list.back() == ')') list = list.substr(1, list.size() - 2);
  // Splits at commas and keeps the piece after the last one. An empty piece, as in "a,,b" or an
  // empty pair of braces, is an error, so a parsed header has at least one pattern.
  size_t start = 0;
  while (true) {
    const size_t comma = list.find(',', start);
    const std::string pattern = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (pattern.empty() || pattern.find_first_of("{}()") != std::string::npos)
      error(1, "HMM model: bad pattern in tree header %.40s\n", header.c_str());
    tree.patterns.push_back(pattern);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

bool nextPattern(vfs::File* fp, std::string& token) { return htsfile::getPatternToken(fp, token); }

void requirePattern(vfs::File* fp, std::string& token) {
  if (!nextPattern(fp, token)) error(1, "HMM model: a tree file ends too early.\n");
}

// Continues after the QS token: the name, an opening brace, then pattern and separator in turn
// until the closing brace. A pattern is read before each separator, so a finished question has at
// least one.
Question readQuestion(vfs::File* fp) {
  Question q;
  requirePattern(fp, q.name);
  checkToken(q.name);
  std::string token;
  requirePattern(fp, token);
  if (token != "{") error(1, "HMM model: question %.40s has no pattern list.\n", q.name.c_str());
  while (true) {
    requirePattern(fp, token);
    checkToken(token);
    q.patterns.push_back(token);
    requirePattern(fp, token);
    if (token == "}") break;
    if (token != ",") error(1, "HMM model: bad pattern list of question %.40s.\n", q.name.c_str());
  }
  return q;
}

// Reads one child of a node. known holds the indexes named so far in this tree, open those named
// but not yet defined. An index already in known would mean two parents or a loop back to an
// earlier node, and a walk down the tree might then never reach a leaf.
Branch readBranch(vfs::File* fp, std::set<int>& open, std::set<int>& known) {
  std::string token;
  requirePattern(fp, token);
  Branch b;
  if (isNum(token)) {
    b.value = parseInt(token, "tree node");
    if (!known.insert(b.value).second) error(1, "HMM model: tree node %d appears twice.\n", b.value);
    open.insert(b.value);
  } else {
    b.leaf = true;
    b.value = leafNumber(token);
    if (b.value < 1) error(1, "HMM model: leaf %.40s has no density.\n", token.c_str());
  }
  return b;
}

Tree readTree(vfs::File* fp, const std::string& header, const std::vector<Question>& questions) {
  Tree tree;
  parseTreeHeader(header, tree);
  std::string token;
  requirePattern(fp, token);
  if (token != "{") {
    tree.rootLeaf = true;
    tree.rootPdf = leafNumber(token);
    if (tree.rootPdf < 1) error(1, "HMM model: leaf %.40s has no density.\n", token.c_str());
    return tree;
  }
  // Node 0 is open from the start. If node 0 branches to -1 and a leaf, open changes from {0} to
  // {-1}; node -1 with two leaves empties it, and the closing brace is then accepted. A node must
  // therefore be named by its parent before it is defined.
  std::set<int> open{0}, known{0};
  while (true) {
    requirePattern(fp, token);
    if (token == "}") break;
    Node node;
    node.index = parseInt(token, "tree node");
    if (open.erase(node.index) == 0) error(1, "HMM model: tree node %d is not expected here.\n", node.index);
    requirePattern(fp, node.question);
    // Only questions read before this tree count, so a QS entry that comes after its first use is
    // reported as unknown.
    bool found = false;
    for (const Question& q : questions) found = found || q.name == node.question;
    if (!found) error(1, "HMM model: unknown question %.40s.\n", node.question.c_str());
    node.no = readBranch(fp, open, known);
    node.yes = readBranch(fp, open, known);
    tree.nodes.push_back(node);
  }
  if (!open.empty()) error(1, "HMM model: tree node %d is never defined.\n", *open.begin());
  return tree;
}

// Tokens that are neither QS nor a tree header are passed over, so other text may stand between
// the entries. The questions gathered so far are handed to each tree.
TreeFile readTreeFile(vfs::File* fp) {
  TreeFile file;
  std::string token;
  while (!htsfile::feof(fp)) {
    if (!nextPattern(fp, token)) break;
    if (token == "QS") {
      file.questions.push_back(readQuestion(fp));
    } else if (isTreeHeader(token)) {
      file.trees.push_back(readTree(fp, token, file.questions));
    }
  }
  if (file.trees.empty()) error(1, "HMM model: a tree file holds no tree.\n");
  return file;
}

std::string quoted(const std::string& token) { return "\"" + token + "\""; }

// Leaves get uniform names: one read as "x_s2_15" is written as "pdf_15" in quotes, while a node
// index stays a bare number.
std::string branchText(const Branch& b) {
  return b.leaf ? quoted("pdf_" + std::to_string(b.value)) : std::to_string(b.value);
}

// Writes the checked contents, not the source text, so odd spacing and skipped tokens disappear. A
// node 0 asking q, with no leading to node -1 and yes to density 4, becomes: 0 "q" -1 "pdf_4".
std::string treeFileText(const TreeFile& file) {
  std::string out;
  for (const Question& q : file.questions) {
    out += "QS " + quoted(q.name) + " { ";
    for (size_t i = 0; i < q.patterns.size(); ++i) out += (i ? "," : "") + quoted(q.patterns[i]);
    out += " }\n";
  }
  for (const Tree& t : file.trees) {
    std::string header = "{";
    for (size_t i = 0; i < t.patterns.size(); ++i) header += (i ? "," : "") + t.patterns[i];
    out += "\n" + quoted(header + "}[" + std::to_string(t.state) + "]") + "\n";
    if (t.rootLeaf) {
      out += quoted("pdf_" + std::to_string(t.rootPdf)) + "\n";
      continue;
    }
    out += "{\n";
    for (const Node& n : t.nodes)
      out += "   " + std::to_string(n.index) + " " + quoted(n.question) + " " + branchText(n.no) + " " +
             branchText(n.yes) + "\n";
    out += "}\n";
  }
  return out;
}

// Refuses NaN and infinity as well as a short read, so the range checks in readDensities compare
// ordinary numbers only.
float readFloat(vfs::File* fp) {
  float v = 0.0f;
  if (htsfile::freadBigEndian(&v, sizeof v, 1, fp) != 1) error(1, "HMM model: a density file ends too early.\n");
  if (!std::isfinite(v)) error(1, "HMM model: a density holds a value that is not a number.\n");
  return v;
}

int readInt(vfs::File* fp) {
  int32_t v = 0;
  if (htsfile::freadBigEndian(&v, sizeof v, 1, fp) != 1) error(1, "HMM model: a density file ends too early.\n");
  return v;
}

// Copies the value's bytes as they lie in memory, which is little-endian on this platform.
// Together with freadBigEndian this reverses the byte order of the density file.
void appendLE(std::string& out, float v) {
  char bytes[sizeof v];
  std::memcpy(bytes, &v, sizeof v);
  out.append(bytes, sizeof v);
}

void appendLE(std::string& out, uint32_t v) {
  char bytes[sizeof v];
  std::memcpy(bytes, &v, sizeof v);
  out.append(bytes, sizeof v);
}

std::string windowText(vfs::File* fp) {
  std::string token;
  if (!htsfile::getToken(fp, token)) error(1, "HMM model: a window file is empty.\n");
  const int width = parseInt(token, "window width");
  if (width < 1 || width > kMaxWindowWidth) error(1, "HMM model: bad window width %d.\n", width);
  std::string text = std::to_string(width);
  for (int i = 0; i < width; ++i) {
    if (!htsfile::getToken(fp, token)) error(1, "HMM model: a window file ends too early.\n");
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v) || token.size() > 40) error(1, "HMM model: bad window coefficient.\n");
    text += " " + token;
  }
  return text + "\n";
}

}  // namespace

// One tree file joined with its density file. Streams have one window text per window, in window
// order; durations and global variances have a single window and leave windowTexts empty.
struct VoiceImageBuilder::Model {
  TreeFile trees;
  // The vector length of one window: 105 values over 3 windows give 35.
  int staticLength = 0;
  int windows = 0;
  bool msd = false;
  std::vector<uint32_t> counts;  // densities per tree
  std::string densities;         // little-endian, hts_engine's order
  std::vector<std::string> windowTexts;
};

namespace {

using Model = VoiceImageBuilder::Model;

// Densities: MSD flag, window count, vector length over all windows, the
// density count of each tree, then the densities (non-MSD: all means, all
// variances; MSD: per window the mean and variance of each dimension, then
// the voiced and the unvoiced weight).
void readDensities(vfs::File* fp, Model& model, bool msd) {
  const int flag = readInt(fp);
  if (flag != (msd ? 1 : 0)) error(1, "HMM model: the density file's MSD flag does not match.\n");
  const int windows = readInt(fp);
  const int length = readInt(fp);
  if (windows < 1 || windows > 8 || length < 1 || length > kMaxVectorLength || length % windows != 0)
    error(1, "HMM model: bad header of a density file.\n");
  model.msd = msd;
  model.windows = windows;
  model.staticLength = length / windows;

  const size_t ntree = model.trees.trees.size();
  // Summed in 64 bits, so the counts of many trees cannot wrap before the size check below.
  uint64_t total = 0;
  for (size_t i = 0; i < ntree; ++i) {
    const int n = readInt(fp);
    if (n <= 0 || static_cast<uint32_t>(n) > kMaxPdfs)
      error(1, "HMM model: the density count of tree %zu should be positive.\n", i + 1);
    model.counts.push_back(static_cast<uint32_t>(n));
    total += static_cast<uint32_t>(n);
  }
  // Floats per density in the file. Without MSD, length 35 gives 35 means and 35 variances, 70 in
  // all. With MSD, length 3 over 3 windows gives 3 x 2 values and 2 x 3 weights, 12 in all.
  const uint64_t floatsPerPdf = msd ? static_cast<uint64_t>(length) * 2 + 2 * windows : 2ull * length;
  // Compared before the reserve and the loop, so a header that claims more than the file holds
  // fails before memory is requested for it. Bytes beyond the claimed densities are ignored.
  const int64_t left = fp->size() - fp->getpos();
  if (left < 0 || static_cast<uint64_t>(left) < total * floatsPerPdf * 4)
    error(1, "HMM model: a density file is shorter than its header says.\n");

  // The output keeps one weight per density, so the MSD example above shrinks from 12 floats to 7.
  model.densities.reserve(total * (2ull * length + (msd ? 1 : 0)) * 4);
  // Means fill the first half and variances the second. A file without MSD already has this order
  // and is read straight through.
  std::vector<float> values(2 * static_cast<size_t>(length));
  for (uint64_t k = 0; k < total; ++k) {
    float weight = 0.0f;
    if (!msd) {
      for (float& v : values) v = readFloat(fp);
    } else {
      const int dims = model.staticLength;
      for (int w = 0; w < windows; ++w) {
        for (int m = 0; m < dims; ++m) {
          // Undoes the interleaving of mean and variance. With dims 1 and length 3, the mean of
          // window 1 goes to values[1] and its variance to values[4].
          values[w * dims + m] = readFloat(fp);
          values[length + w * dims + m] = readFloat(fp);
        }
        const float voiced = readFloat(fp);
        readFloat(fp);  // the unvoiced weight: 1 - voiced
        // Window 0 supplies the one weight that is written. The weights of later windows are still
        // read, because skipping them would shift the floats that follow.
        if (w == 0) {
          if (voiced < 0.0f || voiced > 1.0f) error(1, "HMM model: an MSD weight lies outside 0..1.\n");
          weight = voiced;
        }
      }
    }
    // A Gaussian is weighted by the inverse of its variance, so zero would mean a division by
    // zero.
    for (int i = 0; i < length; ++i)
      if (!(values[length + i] > 0.0f)) error(1, "HMM model: a variance is not positive.\n");
    for (float v : values) appendLE(model.densities, v);
    if (msd) appendLE(model.densities, weight);
  }
}

// The tree file has to be read first: the density file does not state how many trees it covers,
// and readDensities takes that number from the model. If either step throws, the half-filled model
// is freed.
std::unique_ptr<Model> readModel(vfs::File* pdf, vfs::File* tree, bool msd) {
  if (!pdf || !tree) error(1, "HMM model: a model file is missing from the archive.\n");
  auto model = std::make_unique<Model>();
  model->trees = readTreeFile(tree);
  readDensities(pdf, *model, msd);
  return model;
}

// Every leaf must name one of its tree's densities.
void checkLeaves(const Model& model, const char* what) {
  for (size_t t = 0; t < model.trees.trees.size(); ++t) {
    const Tree& tree = model.trees.trees[t];
    // Density numbers start again at 1 in each tree. With counts 3 and 5, leaf 4 is accepted in
    // the second tree and refused in the first.
    const int count = static_cast<int>(model.counts[t]);
    auto check = [&](int pdf) {
      if (pdf < 1 || pdf > count) error(1, "HMM model: %s tree %zu names density %d of %d.\n", what, t + 1, pdf, count);
    };
    if (tree.rootLeaf) check(tree.rootPdf);
    for (const Node& n : tree.nodes) {
      if (n.no.leaf) check(n.no.value);
      if (n.yes.leaf) check(n.yes.value);
    }
  }
}

// hts_engine takes a label to the first tree of the wanted state whose
// patterns match it, and reads outside its arrays when none does. So every
// state from 2 to lastState has a tree for every label ("*"), and no tree
// names a state outside that range.
void checkStates(const TreeFile& file, int lastState, const char* what) {
  // Sized so that the state number is the index; entries 0 and 1 stay unused. The range test on
  // tree.state has to come before covered is written.
  std::vector<bool> covered(static_cast<size_t>(lastState) + 1, false);
  for (const Tree& tree : file.trees) {
    if (tree.state < 2 || tree.state > lastState)
      error(1, "HMM model: a %s tree names state %d, outside 2..%d.\n", what, tree.state, lastState);
    for (const std::string& pattern : tree.patterns)
      if (pattern == "*") covered[static_cast<size_t>(tree.state)] = true;
  }
  for (int state = 2; state <= lastState; ++state)
    if (!covered[static_cast<size_t>(state)])
      error(1, "HMM model: no %s tree of state %d is for every label.\n", what, state);
}

// Only HtsError becomes false. Other exceptions, such as std::bad_alloc, go on to the caller of
// the load method.
template <typename F>
bool guarded(F&& f) {
  try {
    f();
    return true;
  } catch (const htsfile::HtsError&) {
    return false;  // already reported
  }
}

}  // namespace

// Defined here and not in the class, because destroying a unique_ptr needs the complete Model.
VoiceImageBuilder::VoiceImageBuilder() = default;
VoiceImageBuilder::~VoiceImageBuilder() = default;

// A duration density is one vector with a value per HMM state, which is where build gets the state
// count. The duration trees themselves all belong to state 2. Assigning duration_ last means a
// failed load keeps the earlier model.
bool VoiceImageBuilder::loadDuration(vfs::File* pdf, vfs::File* tree) {
  return guarded([&] {
    auto model = readModel(pdf, tree, false);
    if (model->windows != 1) error(1, "HMM model: durations have one window.\n");
    checkLeaves(*model, "duration");
    checkStates(model->trees, 2, "duration");
    duration_ = std::move(model);
  });
}

// Leaves are checked here but states are not: their number comes from the durations, which may be
// loaded later, so build makes that check.
bool VoiceImageBuilder::loadParameter(vfs::File* pdf, vfs::File* tree, const std::vector<vfs::File*>& windows,
                                      int streamIndex, bool msd) {
  return guarded([&] {
    if (streamIndex < 0 || streamIndex > 2) error(1, "HMM model: no stream %d.\n", streamIndex);
    auto model = readModel(pdf, tree, msd);
    checkLeaves(*model, "stream");
    if (static_cast<int>(windows.size()) != model->windows)
      error(1, "HMM model: stream %d has %zu windows for %d.\n", streamIndex, windows.size(), model->windows);
    for (vfs::File* w : windows) {
      if (!w) error(1, "HMM model: a window file is missing from the archive.\n");
      model->windowTexts.push_back(windowText(w));
    }
    streams_[streamIndex] = std::move(model);
  });
}

// Like the durations, these trees belong to state 2. The vector length is compared with the
// stream's in build, so the stream may be loaded before or after.
bool VoiceImageBuilder::loadGv(vfs::File* pdf, vfs::File* tree, int streamIndex) {
  return guarded([&] {
    if (streamIndex < 0 || streamIndex > 2) error(1, "HMM model: no stream %d.\n", streamIndex);
    auto model = readModel(pdf, tree, false);
    if (model->windows != 1) error(1, "HMM model: global variances have one window.\n");
    checkLeaves(*model, "global variance");
    checkStates(model->trees, 2, "global variance");
    gv_[streamIndex] = std::move(model);
  });
}

bool VoiceImageBuilder::loadGvSwitch(vfs::File* tree) {
  return guarded([&] {
    if (!tree) error(1, "HMM model: the global variance switch is missing from the archive.\n");
    const TreeFile file = readTreeFile(tree);
    // Leaf 1 turns the global variance off. hts_engine takes the switch as one
    // list of patterns, so the tree must be a leaf or one question whose yes
    // branch alone is leaf 1.
    const Tree& t = file.trees.front();
    // A root leaf 1 gives "*", off for every label. Another root leaf keeps the list empty, and
    // build then writes no GV_OFF_CONTEXT line. A single question hands over its own patterns.
    std::vector<std::string> off;
    if (t.rootLeaf) {
      if (t.rootPdf == 1) off = {"*"};
    } else if (t.nodes.size() == 1 && t.nodes[0].yes.leaf && t.nodes[0].no.leaf && t.nodes[0].yes.value == 1 &&
               t.nodes[0].no.value != 1) {
      for (const Question& q : file.questions)
        if (q.name == t.nodes[0].question) off = q.patterns;
    } else {
      error(1, "HMM model: unsupported global variance switch tree.\n");
    }
    // Each pattern costs its text, two quotes and a comma, so "*-a+*" counts 8. With the 15
    // characters of the GV_OFF_CONTEXT key, 900 keeps the header line under hts_engine's 1024-byte
    // buffer.
    size_t length = 0;
    for (const std::string& p : off) length += p.size() + 3;
    if (length > 900) error(1, "HMM model: the global variance switch is too long.\n");
    gvOffPatterns_ = off;
  });
}

std::string VoiceImageBuilder::build(const VoiceImageSettings& settings) const {
  // Indexed by the stream number of the load methods; the order must match the STREAM_TYPE line
  // below.
  static const char* const kTypes[3] = {"MCP", "LF0", "LPF"};
  if (!duration_) throw std::runtime_error("HMM model: durations not loaded");
  for (int s = 0; s < 3; ++s)
    if (!streams_[s]) throw std::runtime_error("HMM model: stream " + std::to_string(s) + " not loaded");
  const Model& lf0 = *streams_[1];
  const Model& lpf = *streams_[2];
  if (streams_[0]->msd || streams_[0]->staticLength < 2) throw std::runtime_error("HMM model: bad spectrum stream");
  if (!lf0.msd || lf0.staticLength != 1) throw std::runtime_error("HMM model: log F0 needs one MSD dimension");
  // An odd number of taps gives the filter a centre tap, about which it can be symmetric.
  if (lpf.msd || lpf.staticLength % 2 == 0) throw std::runtime_error("HMM model: low-pass filter needs odd taps");
  for (int s = 0; s < 3; ++s)
    if (gv_[s] && gv_[s]->staticLength != streams_[s]->staticLength)
      throw std::runtime_error("HMM model: global variance length does not match its stream");
  // Emitting states are numbered from 2, so duration vectors of 5 values mean that the stream
  // trees must cover states 2 to 6.
  const int states = duration_->staticLength;
  for (int s = 0; s < 3; ++s) checkStates(streams_[s]->trees, states + 1, kTypes[s]);

  std::string data, position;
  // Appends one part and returns its byte range, both ends included and counted from the first
  // byte after the [DATA] line. With 100 bytes already placed, a part of 40 gets "100-139". The
  // minus one relies on parts not being empty.
  auto place = [&](const std::string& bytes) {
    const size_t start = data.size();
    data += bytes;
    return std::to_string(start) + "-" + std::to_string(data.size() - 1);
  };
  // The counts of all trees come before the first density. The source file's flag, window count
  // and length are left out; for streams the text header carries them.
  auto pdfBytes = [](const Model& m) {
    std::string bytes;
    for (uint32_t n : m.counts) appendLE(bytes, n);
    return bytes + m.densities;
  };
  position += "DURATION_PDF:" + place(pdfBytes(*duration_)) + "\n";
  position += "DURATION_TREE:" + place(treeFileText(duration_->trees)) + "\n";
  for (int s = 0; s < 3; ++s) {
    position += std::string("STREAM_WIN[") + kTypes[s] + "]:";
    for (size_t w = 0; w < streams_[s]->windowTexts.size(); ++w)
      position += (w ? "," : "") + place(streams_[s]->windowTexts[w]);
    position += "\n";
  }
  for (int s = 0; s < 3; ++s)
    position += std::string("STREAM_PDF[") + kTypes[s] + "]:" + place(pdfBytes(*streams_[s])) + "\n";
  for (int s = 0; s < 3; ++s)
    position += std::string("STREAM_TREE[") + kTypes[s] + "]:" + place(treeFileText(streams_[s]->trees)) + "\n";
  // A stream without global variance gets no GV entries, in step with its USE_GV value of 0 in the
  // header.
  for (int s = 0; s < 3; ++s)
    if (gv_[s]) position += std::string("GV_PDF[") + kTypes[s] + "]:" + place(pdfBytes(*gv_[s])) + "\n";
  for (int s = 0; s < 3; ++s)
    if (gv_[s]) position += std::string("GV_TREE[") + kTypes[s] + "]:" + place(treeFileText(gv_[s]->trees)) + "\n";

  std::string header = "[GLOBAL]\nHTS_VOICE_VERSION:1.0\n";
  header += "SAMPLING_FREQUENCY:" + std::to_string(settings.samplingRateHz) + "\n";
  // Counted in samples: 240 at 48000 Hz is 5 ms.
  header += "FRAME_PERIOD:" + std::to_string(settings.framePeriod) + "\n";
  header += "NUM_STATES:" + std::to_string(states) + "\nNUM_STREAMS:3\nSTREAM_TYPE:MCP,LF0,LPF\n";
  header += "FULLCONTEXT_FORMAT:HTS_TTS_HMMVOX\nFULLCONTEXT_VERSION:1.0\n";
  if (!gvOffPatterns_.empty()) {
    header += "GV_OFF_CONTEXT:";
    for (size_t i = 0; i < gvOffPatterns_.size(); ++i) header += (i ? "," : "") + quoted(gvOffPatterns_[i]);
    header += "\n";
  }
  header += "COMMENT:\n[STREAM]\n";
  for (int s = 0; s < 3; ++s) {
    const std::string t = kTypes[s];
    header += "VECTOR_LENGTH[" + t + "]:" + std::to_string(streams_[s]->staticLength) + "\n";
    header += "IS_MSD[" + t + "]:" + (streams_[s]->msd ? "1" : "0") + "\n";
    header += "NUM_WINDOWS[" + t + "]:" + std::to_string(streams_[s]->windows) + "\n";
    header += "USE_GV[" + t + "]:" + (gv_[s] ? "1" : "0") + "\n";
  }
  // Six significant digits, an int and a flag stay well below 96 characters, so the closing
  // newline is not cut off.
  char option[96];
  std::snprintf(option, sizeof option, "OPTION[MCP]:ALPHA=%.6g,GAMMA=%d,LN_GAIN=%d\n", settings.alpha,
                settings.gammaStage, settings.logGain ? 1 : 0);
  header += option;
  header += "OPTION[LF0]:\nOPTION[LPF]:\n[POSITION]\n" + position + "[DATA]\n";
  return header + data;
}

}  // namespace hmmvox
