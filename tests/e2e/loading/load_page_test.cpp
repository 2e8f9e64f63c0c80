// The staged sample game on the fake backend: a game saved on the page of
// two speakers (ソラ's line, then ミナ's) and loaded again after reading
// on, by the quick slot and by a slot of the save screen. After the load
// the window shows that page exactly as it was first shown, fully
// revealed (each of its lines once, in its rows, nothing after them), and
// the backlog opens on it showing the same lines the backlog showed for it
// before the save.
//
// The oracle of both is the picture the same run presented before the
// save. The page is drawn in the read colour after the load (the lines
// were read on since), so the window's text is compared in the colour
// channels its white and its pale read colour share, green and blue; the
// backlog's lines keep their colours (a voiced line its own) in all three.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "screens/save_mode.h"
#include "tests/e2e/play_driver.h"

namespace {

using kvtest::Picture;
using kvtest::Rect;

// The title's start button, the save and load screens' first slot and
// their panel's yes, the page background of both screens.
constexpr pl::Point kTitleStart{262 + 60, 264 + 20};
constexpr pl::Point kSlot1{526 + 248, 54 + 24}, kPanelYes{357 + 72, 303 + 32};
constexpr Rect kScreenBack{20, 480, 480, 110};
// Where the pointer rests while a picture is taken: on no button, no
// backlog line and no arrow.
constexpr pl::Point kRest{1000, 590};

// The text area of the story's window (below its name plate and its row of
// buttons, to its right edge) and the backlog's lines (left of its arrows).
constexpr Rect kWindowText{20, 470, 990, 125};
constexpr Rect kBacklogText{40, 60, 850, 530};

// Pixels of the rectangle where the two pictures differ in one of the
// channels of `mask` (a set of the picture's channels) by more than 8, leaving
// out the rectangle `skip`; `where` tells the box around them.
int TextDiffers(const Picture& a, const Picture& b, Rect r, int mask, Rect skip, std::string* where) {
  if (a.Empty() || b.Empty()) return r.w * r.h;
  int n = 0, x0 = r.x + r.w, y0 = r.y + r.h, x1 = -1, y1 = -1;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) {
      if (kvtest::Inside(x, y, skip) || kvtest::NearColour(a.At(x, y), b.At(x, y), 8, mask)) continue;
      ++n;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  if (n > 0)
    *where = "between " + std::to_string(x0) + "," + std::to_string(y0) + " and " + std::to_string(x1) + "," +
             std::to_string(y1);
  return n;
}

// Pixels of the rectangle with bright green (text of any colour the
// window or the backlog draws): there is something to compare.
int GreenInk(const Picture& p, Rect r) {
  int n = 0;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) n += kvtest::ChannelOf(p.At(x, y), 1) > 200 ? 1 : 0;
  return n;
}

struct LoadPage : kvtest::PlayDriver {
  // What the run saw.
  Picture shown, shownLog, loaded, loadedLog;
  Rect pageCursor{0, 0, 0, 0};

  // Opens the backlog by a wheel turn back, takes its picture once it has
  // settled and leaves it by the right click.
  void LookAtBacklog(const std::string& what, Picture* out, int limit) {
    Do("open the backlog " + what, [this] { return ClickWait(); },
       [this] {
         Move(kRest);
         fake.InjectWheel(1);
       });
    DoSettled("the backlog " + what, [this] { return State() == PND_BACKLOG; },
              [this, out] {
                *out = Presented();
                RightClick();
              },
              30, limit);
    DoSettled("the backlog closed " + what, [this] { return ClickWait(); }, {}, 20);
  }

  // The title, then the page of both speakers, its pictures taken.
  void ToThePage() {
    Do("the title", [this] { return kvtest::TitleWaits(Engine()) && !ScreenOpen(); },
       [this] { Click(kTitleStart); }, 60000);
    ReadToPage("on to the page of both", "ちょうどいいところに来たね");
    DoSettled("the page of both, fully shown", [this] { return ClickWait(); },
              [this] { Move(kRest); }, 10);
    DoSettled("the page of both, at rest", [this] { return ClickWait(); },
              [this] {
                shown = Presented();
                // The page-end cursor blinks after the last line: its
                // place is left out of the compare.
                pageCursor = PageCursor();
              },
              30);
    LookAtBacklog("before the save", &shownLog, 2000);
  }

