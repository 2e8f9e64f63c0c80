// The save screen's yes/no panel of the staged sample game under a tap:
// the pointer arrives on a button with the press and the release, all in
// one pump, as a touch screen or a pen gives it. The tap takes the button
// it lands on: yes writes the chosen slot and closes the panel, no closes
// the panel and writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "screens/save_mode.h"
#include "screens/save_slot_info.h"
#include "tests/e2e/play_driver.h"

namespace {

constexpr pl::Point kTitleStart{262 + 60, 264 + 20};
constexpr pl::Point kSlot1{526 + 248, 54 + 24};
constexpr kvtest::Rect kScreenBack{20, 480, 480, 110};
// Away from the panel's buttons and the slots.
constexpr pl::Point kRest{120, 300};

struct TapCase {
  const char* name;
  pl::Point button;  // the panel's yes or no, at its centre
  bool saves;
};
void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }

struct SavePanelTap : kvtest::PlayDriver, ::testing::WithParamInterface<TapCase> {};

TEST_P(SavePanelTap, ATapTakesTheButtonItLandsOn) {
  const TapCase& c = GetParam();
  Do("the title", [this] { return kvtest::TitleWaits(Engine()) && !ScreenOpen(); }, [this] { Click(kTitleStart); },
     60000);
  ReadUntil("the first click wait", [this] { return ClickWait(); });
  ClickWindowButton("the save screen", "savemenu");
  Do("the save screen is up",
     [this] { return ScreenOpen() && fake.pumps % 8 == 0 && ShowsBitmap(Presented(), "save_bk.bmp", kScreenBack) > 0.95; },
     [this] { Click(kSlot1); });
  DoSettled("the panel", [this] { return Engine()->m_SaveMode.m_bCommentShown != 0; }, [this] { Move(kRest); }, 10);
  Pause(20);
  bool slotBefore = true;
  Do("tap", [] { return true; },
     [&] {
       slotBefore = ReadSlotInfo(folder.path(), 0).present;
       fake.InjectMouseMove(c.button);
       fake.InjectMouseButton(pl::MOUSE_LEFT, true, c.button);
       fake.InjectMouseButton(pl::MOUSE_LEFT, false, c.button);
     });
  // The panel closes on the tap; the screen stays.
  DoSettled("the panel closed", [this] { return ScreenOpen() && !Engine()->m_SaveMode.m_bCommentShown; },
            [this] { RightClick(); }, 20, 600);
  DoSettled("back in the story", [this] { return ClickWait(); }, {}, 20);
  Play();
  EXPECT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  EXPECT_FALSE(slotBefore);
  EXPECT_EQ(ReadSlotInfo(folder.path(), 0).present, c.saves);
}

INSTANTIATE_TEST_SUITE_P(Panel, SavePanelTap,
                         ::testing::Values(TapCase{"Yes", {357 + 72, 303 + 32}, true},
                                           TapCase{"No", {524 + 72, 303 + 32}, false}),
                         [](const ::testing::TestParamInfo<TapCase>& i) { return std::string(i.param.name); });

}  // namespace
