// Opening a library on first use: the functions come from the library found,
// a missing library or function is a lasting failure with its reason, and
// threads racing to the first use all see the one outcome.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "LazyLibrary.h"

namespace {

TEST(LazyLibrary, ResolvesEachFunctionOfTheList) {
  talvex::LazyLibrary library("libm.so.6", {"cos", "sqrt"});
  EXPECT_FALSE(library.loaded());  // nothing happens before the first use
  ASSERT_TRUE(library.load()) << library.error();
  EXPECT_TRUE(library.loaded());
  EXPECT_EQ(library.error(), "");
  EXPECT_DOUBLE_EQ(library.function<double (*)(double)>(0)(0.0), 1.0);
  EXPECT_DOUBLE_EQ(library.function<double (*)(double)>(1)(16.0), 4.0);
}

TEST(LazyLibrary, AMissingLibraryOrFunctionIsALastingFailure) {
  struct Case {
    const char* soname;
    const char* symbol;
    const char* reason;  // part of error()
  };
  const Case cases[] = {
      {"libtalvex-no-such-library.so", "f", "libtalvex-no-such-library.so"},
      {"libm.so.6", "talvex_no_such_function", "libm.so.6 lacks talvex_no_such_function"},
  };
  for (const Case& c : cases) {
    talvex::LazyLibrary library(c.soname, {"cos", c.symbol});
    EXPECT_FALSE(library.load()) << c.soname;
    EXPECT_FALSE(library.load()) << c.soname;  // tried once, stays failed
    EXPECT_FALSE(library.loaded());
    EXPECT_NE(library.error().find(c.reason), std::string::npos) << library.error();
  }
}

TEST(LazyLibrary, ThreadsRacingToTheFirstUseShareOneLoad) {
  talvex::LazyLibrary library("libm.so.6", {"cos"});
  std::vector<std::thread> threads;
  std::vector<int> answers(8, -1);
  for (size_t i = 0; i < answers.size(); ++i)
    threads.emplace_back([&, i] { answers[i] = library.load() && library.function<double (*)(double)>(0)(0.0) == 1.0; });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(answers, std::vector<int>(answers.size(), 1));
}

// Where the loading module lies: the program for code linked into it, the
// shared library's own folder for code inside one.
TEST(LazyLibrary, ModuleFolderIsTheFolderOfTheModuleHoldingTheAddress) {
  const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
  EXPECT_EQ(talvex::moduleFolder(reinterpret_cast<const void*>(&talvex::moduleFolder)),
            program.parent_path().string());

  void* libm = dlopen("libm.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!libm) libm = dlopen("libm.so.6", RTLD_NOW);
  ASSERT_NE(libm, nullptr);
  Dl_info info{};
  ASSERT_NE(dladdr(dlsym(libm, "cos"), &info), 0);
  const std::filesystem::path libmPath(info.dli_fname);
  EXPECT_EQ(talvex::moduleFolder(dlsym(libm, "cos")), libmPath.parent_path().string());
  EXPECT_EQ(talvex::moduleFolder(nullptr), "");
  dlclose(libm);
}

}  // namespace
