// The message font is there and measured whenever a line is drawn: a
// script that names no font, one that names the words the engine starts
// with, and a second start that takes its size from the first start's
// settings file all show the characters of a line side by side, one cell
// each, as the font draws them.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/anti_font.h"
#include "platform/text.h"
#include "scene/pending.h"
#include "tests/e2e/scene_script_fixture.h"

namespace {

using kvtest::Picture;
using kvtest::Texts;

// Window 0 at (100, 400), 600 x 150; its text from (10, 8) with no gap
// between characters, so the pitch is the font's own cell.
constexpr int kWinX = 100, kWinY = 400, kWinW = 600, kWinH = 150, kHomeX = 10;
const char* const kWindow[] = {"wnd(1)", "wnd(0,2,100,400)", "wnd(0,1,600,150)", "wnd(0,4,10,8,4,0,3,20)"};
constexpr const char kLine[] = "あいうえお";
constexpr int kChars = 5;

bool Inked(std::uint32_t p) {
  return Picture::R(p) > 0x60 || Picture::G(p) > 0x60 || Picture::B(p) > 0x60;
}

// Ink in the columns [x0, x1) of the window's rows.
int InkIn(const std::vector<std::uint32_t>& px, int x0, int x1) {
  int n = 0;
  for (int y = kWinY; y < kWinY + kWinH; ++y)
    for (int x = x0; x < x1; ++x) n += Inked(px[static_cast<std::size_t>(y) * Picture::kW + x] & 0xFFFFFFu);
  return n;
}

struct Case {
  const char* what;
  const char* fnt;  // the script's font line, or none
  int size;         // the size the line is drawn at
  bool secondStart; // the line is looked at on a second start over the first one's folder
};
const Case kCases[] = {
    {"no font named on a first start", nullptr, 20, false},
    {"the start words named on a first start", "fnt(20,0xFFFFFF,0,0)", 20, false},
    {"size 24 on a first start", "fnt(24,0xFFFFFF,0,0)", 24, false},
    {"size 24 on a second start", "fnt(24,0xFFFFFF,0,0)", 24, true},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

struct MessageFont : kvtest::SceneScript, ::testing::WithParamInterface<Case> {
  // One run up to the line's click wait; the picture then presented.
  Picture RunToLine() {
    Picture shot;
    int waitedAt = -1;
    onPump = [&](int count) {
      if (!shot.Empty()) return;
      if (waitedAt < 0 && Scene().m_nPendingState == PND_PROMPT_PAGE) waitedAt = count;
      // A few pumps on, so that the line's last frame has been presented.
      if (waitedAt >= 0 && count >= waitedAt + 10) {
        shot = Presented();
        QuitYes();
      }
    };
    Run();
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(OtherBoxes().empty()) << Texts(fake.boxes);
    return shot;
  }
};

TEST_P(MessageFont, TheCharactersOfALineStandInTheirOwnCells) {
  const Case& c = GetParam();
  MakeBackground("bg.bmp", "FF000000");
  std::vector<std::string> lines = {"spr(1)", "bgon(\"bg\",0,0)", "ud(0)"};
  if (c.fnt) lines.push_back(c.fnt);
  lines.insert(lines.end(), std::begin(kWindow), std::end(kWindow));
  lines.push_back(kLine);
  startScript = pl::Utf8ToCp932(Script(lines));
  Picture shot = RunToLine();
  if (c.secondStart) {
    // A new process: nothing of the first run's scene state is left.
    kvtest::ResetProcessState(folder.path());
    presentsSeen = 0;
    shot = RunToLine();
  }
  ASSERT_FALSE(shot.Empty()) << "the line never came to its click wait";

  // The oracle: each character drawn alone by the font in the message face
  // at the line's size, in its own cell.
  CAntiFont font;
  LogFontA lf = MakeLogFont(pl::Utf8ToCp932("ＭＳ ゴシック").c_str(), c.size, 700);
  font.SetFont(lf);
  const int pitch = font.CellWidth();
  ASSERT_GT(pitch, 0);
  const std::string text = pl::Utf8ToCp932(kLine);
  const int x0 = kWinX + kHomeX;
  for (int k = 0; k < kChars; ++k) {
    std::vector<std::uint32_t> alone(static_cast<std::size_t>(Picture::kW) * Picture::kH, 0);
    font.DrawString(x0 + k * pitch, text.c_str() + 2 * k, reinterpret_cast<std::uint8_t*>(alone.data()), 0xFFFFFF,
                    kWinY + 20, 2);
    const int cellX = x0 + k * pitch;
    const int expected = InkIn(alone, cellX, cellX + pitch);
    const int seen = InkIn(shot.px, cellX, cellX + pitch);
    ASSERT_GT(expected, 20) << "the font draws character " << k;
    EXPECT_GE(seen, expected * 3 / 4) << "character " << k << " is missing from its cell";
    EXPECT_LE(seen, expected * 5 / 4) << "character " << k << "'s cell holds more than that character";
  }
  // Nothing of the line beyond its last cell.
  EXPECT_EQ(InkIn(shot.px, x0 + kChars * pitch, kWinX + kWinW), 0) << "ink past the line's last character";
}

INSTANTIATE_TEST_SUITE_P(Cases, MessageFont, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return kvtest::CaseName(i.param.what); });

}  // namespace
