// The check of a zip archive held in a file (a TorchScript module) before
// another reader inflates its entries: every entry of its central directory,
// in the classic and in the zip64 form, against the file's size and the
// inflate limits, without inflating anything.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "talvex_vfs_loader.h"
#include "vfs_test_util.h"

namespace ldr = talvex_vfs_loader;
using vfstest::ZipEntry;

namespace {

uint64_t le(const std::string& s, size_t at, size_t bytes) {
    uint64_t v = 0;
    for (size_t i = bytes; i-- > 0;)
        v = (v << 8) | (unsigned char)s[at + i];
    return v;
}

void append(std::string& s, uint64_t v, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i)
        s.push_back((char)((v >> (8 * i)) & 0xff));
}

size_t endRecordOf(const std::string& zip) {
    const size_t at = zip.rfind(std::string("PK\x05\x06", 4));
    if (at == std::string::npos)
        throw std::runtime_error("no end record");
    return at;
}

// The archive rewritten in the zip64 form: every central record's sizes in
// a zip64 extra field, a zip64 end record and its locator, and a classic end
// record whose fields all stand for the zip64 ones.
std::string toZip64(const std::string& zip) {
    const size_t end = endRecordOf(zip);
    const uint64_t entries = le(zip, end + 10, 2), dirBytes = le(zip, end + 12, 4), dirOffset = le(zip, end + 16, 4);
    std::string out = zip.substr(0, dirOffset);
    for (size_t at = dirOffset; at < dirOffset + dirBytes;) {
        const size_t name = le(zip, at + 28, 2), extra = le(zip, at + 30, 2), comment = le(zip, at + 32, 2);
        std::string record = zip.substr(at, 46);
        vfstest::put32(record, 20, 0xFFFFFFFFu);
        vfstest::put32(record, 24, 0xFFFFFFFFu);
        vfstest::put16(record, 30, (uint16_t)(extra + 20));
        record += zip.substr(at + 46, name + extra);
        append(record, 0x0001, 2);
        append(record, 16, 2);
        append(record, le(zip, at + 24, 4), 8);
        append(record, le(zip, at + 20, 4), 8);
        record += zip.substr(at + 46 + name + extra, comment);
        out += record;
        at += 46 + name + extra + comment;
    }
    const uint64_t newDirBytes = out.size() - dirOffset, end64 = out.size();
    append(out, 0x06064b50, 4);
    append(out, 44, 8);
    append(out, 45, 2);
    append(out, 45, 2);
    append(out, 0, 4);
    append(out, 0, 4);
    append(out, entries, 8);
    append(out, entries, 8);
    append(out, newDirBytes, 8);
    append(out, dirOffset, 8);
    append(out, 0x07064b50, 4);
    append(out, 0, 4);
    append(out, end64, 8);
    append(out, 1, 4);
    std::string classic = zip.substr(end, 22);
    vfstest::put16(classic, 8, 0xFFFF);
    vfstest::put16(classic, 10, 0xFFFF);
    vfstest::put32(classic, 12, 0xFFFFFFFFu);
    vfstest::put32(classic, 16, 0xFFFFFFFFu);
    vfstest::put16(classic, 20, 0);
    return out + classic;
}

// The check's outcome over the bytes, and its log.
struct Outcome {
    std::string message;
    std::string log;
};

Outcome check(std::string bytes) {
    vfs::CountedPtr<vfs::File> file(new vfs::MemFile("module.pt", bytes.data(), bytes.size()));
    Outcome out{"<no exception>", ""};
    testing::internal::CaptureStderr();
    try {
        if (!file->open("rb"))
            throw std::runtime_error("<not opened>");
        ldr::vfsCheckNestedZip(file);
    } catch (const std::exception& e) {
        out.message = e.what();
    }
    out.log = testing::internal::GetCapturedStderr();
    return out;
}

