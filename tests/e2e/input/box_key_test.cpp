// A key that answers a box of the window system (the version box of the
// help menu, a script fault's message box) is the box's: the story does
// not go on by it when it is released after the box has gone. A press of
// the same key of the player's own afterwards goes on as ever.
#include <gtest/gtest.h>

#include <string>

#include "framework/display_mode.h"
#include "platform/text.h"
#include "scene/pending.h"
#include "tests/e2e/play_driver.h"
#include "tests/e2e/scene_script_fixture.h"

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

struct ScriptBoxKey : kvtest::SceneScript {};

TEST_F(ScriptBoxKey, ReturnOnAScriptFaultsBoxLeavesTheNextPageWaiting) {
  // The unknown command's box comes just before a page that waits for the
  // decide key.
  startScript = pl::Utf8ToCp932(Script({"mode(1)", "var(%read)", "fnt(24,0xFFFFFF,0,0)", "wnd(1)", "wnd(0,2,100,400)",
                                        "wnd(0,1,600,150)", "wnd(0,4,10,8,4,0,3,20)", "wndon(0)", "chonn()",
                                        "[]あいうえ", "%read=1", "[]かき", "%read=2"}));
  fake.QueueModalKey(pl::DIK_RETURN);
  int boxAt = -1, readAfterBox = -999, stage = 0;
  std::uint32_t stateAfterBox = 0;
  onPump = [&](int n) {
    if (stage == 0 && !fake.boxes.empty()) {
      boxAt = n;
      stage = 1;
      At(10, [this] { fake.InjectKey(pl::DIK_RETURN, false); });
    } else if (stage == 1 && n >= boxAt + 150) {
      readAfterBox = Var("read");
      stateAfterBox = Scene().m_nPendingState;
      // Return of the player's own.
      fake.InjectKey(pl::DIK_RETURN, true);
      At(3, [this] { fake.InjectKey(pl::DIK_RETURN, false); });
      stage = 2;
    } else if (stage == 2 && Var("read") == 1) {
      stage = 3;
      QuitYes();
    }
    if (n == 6000) QuitYes();
  };
  Run();
  ASSERT_FALSE(fake.boxes.empty());
  EXPECT_NE(kvtest::Utf8(fake.boxes[0].text).find("chonn"), std::string::npos);
  EXPECT_EQ(readAfterBox, 0) << "the page after the box waits";
  EXPECT_TRUE(stateAfterBox == PND_PROMPT_PAGE || stateAfterBox == PND_FPROMPT) << stateAfterBox;
  EXPECT_EQ(stage, 3) << "Return of the player's own goes on";
}

}  // namespace
