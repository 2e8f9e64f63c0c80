// A key that answers a box of the window system (the version box of the
// help menu) is the box's: the staged sample game's story does not go on
// by it when it is released after the box has gone. A press of the same
// key of the player's own afterwards goes on as ever.
#include <gtest/gtest.h>

#include <string>

#include "framework/display_mode.h"
#include "tests/e2e/play_driver.h"

namespace {

constexpr pl::Point kTitleStart{262 + 60, 264 + 20};

struct BoxKey : kvtest::PlayDriver {};

TEST_F(BoxKey, ReturnOnTheVersionBoxLeavesTheStoryWhereItWas) {
  Do("the title", [this] { return kvtest::TitleWaits(Engine()) && !ScreenOpen(); }, [this] { Click(kTitleStart); },
     60000);
  ReadUntil("the first click wait", [this] { return ClickWait(); });
  std::string page;
  DoSettled("the page settled", [this] { return ClickWait(); },
            [&] {
              page = Page();
              // The box is answered by the press of Return inside it.
              fake.QueueModalKey(pl::DIK_RETURN);
              fake.InjectMenuChoice(IDM_VERSION);
            },
            20);
  Do("the version box answered", [this] { return !fake.dialogs.empty(); },
     [this] { At(5, [this] { fake.InjectKey(pl::DIK_RETURN, false); }); }, 200);
  Pause(90);
  std::string pageAfterBox;
  bool waitingAfterBox = false;
  Do("after the box", [] { return true; },
     [&] {
       pageAfterBox = Page();
       waitingAfterBox = ClickWait();
     });
  DoSettled("Return of the player's", [this] { return ClickWait(); }, [this] { Key(pl::DIK_RETURN); }, 10);
  Do("the next page", [&] { return Page() != page; }, {}, 3000);
  Play();
  EXPECT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  ASSERT_EQ(fake.dialogs.size(), 1u);
  EXPECT_EQ(fake.dialogs[0].pressed, 1001);
  EXPECT_FALSE(page.empty());
  EXPECT_TRUE(waitingAfterBox);
  EXPECT_EQ(pageAfterBox, page);
}

}  // namespace
