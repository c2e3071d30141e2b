// Directories of the virtual file system: name maps, subtrees, mounts and views.
#include <gtest/gtest.h>

#include <clocale>
#include <set>
#include <string>
#include <vector>

#include "vfs/vfs.h"
#include "vfs_test_util.h"

using namespace vfs;

namespace {

// Exercises memory directories, mount nodes, merged views and disk directories through insertion,
// lookup and enumeration. Files are mostly one-byte memory files, because the checks compare
// addresses and names, not contents. Enumeration passes a vector through the callback's void*
// argument, so a test can see both the order of the results and any name reported twice.
char g_byte = 'x';

// The files share the static g_byte, which outlives them, so no delete function is passed.
File* memFile(const std::string& name) {
    return new MemFile(name.c_str(), &g_byte, 1);
}

// The cast is unchecked: user must point to a vector of std::string. Names are copied, so the list
// does not depend on the files staying alive.
void collectNames(File* f, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(f->fullname());
}
void collectDirNames(DirBase* d, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(d->fullname());
}

} // namespace

TEST(CiCompare, FoldsAsciiLettersOnlyWhateverTheLocale) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"Voice_Name", "voice_name", 0},
        {"VOICE_NAME", "voice_name", 0},
        {"abc", "abd", -1},
        {"_", "A", -1},          // 'A' folds to 'a' (0x61) before comparing with '_' (0x5f)
        {"Z", "[", 1},           // 'z' (0x7a) after '[' (0x5b)
        {"\xC9", "\xE9", -1},    // Latin-1 capital and small E acute stay different
        {"a", "\x80", -1},       // bytes compare unsigned
        {"ab", "a", 1},
        {"", "", 0},
    };
    // The empty name makes setlocale take the locale from the environment.
    const char* locales[] = {"C", "C.UTF-8", "en_US.ISO-8859-1", "de_DE.ISO-8859-1", ""};
    for (const char* loc : locales) {
        std::setlocale(LC_ALL, loc); // a missing locale leaves the current one: still tested
        for (const Case& c : cases) {
            int r = ci_compare(c.a, c.b);
            // Reduces the result to -1, 0 or 1, since only its sign is compared: a result of -7
            // gives 0 - 1 = -1.
            EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b << " in " << loc;
        }
    }
    // The locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    std::setlocale(LC_ALL, "C");
}

TEST(Dir, FindsNamesInAnyCaseAndAddSingleReplacesACaseTwin) {
    CountedPtr<MemDir> d(new MemDir(""));
    File* first = memFile("Voice_Name");
    EXPECT_TRUE(d->add(first));
    for (const char* n : {"voice_name", "VOICE_NAME", "Voice_Name"})
        EXPECT_EQ(d->getFile(n), first) << n;

    File* lower = memFile("a.txt");
    d->add(lower);
    File* upper = memFile("A.TXT");
    // Both spellings count as one name, so the new file takes the old one's place and the call
    // still reports true. The pointer lower is not used after this.
    EXPECT_TRUE(d->_addSingle(upper));
    EXPECT_EQ(d->getFile("a.txt"), upper);
    EXPECT_FALSE(d->_addSingle(upper)); // the very same file again
}

TEST(Dir, DotPathsAndTheSlashComponent) {
    CountedPtr<MemDir> d(new MemDir(""));
    File* x = memFile("x");
    d->add(x);
    EXPECT_EQ(d->getDirByName("", true, true), d.content());
    EXPECT_EQ(d->getDirByName(".", true, true), d.content());
    EXPECT_EQ(d->getFile("././x"), x);
    EXPECT_EQ(d->getFile("x"), x);
    EXPECT_EQ(d->getFile("/x"), nullptr); // looks in a subdirectory named "/"

    // Once a subdirectory named "/" exists, the lookup of "/x" that gave null above finds the file
    // placed in it.
    DirBase* slash = d->_createAndInsertSubtree("/");
    ASSERT_NE(slash, nullptr);
    File* inSlash = memFile("/x");
    static_cast<Dir*>(slash)->_addSingle(inSlash);
    EXPECT_EQ(d->getFile("/x"), inSlash);
}

TEST(Dir, CreateAndInsertSubtreeSkipsEmptyAndDotComponents) {
    CountedPtr<MemDir> d(new MemDir("start"));
    // Split at slashes the path gives a, empty, b, dot, c and empty; just a, b and c become
    // folders.
    DirBase* c = d->_createAndInsertSubtree("a//b/./c/");
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->fullname(), "start/a/b/c");
    std::vector<std::string> top;
    d->forEachDir(collectDirNames, &top);
    EXPECT_EQ(top, std::vector<std::string>{"start/a"});
    DirBase* a = d->getDir("a");
    ASSERT_NE(a, nullptr);
    std::vector<std::string> underA;
    a->forEachDir(collectDirNames, &underA);
    EXPECT_EQ(underA, std::vector<std::string>{"start/a/b"});
    EXPECT_EQ(d->getDir("a/b/c"), c);
    EXPECT_EQ(d->_createAndInsertSubtree("a/b/c"), c); // nothing made twice
}

