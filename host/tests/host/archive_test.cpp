// The payload encoding and the records: golden bytes, round trips and
// payloads that lie about their lengths.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "FourFieldResponse.h"
#include "ipc/RPC.h"

namespace {

// Bytes asked of operator new while an AllocationCount is alive.
std::atomic<bool> gCountingAllocations{false};
// Only grows between resets: releases take nothing off, so this is the total asked for, not the
// peak.
std::atomic<size_t> gAllocatedBytes{0};

// Counts before it allocates, so a huge request shows even when malloc refuses it. malloc(0) may
// return null, which operator new must not do, hence the 1.
void* allocate(size_t size) {
  if (gCountingAllocations.load(std::memory_order_relaxed)) gAllocatedBytes += size;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

// Every plain form of new and delete of this program goes through these, so
// each allocation meets its own kind of release (the sanitizers check that).
void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
// An exception leaving a noexcept function would end the program, so the failure becomes the null
// this form promises.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
// The language calls this form when a constructor throws inside new (std::nothrow).
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Counts what is allocated through operator new during its life (one at a
// time; the test's own thread is the only one allocating meanwhile).
class AllocationCount {
 public:
  // The sum is cleared before counting starts, so bytes from an earlier case cannot leak in.
  AllocationCount() {
    gAllocatedBytes = 0;
    gCountingAllocations = true;
  }
  ~AllocationCount() { gCountingAllocations = false; }
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;
  size_t bytes() const { return gAllocatedBytes.load(); }
};

// Takes ints so that character literals and values up to 0xFF mix in one list; zero bytes are
// kept, unlike in a string made from a literal.
std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out.push_back(static_cast<char>(b));
  return out;
}

std::string hex(const std::string& s) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so 0xFF splits into 15 and 15 and gives "FF "; a negative char would index before
  // the table.
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
    out += ' ';
  }
  return out;
}

// The process id and reservedU64 have unequal bytes, so a swapped byte order shows. Fields not set
// here keep their defaults, and the golden bytes hold those too: empty strings and 1.0 for the two
// reserved floats.
RPCSpeakRequest sampleRequest() {
  RPCSpeakRequest r;
  r.clientProcessId = 0x01020304;
  r.requestId = 7;
  r.voiceId = "ab";
  r.text = u"h\U0001F600";  // a character outside the basic plane: a surrogate pair
  r.detectedLang = "he";
  r.speed = 1.5f;
  r.volume = 0.5f;
  r.reservedU64 = 0x0102030405060708ull;
  return r;
}

// Numbers are big-endian, and a string is a 4-byte count followed by its content. For the text the
// count is in UTF-16 units: 'h' and the surrogate pair D83D DE00 make 3 units in 6 bytes. Up to
// detectedLang that is 4+4+6+4+10+6 = 34 bytes, and 66 in all.
const std::string kSampleRequestBytes = bytes({
    0x01, 0x02, 0x03, 0x04,                                      // clientProcessId
    0x00, 0x00, 0x00, 0x07,                                      // requestId
    0x00, 0x00, 0x00, 0x02, 'a', 'b',                            // voiceId
    0x00, 0x00, 0x00, 0x00,                                      // reservedString1
    0x00, 0x00, 0x00, 0x03, 0x00, 'h', 0xD8, 0x3D, 0xDE, 0x00,   // text, units big-endian
    0x00, 0x00, 0x00, 0x02, 'h', 'e',                            // detectedLang
    0x3F, 0x80, 0x00, 0x00,                                      // reservedFloat1 = 1.0
    0x3F, 0x80, 0x00, 0x00,                                      // reservedFloat2 = 1.0
    0x3F, 0xC0, 0x00, 0x00,                                      // speed = 1.5
    0x3F, 0x00, 0x00, 0x00,                                      // volume = 0.5
    0x00, 0x00, 0x00, 0x00,                                      // reservedString2
    0x00, 0x00, 0x00, 0x00,                                      // reservedString3
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,              // reservedU64
});
// Everything up to and including detectedLang.
const size_t kBytesThroughDetectedLang = 34;

TEST(Archive, RequestHasTheGoldenWireForm) {
  // Compared as hex so that a mismatch prints readable bytes.
  EXPECT_EQ(hex(serializeRecord(sampleRequest())), hex(kSampleRequestBytes));
  RPCSpeakRequest back;
  deserializeRecord(kSampleRequestBytes, back);
  const RPCSpeakRequest want = sampleRequest();
  EXPECT_EQ(back.clientProcessId, want.clientProcessId);
  EXPECT_EQ(back.requestId, want.requestId);
  EXPECT_EQ(back.voiceId, want.voiceId);
  EXPECT_EQ(back.text, want.text);
  EXPECT_EQ(back.detectedLang, want.detectedLang);
  EXPECT_EQ(back.reservedFloat1, 1.0f);
  EXPECT_EQ(back.speed, 1.5f);
  EXPECT_EQ(back.volume, 0.5f);
  EXPECT_EQ(back.reservedU64, want.reservedU64);
}

