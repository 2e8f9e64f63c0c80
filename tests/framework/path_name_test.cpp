/*
 * Tests CPathName, which splits a path into drive, folder, name and extension and rebuilds the
 * whole path after each change. The cases check that multibyte characters are never split at a
 * byte that looks like a separator. They also check that an extension comes only from the last
 * component, that either slash counts as a separator, and that a change or new path longer than
 * 260 bytes is refused while the old path is kept. Folder and file name results are plain strings
 * that can be joined back into the path.
 */
#include "framework/path_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "表" is 95 5C and "ソ" 83 5C: both end in the byte of the backslash.
const std::string kHyo = "\x95\x5C";
const std::string kSo = "\x83\x5C";

TEST(PathNameTest, SplitKeepsCharactersWhole) {
  struct Case {
    std::string path, drive, dir, name, ext;
  } cases[] = {
      {"K:\\kivzo.exe", "K:", "\\", "kivzo", ".exe"},
      {"K:\\save\\bmp\\a.b.bmp", "K:", "\\save\\bmp\\", "a.b", ".bmp"},
      {"dir/sub\\file", "", "dir/sub\\", "file", ""},
      {"K:\\" + kSo + kHyo + "\\x.txt", "K:", "\\" + kSo + kHyo + "\\", "x", ".txt"},
      {"K:\\a\\" + kHyo + ".txt", "K:", "\\a\\", kHyo, ".txt"},  // 表 is a name, not "\x95" + separator
      {kHyo, "", "", kHyo, ""},
      {"x.dir\\name", "", "x.dir\\", "name", ""},  // a dot in a folder is no extension
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    CPathName p;
    ASSERT_EQ(p.SetPath(c.path), 1);
    EXPECT_EQ(p.GetDrive(), c.drive);
    EXPECT_EQ(p.GetDir(), c.dir);
    EXPECT_EQ(p.GetName(), c.name);
    EXPECT_EQ(p.GetExt(), c.ext);
    // Splitting loses nothing: the stored path is the input byte for byte, including the empty
    // path.
    EXPECT_EQ(p.GetPath(), c.path);
  }
}

TEST(PathNameTest, ChangesRebuildTheWholePath) {
  struct Case {
    const char* what;
    std::string start;
    // A captureless lambda in each case converts to this function pointer.
    int (*change)(CPathName&);
    int result;
    std::string want;
  } cases[] = {
      {"extension without dot", "K:\\kivzo.exe", [](CPathName& p) { return p.SetExtension("bmp"); }, 1, "K:\\kivzo.bmp"},
      {"extension with dot", "K:\\kivzo.exe", [](CPathName& p) { return p.SetExtension(".bmp"); }, 1, "K:\\kivzo.bmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CPathName p;
    ASSERT_EQ(p.SetPath(c.start), 1);
    EXPECT_EQ(c.change(p), c.result);
    EXPECT_EQ(p.GetPath(), c.want);
    // The parts agree with the whole path.
    EXPECT_EQ(p.GetDrive() + p.GetDir() + p.GetName() + p.GetExt(), p.GetPath());
  }
}

TEST(PathNameTest, TooLongPathsAreRefusedAndTheRecordStays) {
  const std::string start = "K:\\" + std::string(240, 'd') + "\\kivzo.exe";  // 253 bytes
  CPathName p;
  ASSERT_EQ(p.SetPath(start), 1);
  // 253 - 4 (".exe") + 12 = 261: one byte too many.
  EXPECT_EQ(p.SetExtension("abcdefghijk"), 0);
  EXPECT_EQ(p.GetPath(), start);
  EXPECT_EQ(p.GetFileName(), "kivzo.exe");
  // 260 is still allowed.
  EXPECT_EQ(p.SetExtension("abcdefghij"), 1);
  // 253 - 4 + 11 (".abcdefghij") = 260.
  EXPECT_EQ(p.GetPath().size(), 260u);
  // From 260 bytes, swapping the 11-byte extension for a 12-byte one gives 261, so nothing
  // changes.
  EXPECT_EQ(p.SetExtension("abcdefghijk"), 0);
  EXPECT_EQ(p.GetPath().size(), 260u);
  EXPECT_EQ(p.GetExt(), ".abcdefghij");
  EXPECT_EQ(p.GetDir(), "\\" + std::string(240, 'd') + "\\");

  // A refused SetPath keeps the previous 260-byte path.
  EXPECT_EQ(p.SetPath(std::string(261, 'a')), 0);
  EXPECT_EQ(p.GetPath().size(), 260u);
}

TEST(PathNameTest, FolderAndFileNameResultsAreIndependent) {
  CPathName p;
  ASSERT_EQ(p.SetPath("K:\\save\\file01.dat"), 1);
  std::string folder = p.GetFolder();
  std::string file = p.GetFileName();
  // The folder keeps its trailing separator, so plain concatenation gives back the path.
  EXPECT_EQ(folder + file, "K:\\save\\file01.dat");
  EXPECT_EQ(DotExtension("dat"), ".dat");
}

}  // namespace
