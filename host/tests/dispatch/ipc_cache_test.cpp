// The IPC audio cache: file format, ageing, size cap, temporaries, errors.
#include "../../src/IpcCache.h"
#include "StderrCapture.h"

#include "StringUtils.h"
#include "utils.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Each test runs on a fresh temporary folder. The cache's settings belong to cache_manager, not to
// the fixture, and outlive a test, so SetUp puts folder, age limit and size cap back to known
// values. The cipher key is not among them: a test that depends on it sets it itself.
class IpcCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/talvex-ipccache-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        cache_manager::setCacheDir(StringUtils::stringUTF8_to_wstring(dir_));
        cache_manager::setExpirationTime(7);
        // A cap of 0 means no cap, not room for nothing: tests that store entries under it expect
        // them back.
        cache_manager::setMaxSize(0);
    }
    void TearDown() override
    {
        // SizeCapKeepsNewestThatFit ends with a cap of 39 bytes still set.
        cache_manager::setMaxSize(0);
        fs::remove_all(dir_);
    }

    std::string pathOf(const std::string& key)
    {
        return StringUtils::wstring_to_stringUTF8(cache_manager::getCachePathForKey(key));
    }
    // Sets access and modification time that many seconds into the past. A failed assertion leaves
    // only this helper; the calling test is marked failed but runs on.
    static void setAge(const std::string& path, int64_t ageSeconds)
    {
        // Whole seconds with zero nanoseconds, so an age of 604800 is exact as long as time()
        // still gives the same second.
        const timespec t{static_cast<time_t>(std::time(nullptr) - ageSeconds), 0};
        const timespec times[2] = {t, t};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }
    // Returns just after time() has moved on to the next second.
    static void waitForNextSecond()
    {
        const time_t start = std::time(nullptr);
        for (int polls = 0; polls < 2000 && std::time(nullptr) == start; ++polls)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    static void writeFile(const std::string& path, size_t bytes)
    {
        // The temporary stream is closed at the end of this statement, so a setAge that follows is
        // not undone by a late write.
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    }

    std::string dir_;
};

}  // namespace

TEST_F(IpcCacheTest, StoredEntryReadsBackEnciphered)
{
    std::string audio;
    for (int i = 0; i < 1000; ++i)
        audio += static_cast<char>(i * 7);
    // The miss has to leave audio as it is: these 1000 bytes are stored next, and if emptied they
    // would equal their own empty file below.
    EXPECT_FALSE(cache_manager::getFromCache("voice@abc", audio));

    cache_manager::saveToCache("voice@abc", audio);
    const std::string path = pathOf("voice@abc");
    EXPECT_EQ(fs::path(path).filename().string(), "synth_" + utils::hashDataToMD5Hex("voice@abc") + ".dat");
    EXPECT_EQ(fs::path(path).filename().string().size(), 42u);
    std::ifstream in(path, std::ios::binary);
    const std::string onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk.size(), audio.size());
    EXPECT_NE(onDisk, audio) << "stored in the clear";

    std::string back;
    EXPECT_TRUE(cache_manager::getFromCache("voice@abc", back));
    EXPECT_EQ(back, audio);

    // Storing again replaces under the same name; no temporary is left behind.
    cache_manager::saveToCache("voice@abc", "new");
    EXPECT_TRUE(cache_manager::getFromCache("voice@abc", back));
    EXPECT_EQ(back, "new");
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir_)) {
        ++files;
        EXPECT_EQ(e.path().extension(), ".dat") << e.path();
    }
    EXPECT_EQ(files, 1u);
}

TEST_F(IpcCacheTest, FileIsTheAudioXoredWithTheKeySetting)
{
    // 32 letters and digits. The bad keys below are empty, too short, 32 long with a '!', and 33
    // long; a refused one must leave this key in force, as the byte check further down uses it.
    const std::string key = "T3stKeyT3stKeyT3stKeyT3stKeyAbCd";
    ASSERT_TRUE(cache_manager::setCacheEncKey(key));
    for (const char* bad : {"", "short", "T3stKeyT3stKeyT3stKeyT3stKeyAbC!", "T3stKeyT3stKeyT3stKeyT3stKeyAbCdE"})
        EXPECT_FALSE(cache_manager::setCacheEncKey(bad)) << bad;

    std::string audio;
    for (int i = 0; i < 100; ++i)
        audio += static_cast<char>(i);
    cache_manager::saveToCache("voice@key", audio);
    std::ifstream in(pathOf("voice@key"), std::ios::binary);
    const std::string onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(onDisk.size(), audio.size());
    // The key repeats every 32 bytes: byte 33 is 0x21 ^ key[1], '3' (0x33), so 0x12 on disk.
    for (size_t i = 0; i < audio.size(); ++i)
        ASSERT_EQ(onDisk[i], static_cast<char>(audio[i] ^ key[i % 32])) << "byte " << i;

    // Read back under another key, the entry is noise, not the audio.
    ASSERT_TRUE(cache_manager::setCacheEncKey("0therKey0therKey0therKey0therKey"));
    std::string back;
    // Still a hit: nothing in the entry tells which key wrote it, so changing the key turns old
    // entries into noise instead of misses.
    ASSERT_TRUE(cache_manager::getFromCache("voice@key", back));
    EXPECT_NE(back, audio);
    ASSERT_TRUE(cache_manager::setCacheEncKey(key));
    ASSERT_TRUE(cache_manager::getFromCache("voice@key", back));
    EXPECT_EQ(back, audio);
}

