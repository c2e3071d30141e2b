// The root, the disk loader and the path tools.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "vfs/vfs.h"
#include "vfs_test_util.h"

using namespace vfs;

namespace {

// Checks the path helpers, name lookup through a Root, and a disk loader confined to one folder.
// The helpers run over tables of inputs and expected results. The Root tests build temporary
// folders or zip archives held in strings, attach them, and compare what a name resolves to before
// and after something is mounted or removed. Tests that rely on the current directory switch it
// with a scoped object, since it belongs to the whole process. Enumerated files are recorded by
// base name.
void collectNames(File* f, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(f->name());
}

// Runs the test body in another current directory and comes back.
class CurrentDir {
public:
    explicit CurrentDir(const std::string& dir) {
        char buf[4096];
        // If the old directory cannot be read, "/" is kept so that the destructor still has
        // somewhere to go.
        _old = ::getcwd(buf, sizeof buf) ? buf : "/";
        // A fatal ASSERT cannot be used in a constructor because it expands to a return with a
        // value, so a failed change is recorded and the test goes on.
        EXPECT_EQ(::chdir(dir.c_str()), 0);
    }
    ~CurrentDir() { (void)::chdir(_old.c_str()); }

private:
    std::string _old;
};

// Accepts null, so a failed lookup shows up as a text mismatch instead of a crash. The caller's
// pointer is only borrowed: the file is closed, not released.
std::string readAll(File* f) {
    std::string out;
    if (!f || !f->open("rb"))
        return "<unopened>";
    char buf[256];
    uint64_t k;
    // A read of 0 bytes ends the loop; a short read is appended by its real length.
    while ((k = f->read(buf, sizeof buf)) > 0)
        out.append(buf, (size_t)k);
    f->close();
    return out;
}

} // namespace

TEST(PathTools, FixPathNormalises) {
    // In the last case the backslashes turn into slashes first, giving "././x", and then both
    // leading "./" go. A "./" inside a path stays, as in "a/./b", and so does a lone ".", although
    // "././" becomes empty.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"./a\\b//c/", "a/b/c"}, {"././", ""},      {"/", "/"},         {"\\\\", "/"},
        {"../x", "../x"},        {".", "."},        {"..", ".."},       {"C:\\Voices\\", "C:/Voices"},
        {"", ""},                {".hidden", ".hidden"}, {"a/./b", "a/./b"}, {".\\.\\x", "x"},
    };
    for (const Case& c : cases) {
        std::string p = c.in;
        FixPath(p);
        EXPECT_EQ(p, c.out) << c.in;
    }
}

TEST(PathTools, StripAndBaseNameTools) {
    // Stripping the extension keeps the dot and ignores dots in folder names, so "dir.old/file" is
    // unchanged. Stripping the last part treats "c/" as one part: "a/b/c/" becomes "a/b/", while
    // its base name is empty.
    struct Case {
        const char* in;
        const char* noExt;
        const char* noLast;
        const char* base;
    } cases[] = {
        {"a/b.txt", "a/b.", "a/", "b.txt"},
        {"dir.old/file", "dir.old/file", "dir.old/", "file"},
        {"file.tar.gz", "file.tar.", "", "file.tar.gz"},
        {"a/b/c/", "a/b/c/", "a/b/", ""},
        {"abc", "abc", "", "abc"},
        {"/", "/", "", "/"},
    };
    for (const Case& c : cases) {
        // Both tools edit their argument in place, so each one gets its own copy.
        std::string e = c.in, l = c.in;
        StripFileExtension(e);
        StripLastPath(l);
        EXPECT_EQ(e, c.noExt) << c.in;
        EXPECT_EQ(l, c.noLast) << c.in;
        EXPECT_STREQ(GetBaseNameFromPath(c.in), c.base) << c.in;
    }
    std::string s = "a";
    MakeSlashTerminated(s);
    EXPECT_EQ(s, "a/");
    MakeSlashTerminated(s);
    EXPECT_EQ(s, "a/");
    std::string empty;
    // An empty path stays empty; a slash added here would turn it into "/", a different path.
    MakeSlashTerminated(empty);
    EXPECT_EQ(empty, "");
}

