#include "common/file_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "test_support.h"

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif
// The folders of the test's temporary folder ignore letter case on Windows
// alone.
constexpr bool kIgnoresCase = kWindows;

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

// A folder d with files r.dat and other.dat, a hard link h.dat to r.dat and
// a folder sub; where the system lets them be made, links L to d, M to
// d/sub and link.dat to r.dat. The working folder is the temporary folder
// for the test's span, so that paths may be relative to it.
class FileIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const fs::path root = temp_.Path();
    fs::create_directories(root / "d" / "sub");
    WriteBytes(Utf8(root / "d" / "r.dat"), Hex("B1 B1"));
    WriteBytes(Utf8(root / "d" / "other.dat"), Hex("B1 B1"));
    fs::create_hard_link(root / "d" / "r.dat", root / "d" / "h.dat");
    std::error_code error;
    fs::create_directory_symlink(root / "d", root / "L", error);
    if (!error) fs::create_directory_symlink(root / "d" / "sub", root / "M", error);
    if (!error) fs::create_symlink(root / "d" / "r.dat", root / "d" / "link.dat", error);
    links_ = !error;
    working_folder_ = fs::current_path();
    fs::current_path(root);
  }
  void TearDown() override { std::filesystem::current_path(working_folder_); }

  // The identity of `path`, which "@/" begins where it is to be absolute.
  FileIdentity Of(const std::string& path) const {
    return FileIdentity::Of(path.starts_with("@/") ? Utf8(temp_.Path() / path.substr(2)) : path);
  }

  TempDir temp_;
  bool links_ = false;

 private:
  std::filesystem::path working_folder_;
};

TEST_F(FileIdentityTest, TwoPathsAreOneFileWhateverLiesBetween) {
  struct {
    const char* what;
    std::string a;
    std::string b;
    bool same;
    bool through_links;
  } cases[] = {
      {"the same file, relative and absolute", "d/r.dat", "@/d/r.dat", true, false},
      {"the same file through ..", "d/r.dat", "d/sub/../r.dat", true, false},
      {"the same file through a hard link", "d/r.dat", "d/h.dat", true, false},
      {"two files", "d/r.dat", "d/other.dat", false, false},
      {"a file and the name in another folder", "d/r.dat", "d/sub/r.dat", false, false},
      {"names differing in case", "d/r.dat", "d/R.DAT", kIgnoresCase, false},
      {"the same file through a linked folder", "d/r.dat", "L/r.dat", true, true},
      {"the same file through a link to it", "d/r.dat", "d/link.dat", true, true},
      // Windows takes ".." off the path before it follows links.
      {"the same file through .. after a linked folder", "d/r.dat", "M/../r.dat", !kWindows, true},
      {"a file to be made, relative and absolute", "new.log", "@/new.log", true, false},
      {"a file to be made through ..", "d/new.log", "d/sub/../new.log", true, false},
      {"two files to be made", "d/new.log", "d/new.csv", false, false},
      {"files to be made in two folders", "d/new.log", "d/sub/new.log", false, false},
      {"files to be made, names differing in case", "d/new.log", "d/NEW.LOG", kIgnoresCase, false},
      {"a file to be made and one that is", "d/new.log", "d/r.dat", false, false},
      {"a file to be made, a dot after its name", "d/new.log", "d/new.log.", kWindows, false},
      {"a file to be made through a linked folder", "d/new.log", "L/new.log", true, true},
      {"a file to be made through .. after a linked folder", "d/new.log", "M/../new.log", !kWindows,
       true},
      {"a file to be made in a missing folder", "d/gone/new.log", "d/sub/../gone/new.log", true,
       false},
      {"files to be made in two missing folders", "d/gone/new.log", "d/lost/new.log", false, false},
  };
  int skipped = 0;
  for (const auto& c : cases) {
    if (c.through_links && !links_) {
      ++skipped;
      continue;
    }
    EXPECT_EQ(Of(c.a) == Of(c.b), c.same) << c.what << ": " << c.a << ", " << c.b;
    EXPECT_EQ(Of(c.a) < Of(c.b) || Of(c.b) < Of(c.a), !c.same) << c.what;
  }
  if (skipped > 0) GTEST_SKIP() << skipped << " cases need symbolic links, which cannot be made";
}