  // Reads on past the choice to the night town, where neither speaker is.
  void ReadOn() {
    ReadToPage("on to the night town", "夜の町。", {"町へ夜景を見に行く"});
    DoSettled("the night town", [this] { return ClickWait(); }, {}, 20);
  }

  // After the load: the page of both again, its pictures taken. A backlog
  // that does not open is waited for a while only.
  void AfterTheLoad() {
    DoSettled("the page of both after the load",
              [this] { return ClickWait() && PageHas("ちょうどいいところに来たね") && !PageHas("夜の町"); },
              [this] { Move(kRest); }, 20);
    DoSettled("the loaded page at rest", [this] { return ClickWait(); }, [this] { loaded = Presented(); }, 60);
    LookAtBacklog("after the load", &loadedLog, 600);
  }

  void Check(const char* how) {
    SCOPED_TRACE(how);
    EXPECT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
    ASSERT_FALSE(shown.Empty());
    ASSERT_FALSE(shownLog.Empty());
    // The references hold text: the page's two lines, the backlog's page.
    ASSERT_GT(GreenInk(shown, kWindowText), 500);
    ASSERT_GT(GreenInk(shownLog, kBacklogText), 500);
    ASSERT_GT(pageCursor.w, 0);
    std::string where;
    constexpr int kBlueAndGreen = kvtest::kBlueChannel | kvtest::kGreenChannel;
    EXPECT_EQ(TextDiffers(loaded, shown, kWindowText, kBlueAndGreen, pageCursor, &where), 0)
        << "the window's text after the load is not the page as it was first shown, " << where;
    EXPECT_EQ(TextDiffers(loadedLog, shownLog, kBacklogText, kvtest::kRgbChannels, {}, &where), 0)
        << "the backlog after the load does not show the page's lines as it did before the save, " << where;
  }
};

TEST_F(LoadPage, AQuickLoadShowsThePageOnceAndItsBacklog) {
  ToThePage();
  ClickWindowButton("quick save", "quicksave");
  DoSettled("saved", [this] { return ClickWait(); }, {}, 20);
  ReadOn();
  ClickWindowButton("quick load", "quickload");
  AnswerYes("the quick load's question");
  AfterTheLoad();
  Play();
  Check("quick");
}

TEST_F(LoadPage, ASlotLoadShowsThePageOnceAndItsBacklog) {
  ToThePage();
  ClickWindowButton("the save screen", "savemenu");
  Do("the save screen is up",
     [this] { return ScreenOpen() && fake.pumps % 8 == 0 && ShowsBitmap(Presented(), "save_bk.bmp", kScreenBack) > 0.95; },
     [this] { Click(kSlot1); });
  DoSettled("the comment field", [this] { return Engine()->m_SaveMode.m_bCommentShown != 0; }, {}, 10);
  Do("save", [] { return true; }, [this] { Click(kPanelYes); });
  DoSettled("saved in slot 1", [this] { return ScreenOpen() && !Engine()->m_SaveMode.m_bCommentShown; },
            [this] { RightClick(); }, 20);
  DoSettled("back on the page", [this] { return ClickWait(); }, {}, 20);
  ReadOn();
  ClickWindowButton("the load screen", "loadmenu");
  Do("the load screen is up",
     [this] { return ScreenOpen() && fake.pumps % 8 == 0 && ShowsBitmap(Presented(), "load_bk.bmp", kScreenBack) > 0.95; },
     [this] { Click(kSlot1); });
  Pause(30);
  Do("load it", [] { return true; }, [this] { Click(kPanelYes); });
  AfterTheLoad();
  Play();
  Check("slot");
}

}  // namespace