TEST(PathTools, WildcardMatch) {
    // For "abcbd" and "a*bd" the first b after a is followed by c, so the star has to give up that
    // match and take "bc" before "bd" fits. Letter case counts here, unlike in directory lookups.
    struct Case {
        const char* str;
        const char* pattern;
        bool match;
    } cases[] = {
        {"voice.dat", "*.dat", true},  {"voice.DAT", "*.dat", false}, {"abc", "a?c", true},
        {"ac", "a?c", false},          {"", "*", true},               {"", "?", false},
        {"aXbXc", "a*b*c", true},      {"abcbd", "a*bd", true},       {"abc", "abc*", true},
        {"abc", "ab", false},          {"mississippi", "m*iss*ppi", true}, {"x", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.str, c.pattern), c.match) << c.str << " ~ " << c.pattern;
}

TEST(PathTools, StrnNLcpyTurnsLineEndsIntoLineFeeds) {
    // The limit n includes the terminating zero, so 4 leaves room for "abc" and 1 for nothing. A
    // CR and LF in either order make one line end: "\n\r\n" is a pair and then a single LF, giving
    // two.
    struct Case {
        std::string in;
        unsigned int n;
        std::string out;
    } cases[] = {
        {"a\r\nb", 100, "a\nb"},   {"a\n\rb", 100, "a\nb"},  {"a\rb", 100, "a\nb"},
        {"\r\n\r\n", 100, "\n\n"}, {"\n\r\n", 100, "\n\n"},  {"abcdef", 4, "abc"},
        {"abc", 1, ""},            {"", 100, ""},
    };
    for (const Case& c : cases) {
        std::vector<char> buf(c.in.begin(), c.in.end());
        // A vector filled from the string's range has no terminating zero of its own.
        buf.push_back(0);
        size_t written = strnNLcpy(buf.data(), buf.data(), c.n); // in place
        EXPECT_EQ(std::string(buf.data()), c.out) << c.in;
        // The returned count includes the terminator: "a\r\nb" becomes three characters and gives
        // 4.
        EXPECT_EQ(written, c.out.size() + 1) << c.in;
    }
}

TEST(PathTools, DiskTools) {
    vfstest::TempDir tmp;
    std::string deep = tmp / "x/y/z";
    EXPECT_TRUE(CreateDirRec(deep.c_str()));
    EXPECT_TRUE(IsDirectory(deep.c_str()));
    // Creating a path that already exists must count as success, for the recursive call and for
    // the single-level one below.
    EXPECT_TRUE(CreateDirRec(deep.c_str()));
    EXPECT_TRUE(CreateDir((tmp / "x").c_str()));
    vfstest::writeFile(tmp / "f.bin", "12345");
    int64_t size = 0;
    EXPECT_TRUE(GetFileSize((tmp / "f.bin").c_str(), size));
    EXPECT_EQ(size, 5);
    EXPECT_FALSE(GetFileSize((tmp / "none").c_str(), size));
    EXPECT_TRUE(FileExists((tmp / "f.bin").c_str()));
    EXPECT_FALSE(IsDirectory((tmp / "f.bin").c_str()));
    EXPECT_FALSE(FileExists((tmp / "none").c_str()));

    {
        // The two records differ only in their second value, 8 against 4, and that alone must
        // cause the refusal.
        _AbiCheck good{16, 8, 1, 1}, bad{16, 4, 1, 1};
        EXPECT_TRUE(_checkCompatInternal(&good));
        EXPECT_FALSE(_checkCompatInternal(&bad));
    }
}