TEST_F(FileIdentityTest, KeysASetByFile) {
  std::set<FileIdentity> files;
  for (const char* path : {"d/r.dat", "@/d/r.dat", "d/sub/../r.dat", "d/h.dat", "d/other.dat",
                           "d/new.log", "@/d/new.log", "d/sub/../new.log"})
    files.insert(Of(path));
  EXPECT_EQ(files.size(), 3u);
}

TEST_F(FileIdentityTest, NamesToBeMadeMeetInOneCaseWhereTheFolderIgnoresIt) {
  const FileIdentity d = Of("d");
  const FileIdentity sub = Of("d/sub");
  struct {
    std::string a;
    std::string b;
    bool ignores_case;
    bool same;
  } cases[] = {
      {"run1.log", "run1.log", false, true},
      {"run1.log", "RUN1.LOG", false, false},
      {"run1.log", "RUN1.LOG", true, true},
      {"Run1.Log", "rUN1.lOG", true, true},
      {"run1.log", "run2.log", true, false},
      // The characters next to the letters are no letters.
      {"@[`{.log", "`{@[.log", true, false},
      // Only ASCII letters are taken in one case; others stay as they are.
      {"\xC3\x98rsted.log", "\xC3\x98RSTED.LOG", true, true},
      {"\xC3\xB8rsted.log", "\xC3\x98rsted.log", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileIdentity::InFolder(d, c.a, c.ignores_case) ==
                  FileIdentity::InFolder(d, c.b, c.ignores_case),
              c.same)
        << c.a << ", " << c.b << (c.ignores_case ? " ignoring case" : "");
    EXPECT_NE(FileIdentity::InFolder(d, c.a, c.ignores_case),
              FileIdentity::InFolder(sub, c.b, c.ignores_case))
        << c.a << " in two folders";
  }
}

// The files that a name folded, normalised or shortened may name once made,
// in one folder, which the identities before cannot tell.
TEST_F(FileIdentityTest, NamesInOneFolderMayBecomeOneFile) {
  struct {
    std::string a;
    std::string b;
    bool may;
    bool through_links;
  } cases[] = {
      {"d/new.log", "d/new.log", true, false},
      {"d/new.log", "@/d/sub/../new.log", true, false},
      {"d/new.log", "d/NEW.LOG", true, false},
      {"d/new.log", "d/new.csv", false, false},
      {"d/new.log", "d/sub/new.log", false, false},
      {"d/new.log", "L/new.log", true, true},
      // Another case of a letter beyond ASCII, or a precomposed letter
      // against one and its accent.
      {"d/\xC3\xB8rsted.log", "d/\xC3\x98rsted.log", true, false},
      {"d/\xC3\xA9t\xC3\xA9.log", "d/e\xCC\x81te\xCC\x81.log", true, false},
      {"d/\xC3\xB8rsted.log", "d/sub/\xC3\xB8rsted.log", false, false},
      // The Kelvin sign against the letter k.
      {"d/\xE2\x84\xAA.log", "d/k.log", true, false},
      // Folding changes no digit: numbered names stay apart.
      {"d/m\xC3\xBCnster-1.log", "d/m\xC3\xBCnster-2.log", false, false},
      {"d/m\xC3\xBCnster-1.log", "d/M\xC3\x9CNSTER-1.log", true, false},
      // A short name that Windows may give the other file.
      {"d/LONGNA~1.LOG", "d/longname.log", true, false},
      {"d/LONGNA~1.LOG", "d/other-7.csv", true, false},
      {"d/new.log", "new.log", false, false},
  };
  int skipped = 0;
  for (const auto& c : cases) {
    if (c.through_links && !links_) {
      ++skipped;
      continue;
    }
    const std::string a = c.a.starts_with("@/") ? Utf8(temp_.Path() / c.a.substr(2)) : c.a;
    const std::string b = c.b.starts_with("@/") ? Utf8(temp_.Path() / c.b.substr(2)) : c.b;
    EXPECT_EQ(MayBecomeOneFile(a, b), c.may) << c.a << ", " << c.b;
    EXPECT_EQ(MayBecomeOneFile(b, a), c.may) << c.b << ", " << c.a;
  }
  if (skipped > 0) GTEST_SKIP() << skipped << " cases need symbolic links, which cannot be made";
}

}  // namespace