TEST(Archive, ResponsesHaveTheGoldenWireForm) {
  struct Case {
    const char* label;
    RPCSpeakResponse response;
    std::string payload;
  };
  RPCSpeakResponse twoSamples;
  twoSamples.type = kResponseAudio;
  twoSamples.audio = bytes({0x02, 0x01, 0xFF, 0xFF});  // samples 0x0102 and -1, PCM order kept
  twoSamples.last = 1;
  RPCSpeakResponse empty;
  // A record without audio or timings is 1 byte of type, 4 of audio length, 4 of timing count and
  // 1 of last.
  empty.last = 1;
  RPCSpeakResponse withTiming;
  // A timing takes 16 bytes, four 32-bit numbers; -1 goes out as FF FF FF FF.
  withTiming.timings.push_back({1, 2, -1, 0x01020304});
  RPCSpeakResponse notHandled;
  notHandled.type = kResponseNotHandled;
  // cutByLimit is written only when set, so the other records keep their four-field form and
  // length.
  RPCSpeakResponse cut = twoSamples;
  cut.cutByLimit = true;
  const Case cases[] = {
      {"two samples, last", twoSamples,
       bytes({0x00, 0, 0, 0, 4, 0x02, 0x01, 0xFF, 0xFF, 0, 0, 0, 0, 0x01})},
      {"no audio, no timings: 10 bytes", empty, bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 1})},
      {"one timing", withTiming,
       bytes({0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4,
              0})},
      {"not handled", notHandled, bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"cut by the audio limit: last 1, one byte more", cut,
       bytes({0x00, 0, 0, 0, 4, 0x02, 0x01, 0xFF, 0xFF, 0, 0, 0, 0, 0x01, 0x01})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hex(serializeRecord(c.response)), hex(c.payload)) << c.label;
    RPCSpeakResponse back;
    // 9 occurs in none of the payloads, so a last that was not read shows.
    back.last = 9;
    deserializeRecord(c.payload, back);
    EXPECT_EQ(back.type, c.response.type) << c.label;
    EXPECT_EQ(back.audio, c.response.audio) << c.label;
    EXPECT_EQ(back.last, c.response.last) << c.label;
    EXPECT_EQ(back.cutByLimit, c.response.cutByLimit) << c.label;
    // Fatal, because the loop indexes both lists by this size.
    ASSERT_EQ(back.timings.size(), c.response.timings.size()) << c.label;
    for (size_t i = 0; i < back.timings.size(); ++i) {
      EXPECT_EQ(back.timings[i].textStart, c.response.timings[i].textStart);
      EXPECT_EQ(back.timings[i].textEnd, c.response.timings[i].textEnd);
      EXPECT_EQ(back.timings[i].sampleStart, c.response.timings[i].sampleStart);
      EXPECT_EQ(back.timings[i].sampleEnd, c.response.timings[i].sampleEnd);
    }
  }
}

TEST(Archive, ACutFinalPartIsAPlainFinalPartToAFourFieldReceiver) {
  RPCSpeakResponse cut;
  cut.audio = bytes({0x02, 0x01, 0xFF, 0xFF});
  cut.timings.push_back({0, 4, 0, 1});
  cut.last = kLastPart;
  cut.cutByLimit = true;
  const std::string payload = serializeRecord(cut);
  // Starts with type and last at 9, so both must really come from the payload.
  FourFieldResponse plain;
  deserializeRecord(payload, plain);
  EXPECT_EQ(plain.type, kResponseAudio);
  EXPECT_EQ(plain.audio, cut.audio);
  ASSERT_EQ(plain.timings.size(), 1u);
  EXPECT_EQ(plain.timings[0].textEnd, 4);
  EXPECT_EQ(plain.last, 1);
  // What it leaves unread is the one flag byte.
  EXPECT_EQ(payload.substr(0, payload.size() - 1), serializeRecord(plain));
  // The flag is the very end of the record, after last; a reader of four fields has finished
  // before it.
  EXPECT_EQ(payload.back(), '\x01');

  // The other way round: a plain record leaves the flag clear, and a flag
  // byte of 0 is no cut; bytes after the flag are ignored.
  struct Case {
    const char* label;
    std::string tail;
    bool cutByLimit;
  };
  const Case cases[] = {
      {"nothing after last", "", false},
      {"flag 0", bytes({0}), false},
      {"flag 1", bytes({1}), true},
      {"flag 1, then more", bytes({1, 7, 7}), true},
  };
  const std::string plainPayload = serializeRecord(plain);
  for (const Case& c : cases) {
    RPCSpeakResponse back;
    // Starts at the opposite of the expected value. With nothing after last it begins true, so
    // reading must clear the flag, not just leave it alone.
    back.cutByLimit = !c.cutByLimit;
    deserializeRecord(plainPayload + c.tail, back);
    EXPECT_EQ(back.last, 1) << c.label;
    EXPECT_EQ(back.cutByLimit, c.cutByLimit) << c.label;
  }
}

