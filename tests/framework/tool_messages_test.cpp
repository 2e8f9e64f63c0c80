// The packing tools, run from the command line as a game's build runs them,
// refuse a bad input with a message that says where the problem is: the
// file, and for a script the line, the column and the character.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// A 24-bit BMP of w x h pixels, all grey.
std::string Bmp24(int w, int h) {
  const int stride = (w * 3 + 3) & ~3;
  std::string f(54 + static_cast<std::size_t>(stride) * h, '\x80');
  auto put = [&f](std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  };
  for (std::size_t i = 0; i < 54; ++i) f[i] = 0;
  f[0] = 'B';
  f[1] = 'M';
  put(2, static_cast<std::uint32_t>(f.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(w), 4);
  put(22, static_cast<std::uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  return f;
}

TEST(ToolMessages, EachRefusalNamesTheFileAndWhereInIt) {
  kvtest::TempDir dir;
  // The inputs: a script whose third line holds a heart CP932 has no code
  // for (its fourth character), a script with a byte
  // that is no UTF-8 at the start of its second line, a file, a folder, a
  // recipe with a command it does not know on line 3, a text that is no
  // picture and a picture of 5 rows cut into 2 frames.
  ASSERT_TRUE(kvtest::WriteFile(dir / "heart.txt", "::START\n[ミナ]\n「好き♥だよ」と言った\n::END\n"));
  ASSERT_TRUE(kvtest::WriteFile(dir / "latin1.txt", "::START\r\n\xE9t\xE9\r\n"));
  ASSERT_TRUE(kvtest::WriteFile(dir / "data.bin", "12345"));
  ASSERT_TRUE(kvtest::WriteFile(dir / "folder/inside.bin", "x"));
  ASSERT_TRUE(kvtest::WriteFile(dir / "pic.recipe", "variant 32\nsize 2 2\nfil 4 FF000000\n"));
  ASSERT_TRUE(kvtest::WriteFile(dir / "notes.txt", "not a picture"));
  ASSERT_TRUE(kvtest::WriteFile(dir / "five.bmp", Bmp24(4, 5)));

  const std::string hufpack = kvtest::ToolPath("hufpack"), aospack = kvtest::ToolPath("aospack"),
                    abmpack = kvtest::ToolPath("abmpack");
  struct Case {
    std::string what;
    std::string command;
    std::vector<std::string> says;  // each must be in the message
  };
  const std::vector<Case> cases = {
      {"a character CP932 cannot hold", hufpack + " encode " + dir / "heart.txt" + " " + dir / "o.scr --text",
       {dir / "heart.txt" + ":3:4:", "\"♥\"", "U+2665"}},
      {"bytes that are no UTF-8", hufpack + " encode " + dir / "latin1.txt" + " " + dir / "o.scr --text",
       {dir / "latin1.txt" + ":2:1:", "0xE9", "not UTF-8"}},
      {"a member name too long", aospack + " " + dir / "o.aos " + "ひだまりの約束と雨上がりの帰り道.scr=" + dir / "data.bin",
       {dir / "data.bin" + ":", "ひだまりの約束と雨上がりの帰り道.scr", "36 bytes"}},
      {"a member name CP932 cannot hold", aospack + " " + dir / "o.aos " + "☃.scr=" + dir / "data.bin",
       {dir / "data.bin" + ":", "☃.scr", "CP932"}},
      {"a folder as a member", aospack + " " + dir / "o.aos " + dir / "data.bin " + dir / "folder",
       {dir / "folder", "folder, not a file"}},
      {"a recipe's unknown command", abmpack + " " + dir / "o.abm " + dir / "pic.recipe",
       {dir / "pic.recipe" + ": line 3", "fil"}},
      {"a file that is no picture", abmpack + " " + dir / "o.abm --from " + dir / "notes.txt",
       {dir / "notes.txt" + ":", "BMP"}},
      {"frames that do not divide the picture", abmpack + " " + dir / "o.abm --from " + dir / "five.bmp --variant 3 --frames 2",
       {dir / "five.bmp" + ":", "5 pixels", "2 frames"}},
  };
  for (const Case& c : cases) {
    const std::string err = dir / "err.txt";
    EXPECT_NE(kvtest::RunCommand(c.command + " 2>'" + err + "'"), 0) << c.what << ": accepted";
    const std::string message = kvtest::ReadFile(err);
    for (const std::string& part : c.says)
      EXPECT_NE(message.find(part), std::string::npos) << c.what << ": \"" << part << "\" is not in: " << message;
  }
}

}  // namespace