TEST(PathTools, GetDirListPutsEachParentBeforeItsChildren) {
    vfstest::TempDir tmp;
    vfstest::fs::create_directories(tmp / "a/b/deeper");
    vfstest::fs::create_directories(tmp / "c");
    vfstest::writeFile(tmp / "file.txt", "x");
    std::deque<std::string> dirs;
    // A depth of 1 lists a, a/b and c but leaves out a/b/deeper; -1 below sets no limit and gives
    // 4. The plain file is not counted in either list.
    ASSERT_TRUE(GetDirList(tmp.path().c_str(), dirs, 1));
    std::vector<std::string> got(dirs.begin(), dirs.end());
    ASSERT_EQ(got.size(), 3u);
    // The order of a and c depends on the file system, so the test finds a first and then requires
    // its child right behind it. The end check comes before the entry is read.
    auto a = std::find(got.begin(), got.end(), "a");
    ASSERT_NE(a, got.end());
    ASSERT_NE(a + 1, got.end());
    EXPECT_EQ(*(a + 1), "a/b");
    EXPECT_NE(std::find(got.begin(), got.end(), "c"), got.end());

    std::deque<std::string> all;
    ASSERT_TRUE(GetDirList(tmp.path().c_str(), all, -1));
    EXPECT_EQ(all.size(), 4u);
    std::deque<std::string> files;
    ASSERT_TRUE(GetFileList(tmp.path().c_str(), files));
    EXPECT_EQ(std::vector<std::string>(files.begin(), files.end()), std::vector<std::string>{"file.txt"});
    EXPECT_FALSE(GetFileList((tmp / "none").c_str(), files));
}

TEST(Root, MountedFolderFirstThenTheCurrentDirectory) {
    vfstest::TempDir tmp;
    vfstest::writeFile(tmp / "folder/x.txt", "from folder");
    vfstest::writeFile(tmp / "folder/Sub/inner.txt", "inner");
    vfstest::writeFile(tmp / "cwd/x.txt", "from cwd");
    vfstest::writeFile(tmp / "cwd/only_cwd.txt", "cwd only");
    // Declared after tmp, so it is destroyed first and the process leaves the folder before tmp
    // goes away.
    CurrentDir here(tmp / "cwd");

    Root root;
    // Names that no mount holds go to this loader, which looks below the current directory; that
    // is how only_cwd.txt is found.
    root.AddLoader(new DiskLoader(), nullptr);
    ASSERT_TRUE(root.Mount((tmp / "folder").c_str(), ""));
    EXPECT_EQ(readAll(root.GetFile("x.txt")), "from folder");
    EXPECT_EQ(readAll(root.GetFile("X.TXT")), "from folder");
    EXPECT_EQ(readAll(root.GetFile("sub/inner.txt")), "inner");
    EXPECT_EQ(readAll(root.GetFile("only_cwd.txt")), "cwd only");
    EXPECT_EQ(root.GetFile("nowhere.txt"), nullptr);

    // A folder found through the loader is a DiskFile that does not open.
    File* folderAsFile = root.GetFile("Sub");
    ASSERT_NE(folderAsFile, nullptr);
    EXPECT_STREQ(folderAsFile->getType(), "DiskFile");
    EXPECT_FALSE(folderAsFile->open("rb"));

    // Takes the same pair of paths as Mount. With the folder gone, x.txt is no longer hidden and
    // comes from the current directory.
    EXPECT_TRUE(root.Unmount((tmp / "folder").c_str(), ""));
    EXPECT_EQ(readAll(root.GetFile("x.txt")), "from cwd");
}

TEST(Root, GetDirOfEmptyPathIsTheRootNodeAndCreateMakesNodes) {
    Root root;
    EXPECT_EQ(root.GetDir("", false), root.GetDirRoot());
    EXPECT_EQ(root.GetDir("missing", false), nullptr);
    DirBase* made = root.GetDir("missing", true);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getType(), "InternalDir");
    // The other spelling must lead to the node just made, and with create set to false no second
    // node can be the answer.
    EXPECT_EQ(root.GetDir("Missing", false), made);
}

TEST(Root, TwoArchivesAtTheTopTheSecondWinsAndForEachReportsOnce) {
    // The memory files read straight from these strings, so both are declared before root and
    // outlive it.
    std::string one = vfstest::makeZip({{"shared.txt", "first"}, {"one.txt", "1"}});
    std::string two = vfstest::makeZip({{"Shared.txt", "second"}, {"two.txt", "2"}});
    Root root;
    root.AddArchiveLoader(new VFSZipArchiveLoader());
    ASSERT_NE(root.AddArchive(new MemFile("one.zip", one.data(), one.size()), ""), nullptr);
    ASSERT_NE(root.AddArchive(new MemFile("two.zip", two.data(), two.size()), ""), nullptr);
    EXPECT_EQ(readAll(root.GetFile("SHARED.TXT")), "second");
    std::vector<std::string> names;
    EXPECT_TRUE(root.ForEach("", collectNames, nullptr, &names));
    // The shared name appears once, in the spelling of the archive that won. The order ignores
    // case; by plain byte values "Shared.txt" would come first.
    EXPECT_EQ(names, (std::vector<std::string>{"one.txt", "Shared.txt", "two.txt"}));
    EXPECT_FALSE(root.ForEach("no/such/dir", collectNames, nullptr, &names));
}

