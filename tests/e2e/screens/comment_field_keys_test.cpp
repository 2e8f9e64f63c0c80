// Keys typed into the save screen's comment field belong to the field: in
// the staged sample game, Ctrl+A selects the comment, the slot is saved and
// the screen left, and the story then waits on its page as it did before
// the screen opened, skip mode off. Ctrl's release never reaches the
// program here, as when the input method keeps the release of a shortcut
// to itself: the Ctrl the field took must not stay down for the story.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "screens/save_mode.h"
#include "tests/e2e/play_driver.h"

namespace {

using kvtest::Picture;
using kvtest::Rect;

constexpr pl::Point kTitleStart{262 + 60, 264 + 20};
constexpr pl::Point kSlot1{526 + 248, 54 + 24}, kPanelYes{357 + 72, 303 + 32}, kSaveReturn{693 + 76, 548 + 24};
constexpr Rect kSaveBack{20, 480, 480, 110};
// The message window's text rows.
constexpr Rect kTextRows{40, 470, 940, 110};
constexpr int kDikA = 0x1E;

struct CommentFieldKeys : kvtest::PlayDriver {
  CChildEditWnd* Field() { return Engine() ? Engine()->m_SaveMode.GetActiveCommentEdit() : nullptr; }
  bool FieldShown() {
    CChildEditWnd* f = Field();
    return f && Engine()->m_SaveMode.m_bCommentShown && pl::IsWindowVisible(f->Handle());
  }
  void Selection(std::uint32_t* start, std::uint32_t* end) {
    *start = *end = 999;
    if (CChildEditWnd* f = Field()) {
      pl::SendMessage(f->Handle(), pl::EM_GETSEL, reinterpret_cast<pl::WPARAM>(start),
                      reinterpret_cast<pl::LPARAM>(end));
    }
  }
};

TEST_F(CommentFieldKeys, CtrlAInTheCommentLeavesTheStoryWaitingOnItsPageWithSkipOff) {
  DoSettled("the title", [this] { return kvtest::TitleWaits(Engine()) && !ScreenOpen(); },
            [this] { Click(kTitleStart); }, 30, 60000);
  // The page the story waits on, and the picture of its text rows.
  auto page = std::make_shared<std::string>();
  auto rows = std::make_shared<Picture>();
  DoSettled("the first page waits", [this] { return ClickWait() && !Page().empty(); },
            [this, page, rows] {
              *page = Page();
              *rows = Presented();
            },
            20);
  ClickWindowButton("the save screen", "savemenu");
  Do("the save screen is up",
     [this] { return ScreenOpen() && fake.pumps % 8 == 0 && ShowsBitmap(Presented(), "save_bk.bmp", kSaveBack) > 0.95; },
     [this] { Click(kSlot1); });
  // The offered comment opens selected; End takes the selection off, so
  // that Ctrl+A is seen doing its work in the field.
  DoSettled("the comment field", [this] { return FieldShown(); }, [this] { Key(pl::DIK_END); }, 10);
  std::uint32_t afterEnd[2] = {0, 0}, afterCtrlA[2] = {0, 0};
  Pause(10);
  Do("Ctrl+A in the field", [] { return true; },
     [&] {
       Selection(&afterEnd[0], &afterEnd[1]);
       fake.InjectKey(pl::DIK_LCONTROL, true);
       At(4, [this] { fake.InjectKey(kDikA, true); });
       At(7, [this] { fake.InjectKey(kDikA, false); });
     });
  Pause(30);
  Do("save", [] { return true; },
     [&] {
       Selection(&afterCtrlA[0], &afterCtrlA[1]);
       Click(kPanelYes);
     });
  DoSettled("saved", [this] { return ScreenOpen() && !Engine()->m_SaveMode.m_bCommentShown; },
            [this] { Click(kSaveReturn); }, 20);
  // Back in the story, three seconds of the game's own time with nobody at
  // the controls.
  auto since = std::make_shared<std::uint32_t>(0);
  std::string pageLater;
  std::int32_t runModeLater = -1;
  int rowsChanged = -1;
  Do("back in the story", [this] { return !ScreenOpen(); },
     [this, since] { *since = fake.manualClock().TickMs(); });
  Do("three seconds later", [this, since] { return fake.manualClock().TickMs() - *since >= 3000; },
     [&, rows] {
       pageLater = Page();
       runModeLater = RunMode();
       rowsChanged = Presented().Differs(*rows, kTextRows);
       fake.InjectKey(pl::DIK_LCONTROL, false);
     });
  Play();
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(AllStepsDone()) << failedStep;
  // The shortcut worked in the field: nothing selected, then all of it.
  EXPECT_EQ(afterEnd[0], afterEnd[1]);
  EXPECT_EQ(afterCtrlA[0], 0u);
  EXPECT_GT(afterCtrlA[1], 0u);
  // The story stayed where it was.
  EXPECT_FALSE(page->empty());
  EXPECT_EQ(pageLater, *page);
  // (The click-wait cursor's 24 x 24 blink aside, 36 points of the samples.)
  EXPECT_LE(rowsChanged, 36);
  EXPECT_EQ(runModeLater, RUN_NORMAL);
}

}  // namespace