TEST(Archive, StringsOfAnyLengthRoundTrip) {
  // The values around 4096 would show an error at a block boundary of that size.
  for (size_t n : {0u, 1u, 4095u, 4096u, 4097u, 100000u}) {
    RPCSpeakResponse r;
    r.audio.resize(n);
    for (size_t i = 0; i < n; ++i) r.audio[i] = static_cast<char>(i * 7);
    const std::string payload = serializeRecord(r);
    // The 10 bytes of an empty record plus the audio.
    EXPECT_EQ(payload.size(), n + 10);
    RPCSpeakResponse back;
    deserializeRecord(payload, back);
    EXPECT_EQ(back.audio, r.audio) << n;
  }
  RPCSpeakRequest wide;
  wide.text.assign(70000, u'\xD7D0');  // Hebrew alef block, more than 64 K units
  RPCSpeakRequest back;
  deserializeRecord(serializeRecord(wide), back);
  EXPECT_EQ(back.text, wide.text);
  // Bytes after the last field are ignored.
  RPCSpeakRequest fresh;
  deserializeRecord(kSampleRequestBytes + "trailing", fresh);
  EXPECT_EQ(fresh.voiceId, "ab");
}

TEST(Archive, PayloadsThatLieAboutLengthsAreMalformedNotAllocated) {
  struct Case {
    const char* label;
    std::string payload;
    bool isRequest;
  };
  // 4+4+6+4 bytes, so what a case appends is read as the count of text.
  const std::string head = kSampleRequestBytes.substr(0, 18);  // through reservedString1
  const Case cases[] = {
      {"empty payload (a frame of length 0)", "", true},
      {"cut after detectedLang", kSampleRequestBytes.substr(0, kBytesThroughDetectedLang), true},
      {"cut inside the last field", kSampleRequestBytes.substr(0, kSampleRequestBytes.size() - 1), true},
      {"wide string announcing 4 G units", head + bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 'a'}), true},
      {"wide string announcing 2 G units", head + bytes({0x7F, 0xFF, 0xFF, 0xFF}), true},
      {"byte string announcing 4 GiB", bytes({0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}), false},
      {"timing list announcing 4 G entries", bytes({0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0}), false},
      {"one timing announced, half of it sent", bytes({0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}), false},
  };
  for (const Case& c : cases) {
    // Made per case, after the payloads were built, so only this read and the checks' own small
    // strings are counted.
    AllocationCount counted;
    try {
      if (c.isRequest) {
        RPCSpeakRequest r;
        deserializeRecord(c.payload, r);
      } else {
        RPCSpeakResponse r;
        deserializeRecord(c.payload, r);
      }
      // Reached only if the reader threw nothing.
      ADD_FAILURE() << c.label << ": accepted";
    } catch (const std::runtime_error& e) {
      // This handler must come before the one for std::exception. std::bad_alloc and
      // std::length_error are no runtime errors, so a reader that tried the announced size lands
      // in the second handler and fails.
      EXPECT_STREQ(e.what(), "malformed data") << c.label;
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.label << ": " << e.what();
    }
    // Every payload here is a few bytes long; a reader that trusted the
    // announced length would ask for gigabytes.
    EXPECT_LT(counted.bytes(), 64u * 1024u) << c.label;
  }
}

TEST(Archive, FreshRecordsHoldTheirDefaults) {
  RPCSpeakRequest r;
  EXPECT_TRUE(r.voiceId.empty() && r.text.empty() && r.detectedLang.empty());
  EXPECT_EQ(r.reservedFloat1, 1.0f);
  EXPECT_EQ(r.reservedFloat2, 1.0f);
  EXPECT_EQ(r.speed, 1.0f);
  EXPECT_EQ(r.volume, 1.0f);
  TTSSynthOptions options;
  // The default must be callable with its null context, so options can be used without setting a
  // callback first.
  EXPECT_FALSE(options.isStopRequested(options.context));
  EXPECT_EQ(options.context, nullptr);
  // Pins the size: a change to the struct that alters it fails here.
  EXPECT_EQ(sizeof(RPCSpeakRequestShm), 100u);
}

}  // namespace
