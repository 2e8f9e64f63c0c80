// A fade to white or to black holds the screen in that colour: a text line
// that follows (at once, or after a wait) shows its window, its frame and
// its text over the white or the black, not over the scene the fade took
// away; a right click that hides the window leaves the colour too. A fade
// back in (`win`, `bin`) after the hold starts from the held colour.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/time.h"
#include "scene/pending.h"
#include "tests/e2e/scene_script_fixture.h"
#include "tests/e2e/sample_window.h"

namespace {

using kvtest::Picture;

constexpr std::uint32_t kScene = 0x2040A0;
constexpr std::uint32_t kFrame = 0x404040;  // the window's frame picture
constexpr int kWinX = kvtest::SampleWindow::kX, kWinY = kvtest::SampleWindow::kY, kWinW = kvtest::SampleWindow::kW,
              kWinH = kvtest::SampleWindow::kH;

// Pixels of the rectangle (every 3rd) away from the colour, and the first.
int Off(const Picture& pic, int x0, int y0, int x1, int y1, std::uint32_t colour, std::uint32_t* first) {
  int n = 0;
  for (int y = y0; y < y1; y += 3)
    for (int x = x0; x < x1; x += 3)
      if (!kvtest::NearColour(pic.Rgb(x, y), colour) && n++ == 0) *first = pic.Rgb(x, y);
  return n;
}

struct HoldCase {
  const char* what;
  std::vector<std::string> lines;  // from the fade to the text line
  std::uint32_t held;              // the colour above the window
  bool rightClick;                 // the window hidden by a right click
};
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.what; }

const HoldCase kCases[] = {
    {"white, the text at once", {"wout(1000)"}, 0xFFFFFF, false},
    {"white, the text after a wait", {"wout(1000)", "wait(1500)"}, 0xFFFFFF, false},
    {"black, the text at once", {"bout(1000)"}, 0x000000, false},
    {"black, the text after the next scene is set", {"bout(1000)", "wait(1500)", "bgon(\"bgb\",0,0)"}, 0x000000, false},
    {"white, the window hidden", {"wout(1000)"}, 0xFFFFFF, true},
};

struct FadeHold : kvtest::SceneScript, ::testing::WithParamInterface<HoldCase> {};
struct FadeHoldBack : kvtest::SceneScript {};

TEST_P(FadeHold, TheTextComesOverTheHeldColour) {
  const HoldCase& c = GetParam();
  CSettings settings = FactorySettings();
  settings.m_nWindowOpacity = 100;
  WriteSettings(settings);
  MakeBackground("bga.bmp", "FF2040A0");
  MakeBackground("bgb.bmp", "FF20A040");
  MakePicture("frame.abm", "variant 32\nsize 1000 170\nfill 170000 FF404040\n");
  std::vector<std::string> s = {"var(%page)", "spr(3)", "fnt(24,0xFFFFFF,0,0)", "wnd(1)"};
  for (const std::string& l : kvtest::SampleWindow::Lines("frame")) s.push_back(l);
  s.insert(s.end(), {"bgon(\"bga\",0,0)", "ud(0)", "wait(500)"});
  s.insert(s.end(), c.lines.begin(), c.lines.end());
  s.push_back("%page=1");
  s.push_back("あいうえお。");
  startScript = pl::Utf8ToCp932(Script(s));
  Picture pic;
  int since = -1;
  bool clicked = false;
  onPump = [&](int n) {
    if (!Engine() || !pic.Empty()) return;
    const std::uint32_t st = Scene().m_nPendingState;
    if (Var("page") != 1 || (st != PND_PROMPT_PAGE && st != PND_FPROMPT)) return;
    // A second into the click wait (after the right click, when asked).
    if (since < 0) since = n;
    if (c.rightClick && !clicked && n - since >= 20) {
      clicked = true;
      fake.InjectMouseButton(pl::MOUSE_RIGHT, true, {500, 100});
      later.push_back({n + 2, [this] { fake.InjectMouseButton(pl::MOUSE_RIGHT, false, {500, 100}); }});
    }
    if (n - since < 70) return;
    pic = Presented();
    QuitYes();
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(OtherBoxes().empty()) << kvtest::Texts(OtherBoxes());
  ASSERT_FALSE(pic.Empty()) << "the page's click wait was never reached";
  std::uint32_t first = 0;
  EXPECT_EQ(Off(pic, 0, 0, Picture::kW, kWinY - 60, c.held, &first), 0)
      << "above the window, away from the held colour, e.g. " << std::hex << first;
  if (c.rightClick) {
    EXPECT_EQ(Off(pic, 0, kWinY, Picture::kW, Picture::kH, c.held, &first), 0)
        << "where the hidden window was, e.g. " << std::hex << first;
  } else {
    EXPECT_EQ(Off(pic, kWinX, kWinY + 100, kWinX + kWinW, kWinY + kWinH, kFrame, &first), 0)
        << "the frame's lower part off its colour, e.g. " << std::hex << first;
  }
}

// Black held under a page, then, after the click, the fade back in: the
// picture above the window goes from black to the scene and never back,
// with no jump to black at the start of the fade in.
TEST_F(FadeHoldBack, TheFadeInStartsFromTheHeldBlack) {
  MakeBackground("bga.bmp", "FF2040A0");
  MakePicture("frame.abm", "variant 32\nsize 1000 170\nfill 170000 FF404040\n");
  std::vector<std::string> s = {"var(%page)", "var(%in)", "mode(1)", "spr(3)", "fnt(24,0xFFFFFF,0,0)", "wnd(1)"};
  for (const std::string& l : kvtest::SampleWindow::Lines("frame")) s.push_back(l);
  s.insert(s.end(), {"bgon(\"bga\",0,0)", "ud(0)", "wait(500)", "bout(1000)", "%page=1", "あいうえお。", "bin(1000)",
                     "%in=1", "wait(2000)"});
  startScript = pl::Utf8ToCp932(Script(s));
  std::vector<int> blue;  // the blue channel above the window, every 5th pump from the page on
  int since = -1, inAt = -1;
  onPump = [&](int n) {
    if (!Engine()) return;
    if (Var("page") != 1) return;
    const std::uint32_t st = Scene().m_nPendingState;
    if (since < 0 && (st == PND_PROMPT_PAGE || st == PND_FPROMPT)) since = n;
    if (since < 0) return;
    if (n % 5 == 0) {
      const Picture pic = Presented();
      if (!pic.Empty()) blue.push_back(Picture::B(pic.Rgb(500, 100)));
    }
    if (n == since + 40) {
      fake.InjectMouseButton(pl::MOUSE_LEFT, true, {300, 560});
      later.push_back({n + 2, [this] { fake.InjectMouseButton(pl::MOUSE_LEFT, false, {300, 560}); }});
    }
    if (inAt < 0 && Var("in") == 1) inAt = n;
    if (inAt >= 0 && n > inAt + 1500) QuitYes();
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  ASSERT_GT(blue.size(), 10u);
  std::string seen;
  for (int b : blue) seen += std::to_string(b) + " ";
  EXPECT_EQ(blue.front(), 0) << "the page is not held black: " << seen;
  EXPECT_EQ(blue.back(), 0xA0) << "the fade in did not reach the scene: " << seen;
  for (std::size_t i = 1; i < blue.size(); ++i) EXPECT_GE(blue[i], blue[i - 1]) << "frame " << i << ": " << seen;
}

INSTANTIATE_TEST_SUITE_P(Fades, FadeHold, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return kvtest::CaseName(info.param.what); });

}  // namespace