TEST_F(IpcCacheTest, KeyNamesTheSpeakingVoiceAndTheUtf16Text)
{
    // The text is hashed as UTF-16 little-endian without a terminator: 'A' is the bytes 41 00. The
    // explicit length 2 keeps the zero byte in the string.
    EXPECT_EQ(cache_manager::makeKey("ExternalSAPI@Voice", u"A"),
              "ExternalSAPI@Voice@" + utils::hashDataToMD5Hex(std::string("A\0", 2)));
    EXPECT_NE(cache_manager::makeKey("Acapela@Veska2", u"Shalom"), cache_manager::makeKey("InternalHTS@Marel", u"Shalom"));
    cache_manager::saveToCache(cache_manager::makeKey("Acapela@Veska2", u"Shalom"), "aa");
    std::string audio;
    EXPECT_FALSE(cache_manager::getFromCache(cache_manager::makeKey("InternalHTS@Marel", u"Shalom"), audio));
}

TEST_F(IpcCacheTest, AgePruningKeepsEntriesUpToTheLimit)
{
    struct Case { int days; int64_t ageSeconds; bool kept; bool logsPruning; };
    // An entry goes only when older than the limit: at 7 days, 604800 seconds stays and 604801
    // goes. Zero or negative days switch ageing off, so even 400 days stays and no pruning is
    // logged.
    const Case cases[] = {
        {7, 7 * 86400, true, true},
        {7, 7 * 86400 + 1, false, true},
        {1, 3600, true, true},
        {0, 400 * 86400, true, false},
        {-3, 400 * 86400, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.days << " days, age " << c.ageSeconds);
        cache_manager::setExpirationTime(c.days);
        // The boundary case needs the clock to stay in one second from
        // setting the file's time to the lookup; try again when it moved on,
        // just after the second changes, so that a retry has all of a second.
        constexpr int kAttempts = 5;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            if (attempt > 0)
                waitForNextSecond();
            cache_manager::saveToCache("old", "audio");
            const time_t before = std::time(nullptr);
            setAge(pathOf("old"), c.ageSeconds);
            StderrCapture log;
            std::string audio;
            // The lookup itself prunes first; an entry past its age is removed before it could be
            // a hit.
            const bool hit = cache_manager::getFromCache("old", audio);
            const std::string text = log.text();
            fs::remove(pathOf("old"));
            // The last attempt is judged even if the second changed, so the loop cannot end
            // without reaching the checks.
            if (std::time(nullptr) != before && attempt < kAttempts - 1)
                continue;
            EXPECT_EQ(hit, c.kept);
            EXPECT_EQ(text.find("[voxhost/cache] Pruning cache entries older than " + std::to_string(c.days * 86400) +
                                " seconds") != std::string::npos,
                      c.logsPruning)
                << text;
            EXPECT_EQ(text.find("[voxhost/cache] Removing cache entry: ") != std::string::npos, !c.kept) << text;
            break;
        }
    }
}

TEST_F(IpcCacheTest, HitMakesEntryYoungAgain)
{
    cache_manager::setExpirationTime(1);
    cache_manager::saveToCache("k", "audio");
    // 400 seconds short of the one-day limit, so the entry is still a hit; the hit must then move
    // its modification time to now.
    setAge(pathOf("k"), 86000);
    std::string audio;
    const time_t beforeHit = std::time(nullptr);
    ASSERT_TRUE(cache_manager::getFromCache("k", audio));
    struct stat st {};
    ASSERT_EQ(stat(pathOf("k").c_str(), &st), 0);
    EXPECT_GE(st.st_mtime, beforeHit);
}

