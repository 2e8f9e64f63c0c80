// The menu bar of the full-screen modes over a script of the test's own:
// the bar comes while the pointer is at the top edge, and while it stands
// the picture and the mapping of the pointer stay where they were, so a
// click at one spot of the screen hits the same script button with and
// without the bar. The two buttons are stacked at the top of the picture,
// the upper one 8 rows high, so that a picture pushed down by the bar puts
// the upper one under the pointer instead of the lower.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/kiv_base.h"
#include "engine/settings_record.h"
#include "engine/system_file.h"
#include "framework/display_mode.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "tests/e2e/scene_script_fixture.h"

namespace {

using kvtest::Texts;

struct Case {
  const char* what;
  std::int32_t mode;
  int screenWidth, screenHeight;
};

// Screen rows of the pointer: the top edge, where the bar comes, and a spot
// below the bar yet near enough to the top that the bar stays.
constexpr int kTopEdge = 2;
constexpr int kTargetY = 25;
constexpr int kButtonX = 360;  // logical, inside both buttons

struct FullScreenMenuBar : kvtest::SceneScript, ::testing::WithParamInterface<Case> {
  // The game starts in `mode` (the settings file the engine keeps, with the
  // factory settings).
  void StartIn(std::int32_t mode) {
    WriteSettings(FactorySettings(), mode);
  }
  // The pointer goes to a point of the screen (a physical spot, whatever the
  // window makes of it), as the fake takes it: in the client's terms now.
  void PointerTo(pl::Point screen) { fake.InjectMouseMove(pl::ScreenToClient(fake.lastWindow, screen)); }
  void PressAt(pl::Point screen, bool down) {
    fake.InjectMouseButton(pl::MOUSE_LEFT, down, pl::ScreenToClient(fake.lastWindow, screen));
  }
};

// The rows [from, to) of the whole window as shown (black past its bottom):
// what the screen shows there.
std::vector<std::uint32_t> Rows(const pl::FakeBackend& fake, int from, int to, int* width) {
  int w = 0, h = 0;
  std::vector<std::uint32_t> px = fake.ShownWindow(&w, &h);
  *width = w;
  px.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(to), 0xFF000000u);
  return std::vector<std::uint32_t>(px.begin() + static_cast<std::ptrdiff_t>(from) * w, px.end());
}