// A module-like archive: stored records, a deflated source, and `extra`.
std::string moduleWith(const std::vector<ZipEntry>& extra) {
    std::vector<ZipEntry> entries = {
        {"archive/data.pkl", std::string(236, 'p'), false},
        {"archive/code/__torch__.py", "def forward(self, x):\n    return x\n", true},
        {"archive/data/0", std::string(512, '\x3f'), false},
        {"archive/version", "3\n", false},
    };
    entries.insert(entries.end(), extra.begin(), extra.end());
    return vfstest::makeZip(entries);
}

class NestedZip : public ::testing::Test {
protected:
    void TearDown() override {
        ldr::setReadLimits(ldr::ReadLimits());
        ldr::setInflateLimits(ldr::InflateLimits());
    }
};

const char kRefused[] = "file inflates beyond the allowed ratio (vfs)";
const char kDamaged[] = "damaged zip archive (vfs)";

TEST_F(NestedZip, EntriesPastTheInflateRatioAreRefusedInBothForms) {
    const ldr::InflateLimits defaults;
    const std::string bomb = moduleWith({{"archive/data/1", std::string(6u << 20, '\0'), true}});
    const std::string graced = moduleWith({{"archive/data/1", std::string(defaults.graceBytes, '\0'), true}});
    ASSERT_LT(bomb.size(), 64u << 10);
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"module", moduleWith({}), "<no exception>"},
        {"zip64 module", toZip64(moduleWith({})), "<no exception>"},
        {"zeros within the grace size", graced, "<no exception>"},
        {"zeros past the ratio", bomb, kRefused},
        {"zip64 zeros past the ratio", toZip64(bomb), kRefused},
    };
    for (const Case& c : cases) {
        const Outcome out = check(c.bytes);
        EXPECT_EQ(out.message, c.message) << c.what;
        if (c.message == kRefused) {
            EXPECT_NE(out.log.find("\"archive/data/1\" declares 6291456 bytes from "), std::string::npos) << out.log;
        }
    }
    // The limits are the archive reader's settings.
    ldr::InflateLimits wide;
    wide.maxRatio = 2000;
    ldr::setInflateLimits(wide);
    EXPECT_EQ(check(bomb).message, "<no exception>");
}

TEST_F(NestedZip, DirectoriesThatCannotBeTrustedAreRefused) {
    const std::string good = moduleWith({});
    const size_t end = endRecordOf(good);
    std::string outside = good;
    vfstest::put32(outside, end + 16, (uint32_t)good.size());
    std::string overlong = good;
    vfstest::put32(overlong, end + 12, (uint32_t)good.size());
    // A record claiming more compressed bytes than the file holds would buy
    // itself a larger allowance.
    std::string claim = good;
    const size_t record = vfstest::centralRecordOf(claim, "archive/data.pkl");
    vfstest::put32(claim, record + 20, 0x40000000u);
    vfstest::put32(claim, record + 24, 0x40000000u);
    std::string lostZip64 = toZip64(good);
    const size_t locator = endRecordOf(lostZip64) - 20;
    lostZip64[locator + 8] = (char)0xff; // the zip64 end record's offset, past the file
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    const Case cases[] = {
        {"not a zip", "no zip here, only text that runs on for a while", kDamaged},
        {"empty", "", kDamaged},
        {"directory outside the file", outside, kDamaged},
        {"directory longer than the file", overlong, kDamaged},
        {"zip64 end record outside the file", lostZip64, kDamaged},
        {"compressed size beyond the file", claim, kDamaged},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check(c.bytes).message, c.message) << c.what;

    // The central directory is read whole, within a bound: one declaring
    // more (here over a file large enough to hold it) is refused unread.
    std::string wide = good + std::string(17u << 20, '\0');
    const size_t wideEnd = endRecordOf(good);
    wide += good.substr(wideEnd, 22);
    vfstest::put32(wide, good.size() + (17u << 20) + 12, 17u << 20);
    vfstest::put32(wide, good.size() + (17u << 20) + 16, (uint32_t)good.size());
    EXPECT_EQ(check(wide).message, "file too large (vfs)");
    try {
        ldr::vfsCheckNestedZip(nullptr);
        ADD_FAILURE() << "a null file passed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "file is empty (vfs)");
    }
}

} // namespace
