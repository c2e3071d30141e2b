// Failed loads leave nothing allocated: every operator new of this program is
// counted, and a load that throws must return the count to where it was.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "CPOSModel.h"
#include "G2P/CAllophoneSet.h"
#include "G2P/CCartFileReader.h"
#include "he_fixtures.h"

namespace {
std::atomic<long> liveAllocations{0};
}

// Replaces the global allocator for the whole program. A request for 0 bytes asks malloc for 1,
// because malloc(0) may return null and would then be reported as out of memory. The count rises
// only once memory was obtained.
void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  ++liveAllocations;
  return p;
}
void operator delete(void* p) noexcept {
  // Deleting null is legal and was never counted, so it must not lower the count.
  if (p == nullptr) return;
  --liveAllocations;
  std::free(p);
}
// The compiler may call this sized form instead; forwarding keeps the count balanced either way.
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

using namespace lexon::he_il;
using namespace he_fixtures;

namespace {

// Live allocations left behind by a call that must throw.
long leftBehind(const std::function<void()>& load) {
  const long before = liveAllocations.load();
  bool threw = false;
  try {
    load();
  } catch (const std::exception&) {
    threw = true;
  }
  EXPECT_TRUE(threw);
  // Read after the handler has ended, when the exception is destroyed, so memory held by its
  // message is not taken for a leak.
  return liveAllocations.load() - before;
}

// A valid tree that each case below breaks in one place. Node 0 leads to leaf 0 and node 1, and
// node 1 has three leaf children, so children[2] and leaves[1] exist to be altered.
CartSpec tree() {
  CartSpec spec;
  spec.definition.byteFeatures = {{"letter", {"null", "a", "b"}}, {"predicted-string", {"||", "|A|"}}};
  spec.nodes = {{0, ByteYesNo, 1, {leafRef(0), nodeRef(1)}}, {0, ByteBranch, 3, {leafRef(1), leafRef(1), leafRef(0)}}};
  spec.leaves = {{TextScore, {1}, {1.0f}}, {IdList, {0, 1}, {}}};
  return spec;
}

}  // namespace

// Checks the counter itself: one int stays allocated across the throw, so the result is 1. Without
// this, the zeros expected below could also come from a counter that sees nothing.
TEST(FailedLoads, TheCountSeesALeak) {
  int* leaked = nullptr;
  EXPECT_EQ(leftBehind([&] {
              leaked = new int(1);
              throw std::runtime_error("failed after allocating");
            }),
            1);
  delete leaked;
}

TEST(FailedLoads, TreeReaderReleasesEveryNodeItMade) {
  struct Case {
    const char* what;
    std::function<void(CartSpec&)> change;
  };
  const Case cases[] = {
      {"a cycle found after every node is linked", [](CartSpec& s) { s.nodes[1].children[2] = nodeRef(0); }},
      {"a reference beyond the leaves", [](CartSpec& s) { s.nodes[1].children[0] = leafRef(9); }},
      {"a bad kind in the last leaf", [](CartSpec& s) { s.leaves[1].kind = 9; }},
      {"an unsupported leaf", [](CartSpec& s) { s.leaves[1].kind = PdfLeaf; }},
      {"a bad feature in the second node", [](CartSpec& s) { s.nodes[1].featureIndex = 7; }},
  };
  for (const Case& c : cases) {
    // A fresh tree for each case, so the changes do not add up. The bytes are written before the
    // measured call, which leaves only the reader's own allocations in the count.
    CartSpec spec = tree();
    c.change(spec);
    const std::string bytes = spec.write();
    EXPECT_EQ(leftBehind([&] { CCartFileReader::Load(view(bytes)); }), 0) << c.what;
  }
  const std::string bytes = tree().write();
  const std::string cut = bytes.substr(0, bytes.size() - 3);
  EXPECT_EQ(leftBehind([&] { CCartFileReader::Load(view(cut)); }), 0) << "cut short";

  // leftBehind expects a throw, so the successful load is measured by hand; the inner braces
  // destroy the tree before the count is read again.
  const long before = liveAllocations.load();
  { const CCART loaded = CCartFileReader::Load(view(bytes)); }
  EXPECT_EQ(liveAllocations.load(), before) << "a loaded tree frees all it holds";
}

TEST(FailedLoads, AllophoneSetAndPartOfSpeechModelReleaseWhatTheyMade) {
  const std::string twoSilences =
      "<set features='vlng'><vowel ph='a'/><silence ph='_'/><silence ph='__'/></set>";
  const std::string noRoot = "<!-- nothing -->";
  const std::string malformed = "<set><vowel ph='a'></set>";
  for (const std::string* xml : {&twoSilences, &noRoot, &malformed})
    EXPECT_EQ(leftBehind([&] { CAllophoneSet set{view(*xml)}; }), 0) << *xml;

  PosModelSpec model;
  model.outcomes = {"N", "V"};
  // With two outcomes the valid indices are 0 and 1, so the 9 in the second pattern must make the
  // load fail.
  model.patterns = {"1 0 1", "1 0 9"};
  model.predicates = {"w=a", "w=b"};
  model.parameters = {0.5, 0.25, 1.0, 2.0};
  const std::string manifest = "k=v\n";
  const std::string bytes = model.write();
  EXPECT_EQ(leftBehind([&] { CPOSModel pos(view(manifest), view(bytes)); }), 0) << "outcome out of range";
  const std::string cut = bytes.substr(0, bytes.size() - 1);
  // Repairs the pattern first, so that the missing last byte is the only reason left for the load
  // to throw.
  model.patterns[1] = "1 0 1";
  const std::string good = model.write();
  const std::string goodCut = good.substr(0, good.size() - 1);
  EXPECT_EQ(leftBehind([&] { CPOSModel pos(view(manifest), view(goodCut)); }), 0) << "cut short";
}