TEST(Dir, AddRecursiveSkipPlacesTheFileBelowMadeFolders) {
    CountedPtr<MemDir> d(new MemDir("root"));
    File* f = memFile("root/sub/deeper/f.txt");
    // The skip is 5, the length of "root/", so "sub/deeper/f.txt" is placed below d. Without it a
    // second "root" folder would be expected inside the first.
    EXPECT_TRUE(d->_addRecursiveSkip(f, std::string("root/").size()));
    DirBase* deeper = d->getDir("sub/deeper");
    ASSERT_NE(deeper, nullptr);
    EXPECT_STREQ(deeper->fullname(), "root/sub/deeper");
    EXPECT_EQ(deeper->getFileByName("F.TXT", false), f);
    EXPECT_EQ(d->getFile("SUB/Deeper/f.txt"), f);
}

TEST(InternalDir, NewestMountWinsAndRemountingMakesANewerMount) {
    CountedPtr<InternalDir> node(new InternalDir(""));
    CountedPtr<MemDir> older(new MemDir("older")), newer(new MemDir("newer"));
    File* fo = memFile("older/f");
    File* fn = memFile("newer/f");
    older->_addSingle(fo);
    older->_addSingle(memFile("older/only_old"));
    newer->_addSingle(fn);
    // The order of these two calls decides the lookup below: newer is mounted last, so its f hides
    // the one in older.
    node->_addMountDir(older.content());
    node->_addMountDir(newer.content());
    EXPECT_EQ(node->getFileByName("f", true), fn);

    std::vector<std::string> names;
    node->forEachFile(collectNames, &names);
    // The hidden older/f is left out, while a name that exists only in the older mount still shows
    // through.
    EXPECT_EQ(names, (std::vector<std::string>{"newer/f", "older/only_old"}));

    // Mounting a directory again moves it to the newest place instead of adding an entry: the
    // count stays 2 and f now resolves to older.
    node->_addMountDir(older.content());
    EXPECT_EQ(node->mounts().size(), 2u);
    EXPECT_EQ(node->getFileByName("f", true), fo);

    node->_removeMountDir(older);
    EXPECT_EQ(node->getFileByName("f", true), fn);
    EXPECT_EQ(node->getFileByName("only_old", true), nullptr);
}

TEST(DirView, ViewsMergeMembersAndTheLastAddedWins) {
    CountedPtr<MemDir> a(new MemDir("a")), b(new MemDir("b"));
    File* fa = memFile("a/f");
    File* fb = memFile("b/f");
    a->_addSingle(fa);
    b->_addSingle(fb);
    DirView view;
    // The view lives on the stack, so the test takes a reference that it does not give back;
    // balanced use elsewhere then cannot bring the count to zero.
    view.incref();
    view.add(a);
    view.add(b);
    // Unlike a repeated mount on an InternalDir, a repeated add does not move the member to the
    // end, so b still wins the lookup of F.
    view.add(a); // no member twice
    EXPECT_EQ(view.members().size(), 2u);
    EXPECT_EQ(view.getFileByName("F", false), fb);
    std::vector<std::string> names;
    view.forEachFile(collectNames, &names);
    EXPECT_EQ(names, std::vector<std::string>{"b/f"});
    view.init("other");
    EXPECT_TRUE(view.members().empty());
    EXPECT_STREQ(view.fullname(), "other");
}

TEST(DiskDir, EveryEnumerationRescansTheFolder) {
    vfstest::TempDir tmp;
    vfstest::writeFile(tmp / "keep.txt", "k");
    vfstest::writeFile(tmp / "gone.txt", "g");
    vfstest::fs::create_directories(tmp / "sub");
    CountedPtr<DiskDir> d(new DiskDir(tmp.path().c_str(), nullptr));

    std::vector<std::string> first;
    d->forEachFile(collectNames, &first);
    // Compared as a set because the file system promises no order for folder entries.
    std::set<std::string> firstSet(first.begin(), first.end());
    EXPECT_EQ(firstSet, (std::set<std::string>{tmp / "gone.txt", tmp / "keep.txt"}));
    std::vector<std::string> dirs;
    d->forEachDir(collectDirNames, &dirs);
    EXPECT_EQ(dirs, std::vector<std::string>{tmp / "sub"});

    // The file is removed behind the back of the same DiskDir object, so a list kept from the
    // first enumeration would still report it.
    vfstest::fs::remove(tmp / "gone.txt");
    std::vector<std::string> second;
    d->forEachFile(collectNames, &second);
    EXPECT_EQ(second, std::vector<std::string>{tmp / "keep.txt"});
}
