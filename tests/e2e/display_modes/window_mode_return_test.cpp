// Back in the window mode from a full-screen mode (the player leaves for
// the desktop): the window, its menu strip above a 1024 x 600 client, is
// centred on the desktop, neither pushed down by the strip nor short of
// its client rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "app/kiv_base.h"
#include "engine/settings_record.h"
#include "engine/system_file.h"
#include "framework/display_mode.h"
#include "platform/window.h"
#include "tests/e2e/scene_script_fixture.h"

namespace {

struct Case {
  const char* what;
  std::int32_t mode;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

struct WindowModeReturn : kvtest::SceneScript, ::testing::WithParamInterface<Case> {
  // The game starts in `mode` (the settings file the engine keeps, with the
  // factory settings).
  void StartIn(std::int32_t mode) {
    WriteSettings(FactorySettings(), mode);
  }
};

TEST_P(WindowModeReturn, TheWindowIsCentredWithItsMenuStrip) {
  const Case& c = GetParam();
  StartIn(c.mode);
  std::int32_t fullMode = -1, backMode = -1;
  pl::Rect rect{}, client{};
  pl::Point origin{};
  bool menu = false, menuInFullScreen = true;
  int at = -1;
  onPump = [&](int n) {
    if (!Engine() || at == -2) return;
    if (at < 0) {
      // The pointer rests in the middle of the picture, away from the top
      // edge where the menu bar comes in full screen.
      if (n == 10) fake.InjectMouseMove({512, 300});
      if (n < 60) return;
      menuInFullScreen = pl::GetMenu(GetMainWindowHandle()) != nullptr;
      fullMode = GetDisplayMode();
      fake.InjectFocus(false);
      at = n + 300;
      return;
    }
    if (n < at) return;
    pl::Window* w = GetMainWindowHandle();
    backMode = GetDisplayMode();
    rect = pl::GetWindowRect(w);
    client = pl::GetClientRect(w);
    origin = pl::ClientToScreen(w, pl::Point{0, 0});
    menu = pl::GetMenu(w) != nullptr;
    at = -2;
    QuitYes();
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(fullMode, c.mode);
  EXPECT_FALSE(menuInFullScreen) << "the menu bar stood in full screen";
  EXPECT_EQ(backMode, 0);
  ASSERT_TRUE(menu) << "no menu in the window mode";
  // The desktop and the strip as the display gives them.
  const int strip = fake.menuBarHeight, sw = fake.screenWidth, sh = fake.screenHeight;
  ASSERT_GT(strip, 0);
  EXPECT_EQ(client.Width(), 1024);
  EXPECT_EQ(client.Height(), 600);
  EXPECT_EQ(rect.Width(), 1024);
  EXPECT_EQ(rect.Height(), 600 + strip);
  EXPECT_EQ(rect.left, (sw - 1024) / 2);
  EXPECT_EQ(rect.top, (sh - 600 - strip) / 2) << "the window is not centred with its strip";
  EXPECT_EQ(origin.y, rect.top + strip);
}

INSTANTIATE_TEST_SUITE_P(Modes, WindowModeReturn,
                         ::testing::Values(Case{"Scaled", 1}, Case{"Wide", 2}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.what); });

}  // namespace