TEST(Root, ArchiveMountedOnItsOwnNameWhenNoSubdirIsGiven) {
    std::string zip = vfstest::makeZip({{"docs/en/x.txt", "x"}});
    Root root;
    root.AddArchiveLoader(new VFSZipArchiveLoader());
    // A null subdirectory mounts the archive under its own file name, while the empty string in
    // the test above puts its contents at the top.
    DirBase* d = root.AddArchive(new MemFile("v/voice.zip", zip.data(), zip.size()), nullptr);
    ASSERT_NE(d, nullptr);
    File* f = root.GetFile("v/voice.zip/docs/en/x.txt");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->fullname(), "v/voice.zip/docs/en/x.txt");
    EXPECT_STREQ(f->name(), "x.txt");
    EXPECT_EQ(root.GetFile("docs/en/x.txt"), nullptr);
    // Null again stands for the directory's own name, so the removal matches how it was mounted.
    EXPECT_TRUE(root.RemoveVFSDir(d, nullptr));
    EXPECT_EQ(root.GetFile("v/voice.zip/docs/en/x.txt"), nullptr);
}

TEST(Root, LoadersAreRemovedWithTheirMounts) {
    vfstest::TempDir tmp;
    vfstest::writeFile(tmp / "x.txt", "x");
    CurrentDir here(tmp.path());
    Root root;
    // The returned index is what RemoveLoader needs later to pick this loader.
    int idx = root.AddLoader(new DiskLoader(), nullptr);
    EXPECT_NE(root.GetFile("x.txt"), nullptr);
    root.RemoveLoader(idx, nullptr);
    EXPECT_EQ(root.GetFile("x.txt"), nullptr);
    // The lookup through the loader may have left mounts on the root node; removing the loader has
    // to take them away too.
    EXPECT_TRUE(root.GetDirRoot()->mounts().empty());
    root.AddArchiveLoader(new VFSZipArchiveLoader());
    root.RemoveArchiveLoader(0);
    root.Clear();
    // Clear leaves a usable root node behind, not a null one.
    EXPECT_EQ(root.GetDir("", false), root.GetDirRoot());
}

TEST(DiskLoader, ConfinedLoaderRefusesNamesThatClimbOut) {
    vfstest::TempDir tmp;
    vfstest::writeFile(tmp / "box/in.txt", "in");
    vfstest::writeFile(tmp / "box/sub/deep.txt", "deep");
    vfstest::writeFile(tmp / "outside.txt", "secret");
    CountedPtr<DiskLoader> loader(new DiskLoader());
    loader->confineTo(tmp / "box");
    // Two of the refused paths begin with the text of the box folder and leave it through "..", so
    // comparing prefixes alone would let them pass. As outside.txt really exists in tmp, a null
    // result for its full path means a refusal, not a missing file.
    struct Case {
        std::string path;
        bool found;
    } cases[] = {
        {tmp / "box/in.txt", true},
        {tmp / "box/sub/deep.txt", true},
        {tmp / "box/../outside.txt", false},
        {tmp / "box/sub/../../outside.txt", false},
        {tmp / "outside.txt", false},
        {"../outside.txt", false},
        {"/etc/hostname", false},
    };
    for (const Case& c : cases) {
        // The CountedPtr takes the returned file, or null, and drops it at the end of each round.
        CountedPtr<File> f(loader->Load(c.path.c_str(), c.path.c_str()));
        EXPECT_EQ(f.content() != nullptr, c.found) << c.path;
    }
    // Folders follow the same rule: "box/.." is tmp itself, which exists but lies above the box.
    EXPECT_EQ(loader->LoadDir((tmp / "box/..").c_str(), ""), nullptr);
    EXPECT_NE(loader->LoadDir((tmp / "box/sub").c_str(), ""), nullptr);
}
