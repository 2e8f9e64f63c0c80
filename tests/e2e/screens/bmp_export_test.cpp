// The script's `bmp` export into "save\bmp": a Japanese name keeps every
// character (the trail byte 5C of "表" is no folder separator), the export
// of a ".abm" picture is a BMP named ".bmp" that a picture viewer opens, an
// export that cannot be written leaves no file behind to be kept by the
// next one, and the messages that name a folder or file name the real one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <string>

#include "platform/text.h"
#include "tests/e2e/process_fixture.h"

namespace {

using kvtest::Texts;
using kvtest::Utf8;

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

struct BmpExport : kvtest::Process {
  // A script that waits a moment, exports the picture and idles.
  void ExportScript(const std::string& nameUtf8) {
    startScript = pl::Utf8ToCp932("::START\r\n\r\nwait(300)\r\nbmp(\"" + nameUtf8 +
                                  "\")\r\nvar(%i)\r\n^wh(%i==0)\r\nwait(1000)\r\n^endw\r\n::END\r\n");
  }
  // A 24-bit picture of 64 x 64 under grp.
  void Picture(const std::string& fileUtf8) {
    const std::string out = folder / ("grp/" + fileUtf8);
    ASSERT_TRUE(kvtest::WriteFile(folder / "pic.recipe", "variant 24\nsize 64 64\nfill 4096 FF336699\n"));
    ASSERT_TRUE(kvtest::WriteFile(out, ""));
    ASSERT_EQ(kvtest::RunCommand(kvtest::ToolPath("abmpack") + " '" + out + "' '" + folder / "pic.recipe" + "'"), 0);
  }
  void CloseAfter(int pumps) {
    onPump = [this, pumps](int count) {
      if (count == pumps) QuitYes();
    };
  }
};

TEST_F(BmpExport, AJapaneseNameIsKeptWhole) {
  Picture("表紙.bmp");
  ExportScript("表紙");
  CloseAfter(800);
  Run();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(Texts(OtherBoxes()), "");
  const std::string exported = folder / "save/bmp/表紙.bmp";
  ASSERT_TRUE(Exists(exported)) << "the export keeps its name";
  EXPECT_TRUE(kvtest::ReadFile(exported) == kvtest::ReadFile(folder / "grp/表紙.bmp")) << "the bytes of the picture";
  EXPECT_FALSE(Exists(folder / "save/bmp/紙.bmp"));
}

// A 24-bit BMP as a picture viewer reads it: the headers, then rows
// bottom-up padded to 4 bytes.
struct ViewerBmp {
  bool ok = false;
  int width = 0, height = 0;
  std::string bytes;
  static std::uint32_t Le(const std::string& b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
  }
  explicit ViewerBmp(std::string file) : bytes(std::move(file)) {
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return;
    if (Le(bytes, 14, 4) != 40 || Le(bytes, 28, 2) != 24 || Le(bytes, 30, 4) != 0) return;
    width = static_cast<int>(Le(bytes, 18, 4));
    height = static_cast<int>(Le(bytes, 22, 4));
    const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    ok = width > 0 && height > 0 && Le(bytes, 10, 4) + row * height <= bytes.size();
  }
  // 0xRRGGBB at (x, y) from the top.
  std::uint32_t At(int x, int y) const {
    const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    const std::size_t at = Le(bytes, 10, 4) + row * static_cast<std::size_t>(height - 1 - y) + 3u * x;
    return Le(bytes, at, 3);
  }
};

TEST_F(BmpExport, AnAbmPictureIsExportedAsABmpNamedBmp) {
  struct Case {
    const char* what;
    const char* recipe;
    bool sameBytes;  // a plain BMP already: copied as it is
    int width, height;
    std::uint32_t top, bottom;  // colours at (2, 1) and (2, height - 2)
  };
  const Case cases[] = {
      {"a plain 24-bit picture", "variant 24\nsize 64 64\nfill 4096 FF336699\n", true, 64, 64, 0x336699, 0x336699},
      {"a coded picture with alpha", "variant 32\nsize 30 20\nfill 300 FFFF0000\nfill 300 800000FF\n", false, 30, 20,
       0xFF0000, 0x0000FF},
      {"the first frame of a stacked picture",
       "variant 3\nsize 30 20\nframe\nfill 300 FF00FF00\nfill 300 FFFFFF00\nframe\nfill 600 FFFF0000\n", false, 30,
       20, 0x00FF00, 0xFFFF00},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "ev0" + std::to_string(++n);
    ASSERT_TRUE(kvtest::WriteFile(folder / "pic.recipe", c.recipe));
    const std::string source = folder / ("grp/" + name + ".abm");
    ASSERT_TRUE(kvtest::WriteFile(source, ""));
    ASSERT_EQ(kvtest::RunCommand(kvtest::ToolPath("abmpack") + " '" + source + "' '" + folder / "pic.recipe" + "'"), 0);
    ExportScript(name);
    fake.boxes.clear();
    CloseAfter(fake.pumps + 800);
    Run();
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(Texts(OtherBoxes()), "");
    EXPECT_FALSE(Exists(folder / ("save/bmp/" + name + ".abm"))) << "no picture under the archive's name";
    const std::string exported = folder / ("save/bmp/" + name + ".bmp");
    ASSERT_TRUE(Exists(exported));
    const std::string bytes = kvtest::ReadFile(exported);
    if (c.sameBytes) {
      EXPECT_TRUE(bytes == kvtest::ReadFile(source)) << "the picture's own bytes";
    }
    const ViewerBmp bmp(bytes);
    ASSERT_TRUE(bmp.ok) << "a 24-bit BMP a viewer reads";
    EXPECT_EQ(bmp.width, c.width);
    EXPECT_EQ(bmp.height, c.height);
    EXPECT_EQ(bmp.At(2, 1), c.top);
    EXPECT_EQ(bmp.At(2, c.height - 2), c.bottom);
  }
}

TEST_F(BmpExport, AnExportThatCannotBeWrittenLeavesNoFile) {
  Picture("cover.bmp");
  ExportScript("cover");
  // While the export runs the process may write no more than 100 bytes to
  // a file (as on a full disk); the limit goes once the failure is shown.
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  bool limited = false;
  auto unlimit = [&] {
    if (!limited) return;
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, SIG_DFL);
    limited = false;
  };
  onPump = [&](int count) {
    if (count == 2) {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit small = before;
      small.rlim_cur = 100;
      limited = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    if (limited && !OtherBoxes().empty()) unlimit();
    if (count == 700) unlimit();
    if (count == 800) QuitYes();
  };
  Run();
  unlimit();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(Texts(OtherBoxes()), "[KIV] 「 " + folder / "save/bmp/cover.bmp" + " 」出力ＢＭＰファイルの書き込みに失敗しました。\n");
  EXPECT_FALSE(Exists(folder / "save/bmp/cover.bmp")) << "a cut-off export was left behind";

  // Written whole the next time.
  fake.boxes.clear();
  CloseAfter(fake.pumps + 800);
  exitCode = RunMain();
  EXPECT_EQ(Texts(OtherBoxes()), "");
  EXPECT_TRUE(kvtest::ReadFile(folder / "save/bmp/cover.bmp") == kvtest::ReadFile(folder / "grp/cover.bmp"));
}

TEST_F(BmpExport, TheMessagesNameTheRealFolderAndFile) {
  struct Case {
    const char* what;
    const char* picture;  // under grp; empty: a file of 0 bytes named "empty.abm"
    const char* name;     // for the script
    bool bmpIsAFile;
    std::string box;      // "[caption] text" with {} for the game folder
  };
  const Case cases[] = {
      {"the export folder cannot be made", "cover.bmp", "cover", true,
       "指定のフォルダ {}/save/bmp が作成できません。"},
      {"a loose picture that reads nothing", "", "empty", false,
       "[ファイルリードエラー] 不正なグラフィック指定：{}/grp/empty.abm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(kvtest::RunCommand("rm -rf '" + folder / "save" + "'"), 0);
    if (*c.picture) {
      Picture(c.picture);
    } else {
      ASSERT_TRUE(kvtest::WriteFile(folder / "grp/empty.abm", ""));
    }
    if (c.bmpIsAFile) {
      ASSERT_TRUE(kvtest::WriteFile(folder / "save/bmp", "x"));
    }
    ExportScript(c.name);
    fake.boxes.clear();
    CloseAfter(fake.pumps + 800);
    Run();
    std::string want = c.box;
    want.replace(want.find("{}"), 2, folder.path());
    const std::string got = Texts(OtherBoxes());
    EXPECT_NE(got.find(want), std::string::npos) << got;
    EXPECT_EQ(got.find("K:"), std::string::npos) << got;
  }
}

}  // namespace