TEST_F(IpcCacheTest, PruningLeavesOtherFilesAloneAndRemovesStaleTemporaries)
{
    cache_manager::setExpirationTime(1);
    struct Case { std::string name; int64_t ageSeconds; bool kept; };
    // Entries are matched by exact case, prefix synth_ and ending .dat. Temporaries carry two
    // numbers before .tmp and have a shorter limit of their own: 3600 seconds is too old although
    // entries may live a day here.
    const Case cases[] = {
        {"synth_x.DAT", 90 * 86400, true},
        {"other.dat", 90 * 86400, true},
        {"synth_x.dat.bak", 90 * 86400, true},
        {"synth_y.dat", 90 * 86400, false},
        {"synth_x.dat.4242.0.tmp", 60, true},        // a store in progress
        {"synth_x.dat.4242.1.tmp", 3600, false},     // a crashed store
        {"synth_x.dat.tmp", 90 * 86400, true},         // not one of our temporaries
        {"synth_x.dat.42.tmp", 90 * 86400, true},
        {"synth_x.DAT.4242.2.tmp", 90 * 86400, true},
    };
    for (const Case& c : cases) {
        writeFile(dir_ + "/" + c.name, 10);
        setAge(dir_ + "/" + c.name, c.ageSeconds);
    }
    fs::create_directory(dir_ + "/synth_dir.dat");
    cache_manager::pruneCache();
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(dir_ + "/" + c.name), c.kept) << c.name;
    EXPECT_TRUE(fs::exists(dir_ + "/synth_dir.dat"));
}

TEST_F(IpcCacheTest, SizeCapKeepsNewestThatFit)
{
    struct Case { uint64_t max; bool keepNewest; bool keepMiddle; bool keepOldest; };
    // Sizes from newest to oldest are 40, 30 and 50, added up in that order. A cap of 70 holds the
    // first two; 69 holds only the 40. At 39 the newest is already over, and the 30 behind it goes
    // too although it would fit alone.
    const Case cases[] = {
        {70, true, true, false},
        {69, true, false, false},
        {120, true, true, true},
        {39, false, false, false},
    };
    cache_manager::setExpirationTime(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        const std::string newest = dir_ + "/synth_a.dat", middle = dir_ + "/synth_b.dat", oldest = dir_ + "/synth_c.dat";
        writeFile(newest, 40);
        writeFile(middle, 30);
        writeFile(oldest, 50);
        setAge(newest, 10);
        setAge(middle, 20);
        setAge(oldest, 30);
        cache_manager::setMaxSize(c.max);
        cache_manager::pruneCache();
        EXPECT_EQ(fs::exists(newest), c.keepNewest);
        EXPECT_EQ(fs::exists(middle), c.keepMiddle);
        EXPECT_EQ(fs::exists(oldest), c.keepOldest);
        fs::remove(newest);
        fs::remove(middle);
        fs::remove(oldest);
    }
}

TEST_F(IpcCacheTest, FileSystemErrorsAreLoggedNeverRaised)
{
    struct Case { const char* what; std::string folder; };
    const Case cases[] = {
        {"folder is a file", dir_ + "/plain-file"},
        {"folder missing", dir_ + "/missing/deeper"},
        {"no folder set", ""},
    };
    writeFile(dir_ + "/plain-file", 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cache_manager::setCacheDir(StringUtils::stringUTF8_to_wstring(c.folder));
        StderrCapture log;
        std::string audio = "before";
        EXPECT_NO_THROW(EXPECT_FALSE(cache_manager::getFromCache("k", audio)));
        EXPECT_NO_THROW(cache_manager::saveToCache("k", "audio"));
        const std::string text = log.text();
        // One log holds both calls, so the failed lookup and the failed store must each leave
        // their own line.
        EXPECT_NE(text.find("[voxhost/cache] Unable to read cache file: "), std::string::npos) << text;
        EXPECT_NE(text.find("[voxhost/cache] Unable to save cache file: "), std::string::npos) << text;
    }
}

TEST_F(IpcCacheTest, PlantedEntriesAreMissesNeverWaitedOnOrFollowed)
{
    // A FIFO would block the worker in open() for ever, /dev/zero would be
    // read until memory runs out, a link would touch and read its target.
    const std::string victim = dir_ + "/victim";
    writeFile(victim, 4);
    setAge(victim, 7200);
    struct stat planted {};
    ASSERT_EQ(stat(victim.c_str(), &planted), 0);
    struct Case {
        const char* key;
        std::function<int(const std::string&)> plant;
    };
    const Case cases[] = {
        {"fifo", [](const std::string& p) { return mkfifo(p.c_str(), 0600); }},
        {"zero", [](const std::string& p) { return symlink("/dev/zero", p.c_str()); }},
        {"link", [&](const std::string& p) { return symlink(victim.c_str(), p.c_str()); }},
    };
    for (const Case& c : cases) {
        // Planted at the very path the lookup will open. A plant that failed would leave an
        // ordinary miss, and the test would prove nothing.
        ASSERT_EQ(c.plant(pathOf(c.key)), 0) << c.key;
        std::string audio;
        EXPECT_FALSE(cache_manager::getFromCache(c.key, audio)) << c.key;
        EXPECT_TRUE(audio.empty()) << c.key;
    }
    struct stat st {};
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    // A hit renews an entry's time, so following the link would move the victim's time from two
    // hours ago to now.
    EXPECT_EQ(st.st_mtime, planted.st_mtime) << "the link's target was touched";
}
