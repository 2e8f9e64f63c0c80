// `efex` kinds 4 to 10 take every window off the screen and the script
// goes on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/text.h"
#include "scene/pending.h"
#include "tests/e2e/scene_script_fixture.h"

namespace {

using kvtest::Picture;
using kvtest::Texts;

struct EfexWindows : kvtest::SceneScript {};

// Window 0 at (100, 400), 600 x 150, white text on a blue screen.
constexpr int kWinX = 100, kWinY = 400, kWinW = 600, kWinH = 150;

// Counts the pixels in window 0's rectangle whose red, green and blue all exceed 0xC0, the white
// text. It returns -1 when nothing was presented, so a missing picture fails both the
// greater-than-zero and the equals-zero checks.
int WhiteInWindow(const Picture& pic) {
  if (pic.Empty()) return -1;
  int n = 0;
  for (int y = kWinY; y < kWinY + kWinH; ++y)
    for (int x = kWinX; x < kWinX + kWinW; ++x) {
      const std::uint32_t p = pic.Rgb(x, y);
      n += Picture::R(p) > 0xC0 && Picture::G(p) > 0xC0 && Picture::B(p) > 0xC0 ? 1 : 0;
    }
  return n;
}

TEST_F(EfexWindows, EfexKindsFourToTenTakeTheWindowsOffTheScreenAndTheScriptGoesOn) {
  // Each kind runs a fresh script. The three kinds are the two ends of the range and one inside
  // it.
  for (int kind : {4, 7, 10}) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    startScript = pl::Utf8ToCp932(Script({
        "mode(1)",
        "readal(0)",
        "fnt(24,0xFFFFFF,0,0)",
        "wnd(1)",
        "wnd(0,2,100,400)",
        "wnd(0,1,600,150)",
        "wnd(0,4,10,8,4,0,3,20)",
        "var(%after)",
        "fill(0,0,200)",
        "ud(0)",
        "[]白い文字の行",
        "efex(0," + std::to_string(kind) + ",0)",
        "%after=1",
    }));
    // Drops the previous kind's boxes, so `OtherBoxes` sees only this run's.
    fake.boxes.clear();
    enum { kToText, kClicked, kSettling, kDone } phase = kToText;
    int at = 0;
    int whiteBefore = -1, whiteAfter = -1;
    std::int32_t after = -1;
    std::uint32_t backdrop = 0;
    bool quitting = false;
    onPump = [&](int count) {
      if (quitting) return;
      switch (phase) {
        case kToText:
          if (Scene().m_nPendingState != PND_PROMPT_PAGE) return;
          // Waits 15 pumps after the page's click wait first appears, so the line is fully drawn
          // before it is counted.
          if (at == 0) at = count + 15;
          if (count < at) return;
          whiteBefore = WhiteInWindow(Presented());
          // A left press, released two pumps later by `At`, ends the click wait so that `efex`
          // runs.
          fake.InjectMouseButton(pl::MOUSE_LEFT, true, {512, 200});
          At(2, [this] { fake.InjectMouseButton(pl::MOUSE_LEFT, false, {512, 200}); });
          phase = kClicked;
          at = count + 300;
          return;
        case kClicked:
          // Moves on once `%after` is 1, or after 300 pumps, so a stuck script still reaches the
          // checks and fails `after == 1`.
          if (Var("after") != 1 && count < at) return;
          phase = kSettling;
          // 15 more pumps let the effect's result reach the screen.
          at = count + 15;
          return;
        case kSettling:
          if (count < at) return;
          {
            const Picture pic = Presented();
            whiteAfter = WhiteInWindow(pic);
            after = Var("after");
            // Samples the centre of the window. `fill(0,0,200)` gives 0x0000C8 there, since 200 is
            // 0xC8.
            backdrop = pic.Empty() ? 0 : pic.Rgb(kWinX + 300, kWinY + 75);
          }
          phase = kDone;
          // Keeps later pumps from acting while `QuitYes` closes the program.
          quitting = true;
          QuitYes();
          return;
        default:
          return;
      }
    };
    Run();
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(phase, kDone);
    EXPECT_EQ(after, 1) << "the script went on after efex";
    EXPECT_GT(whiteBefore, 0) << "the line was on the screen";
    EXPECT_EQ(whiteAfter, 0) << "the window and its text are off the screen";
    EXPECT_EQ(backdrop, 0x0000C8u) << "the blue screen shows where the window was";
    EXPECT_TRUE(OtherBoxes().empty()) << Texts(fake.boxes);
  }
}

}  // namespace