TEST_P(FullScreenMenuBar, ThePictureAndTheClicksStayWhereTheyAreWhileTheBarStands) {
  const Case& c = GetParam();
  fake.screenWidth = c.screenWidth;
  fake.screenHeight = c.screenHeight;
  fake.modes.insert(fake.modes.begin(), pl::DisplayModeInfo{1024, 600, 32, 60});
  StartIn(c.mode);
  // Horizontal stripes of 8 rows, so that a picture moved down shows.
  std::string stripes = "variant 24\nsize 1024 600\n";
  for (int i = 0; i < 75; ++i) stripes += std::string("fill 8192 ") + (i % 2 ? "FF3060A0\n" : "FFA08040\n");
  MakePicture("stripes.abm", stripes);
  // Three looks of one colour each: the upper button 120 x 8, the lower
  // 120 x 30, right under it.
  MakePicture("upper.abm", "variant 32\nsize 120 24\nfill 960 FFC02020\nfill 960 FFE04040\nfill 960 FF801010\n");
  MakePicture("lower.abm", "variant 32\nsize 120 90\nfill 3600 FF20A020\nfill 3600 FF40C040\nfill 3600 FF108010\n");
  startScript = Script({"mode(1)", "var(%p)", "var(%first)", "var(%second)", "spr(1)", "bg(0,2,0,0)", "btn(2)",
                        "bgon(\"stripes\",0,0)", "ud(1,100)",
                        "btnset(0,\"upper\",300,0)", "btnset(1,\"lower\",300,8)", "btnon(-1)", "ud(0)", "%p=1",
                        "btnenable(0)", "%first=%reg", "%p=2", "btnenable(0)", "%second=%reg", "%p=3"});

  enum Phase { kWait, kFirstClick, kAway, kTop, kTarget, kSecondClick, kDone };
  Phase phase = kWait;
  int from = 0;
  pl::Point target{}, middle{}, top{};
  bool barAtFirstClick = true, barAtTop = false, barAtTarget = false;
  std::int32_t first = -1, second = -1;
  pl::Point originBefore{}, originWithBar{};
  std::vector<std::uint32_t> before, withBar;
  int widthBefore = 0, widthWithBar = 0;
  const int strip = fake.menuBarHeight;
  onPump = [&](int n) {
    pl::Window* w = fake.lastWindow;
    if (!Engine() || !w) return;
    const std::int32_t p = Var("p");
    switch (phase) {
      case kWait: {
        if (p != 1) return;
        // Where the spots of the picture are on the screen without the bar.
        pl::Point logical{kButtonX, 0};
        LogicalToClient(logical);
        const int x = pl::ClientToScreen(w, logical).x;
        target = pl::Point{x, kTargetY};
        middle = pl::Point{x, c.screenHeight / 2};
        top = pl::Point{x, kTopEdge};
        PointerTo(middle);
        At(10, [this, target] { PointerTo(target); });
        At(20, [this, target] { PressAt(target, true); });
        At(23, [this, target] { PressAt(target, false); });
        phase = kFirstClick;
        from = n;
        return;
      }
      case kFirstClick:
        if (n - from == 21) barAtFirstClick = pl::GetMenu(w) != nullptr;
        if (p != 2) return;
        first = Var("first");
        PointerTo(middle);
        phase = kAway;
        from = n;
        return;
      case kAway:
        if (n - from < 15) return;
        before = Rows(fake, strip, c.screenHeight, &widthBefore);
        originBefore = pl::ClientToScreen(w, pl::Point{0, 0});
        PointerTo(top);
        phase = kTop;
        from = n;
        return;
      case kTop:
        if (n - from < 15) return;
        barAtTop = pl::GetMenu(w) != nullptr;
        withBar = Rows(fake, strip, c.screenHeight, &widthWithBar);
        originWithBar = pl::ClientToScreen(w, pl::Point{0, 0});
        PointerTo(target);
        phase = kTarget;
        from = n;
        return;
      case kTarget:
        if (n - from < 10) return;
        barAtTarget = pl::GetMenu(w) != nullptr;
        PressAt(target, true);
        At(3, [this, target] { PressAt(target, false); });
        phase = kSecondClick;
        return;
      case kSecondClick:
        if (p != 3) return;
        second = Var("second");
        phase = kDone;
        QuitYes();
        return;
      case kDone:
        return;
    }
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  ASSERT_EQ(phase, kDone) << "the run stopped early; boxes:\n" << Texts(fake.boxes);
  EXPECT_EQ(GetDisplayModeSetting(), c.mode) << "the game ran in the mode it was started in";
  EXPECT_TRUE(OtherBoxes().empty()) << Texts(OtherBoxes());

  EXPECT_FALSE(barAtFirstClick) << "no bar while the pointer is away from the top edge";
  EXPECT_EQ(first, 1) << "without the bar the click hits the lower button";
  ASSERT_TRUE(barAtTop) << "the bar comes at the top edge";
  EXPECT_TRUE(barAtTarget) << "the bar stays while the pointer is just below it";
  EXPECT_EQ(second, 1) << "with the bar the same spot hits the same button";

  EXPECT_EQ(originWithBar.x, originBefore.x);
  EXPECT_EQ(originWithBar.y, originBefore.y) << "the client stays where it was";
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(widthWithBar, widthBefore);
  ASSERT_EQ(withBar.size(), before.size());
  std::size_t moved = 0;
  for (std::size_t i = 0; i < before.size(); ++i) moved += (before[i] & 0xFFFFFF) != (withBar[i] & 0xFFFFFF) ? 1 : 0;
  EXPECT_EQ(moved, 0u) << "the picture below the bar stays where it was";
}

const Case kCases[] = {
    {"scaled to the desktop", 1, 1920, 1080},
    {"at 1024 wide", 2, 1024, 600},
};

INSTANTIATE_TEST_SUITE_P(Modes, FullScreenMenuBar, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return kvtest::CaseName(info.param.what); });

}  // namespace
