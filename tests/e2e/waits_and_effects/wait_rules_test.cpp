// The rules of waiting, played in the sample game's own message window
// (five rows of 34 characters, its cursors and its AUTO button) by a START
// script of the test's own: a line too long for the window waits at its
// full page and goes on on a page of its own; skipping disabled by the
// script holds there too; auto mode gives that page its own reading time;
// and a choice does not cut short what the script does right after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/e2e/play_driver.h"
#include "tests/e2e/sample_window.h"

namespace {

using kvtest::Picture;
using kvtest::Rect;

// The first four text rows of the sample's window at (12, 420), above the
// fifth, where the click-wait cursor of a full page turns.
constexpr Rect kUpperRows{kvtest::SampleWindow::kX, kvtest::SampleWindow::kY, kvtest::SampleWindow::kW, 134};
// Ten kana, twenty times: 200 characters, more than the window's 170.
std::string LongLine() {
  std::string s;
  for (int i = 0; i < 20; ++i) s += "あいうえおかきくけこ";
  return s;
}
// The factory auto-mode settings: 50 ms a character and one second a line.
constexpr std::uint32_t kMsPerChar = 50, kExtraMs = 1000;
// One render tick of slack on the virtual clock.
constexpr std::uint32_t kTickSlack = 40;

struct WaitRules : kvtest::PlayDriver {
  std::uint32_t Now() { return fake.manualClock().TickMs(); }
  // The START script: the sample's window, then `lines`, then an endless
  // wait.
  void Start(const std::vector<std::string>& lines) {
    std::string s =
        "::START\r\n\r\nmode(1)\r\nfnt(24,0xFFFFFF,2,0x101018)\r\nwnd(1)\r\n" + kvtest::SampleWindow::Script() +
        "wnd(0,7,\"cur_page\",-1,-1)\r\nwnd(0,8,\"cur_line\")\r\n"
        "wnd(0,9,\"sb_automode\",\"automode\",454,6)\r\nvar(%page,%first,%second,%idle)\r\n";
    for (const std::string& l : lines) s += l + "\r\n";
    s += "^wh(%idle==0)\r\nwait(1000)\r\n^endw\r\n::END\r\n";
    ASSERT_TRUE(kvtest::WriteFile(folder / "txt/START.TXT", pl::Utf8ToCp932(s)));
  }
  std::uint32_t Op() { return static_cast<std::uint32_t>(Scene().m_Ops[0].code); }
  // The wait at a full page in the middle of a line: the reveal is not over.
  bool FullPageWait() { return State() == PND_PROMPT_PAGE && Op() == kTextRevealOp && !ScreenOpen(); }
  // Pixels of a choice's text in a rectangle, every 2nd pixel: white (the
  // text colour) or the light grey of a choice not highlighted.
  static int TextIn(const Picture& pic, Rect r) {
    int n = 0;
    if (pic.Empty()) return 0;
    for (int y = r.y; y < r.y + r.h; y += 2)
      for (int x = r.x; x < r.x + r.w; x += 2) {
        const std::uint32_t p = pic.At(x, y);
        n += kvtest::ChannelOf(p, 0) >= 0xB0 && kvtest::ChannelOf(p, 1) >= 0xB0 && kvtest::ChannelOf(p, 2) >= 0xB0;
      }
    return n;
  }
};

TEST_F(WaitRules, SkippingDisabledHoldsAtTheFullPageOfALongLineAndAfterIt) {
  // A speech under a name, longer than the rows below the name.
  Start({"skipdisable()", "%page=1", "[ミナ]「" + LongLine() + "」", "%page=2", "おわり。", "%page=3"});
  auto pic = std::make_shared<Picture>();
  // Ctrl held for three seconds at the full page.
  DoSettled("the page the long line fills waits", [this] { return FullPageWait() && Var("page") == 1; },
            [this, pic] {
              *pic = Presented();
              Key(pl::DIK_LCONTROL, 90);
            },
            10, 60000);
  Do("Ctrl is up", [this] { return releaseAt < 0; },
     [this, pic] {
       EXPECT_TRUE(FullPageWait()) << "Ctrl passed the full page";
       EXPECT_EQ(Var("page"), 1);
       EXPECT_EQ(Presented().Differs(*pic, kUpperRows), 0) << "the page stayed while Ctrl was held";
       Click(kTextArea);
     });
  // The rest of the line, on its own page, waits at the line's end: Ctrl
  // passes it no more than the full page.
  auto page = std::make_shared<std::string>();
  DoSettled("the rest of the line waits", [this] { return ClickWait() && Var("page") == 1; },
            [this, page] {
              *page = Page();
              Key(pl::DIK_LCONTROL, 90);
            });
  Do("Ctrl is up again", [this] { return releaseAt < 0; },
     [this, page] {
       EXPECT_TRUE(ClickWait()) << "Ctrl passed the line's end";
       EXPECT_EQ(Var("page"), 1);
       EXPECT_EQ(Page(), *page);
       Click(kTextArea);
     });
  DoSettled("the next line waits", [this] { return ClickWait() && Var("page") == 2; });
  Play();
  EXPECT_TRUE(AllStepsDone());
  EXPECT_TRUE(OtherBoxes().empty()) << kvtest::Texts(fake.boxes);
}

TEST_F(WaitRules, AutoModeShowsTheRestOfALongLineForItsOwnReadingTime) {
  Start({"%page=1", "はじめ。", "%page=2", LongLine(), "%page=3", "おわり。", "%page=4"});
  auto at = std::make_shared<pl::Point>();
  DoSettled("the first line waits", [this, at] { return ClickWait() && Var("page") == 1 && WindowButton("automode", at.get()); },
            [this, at] { Click(*at); }, 10, 60000);
  Do("the click on AUTO is over", [this] { return releaseAt < 0; }, [this] { Move(kTextArea); });
  Do("the long line's full page waits", [this] { return FullPageWait() && Var("page") == 2; });
  std::uint32_t restFrom = 0, nextAt = 0;
  int restChars = -1;
  Do("auto mode goes on to the rest", [this] { return !FullPageWait(); }, [&] { restFrom = Now(); });
  Do("the rest of the line is shown", [this] { return ClickWait() && Var("page") == 2; },
     [&] {
       // The characters on the new page (the page text ends in its line's
       // end mark; the page's own marks, between control bytes 0x1F, are
       // not shown).
       restChars = 0;
       bool mark = false;
       for (char c : Page()) {
         if (c == '\x1F') mark = !mark;
         else if (!mark) restChars += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
       }
       restChars -= 2;
     });
  Do("the next line", [this] { return Var("page") == 3; }, [&] { nextAt = Now(); });
  Play();
  ASSERT_TRUE(AllStepsDone());
  EXPECT_GT(restChars, 0) << "the page shows the rest of the line";
  EXPECT_LT(restChars, 200);
  const std::uint32_t reading = static_cast<std::uint32_t>(restChars) * kMsPerChar + kExtraMs;
  EXPECT_GE(nextAt - restFrom, reading - kTickSlack) << "the rest of the line is seen for its reading time";
  EXPECT_LE(nextAt - restFrom, reading + 10 * kTickSlack);
}

TEST_F(WaitRules, AChoiceListRightAfterAChoiceWaitsForItsOwnClick) {
  Start({"%page=1", "/はい/いいえ//", "%first=%reg", "/あか/あお/しろ//", "%second=%reg", "%page=2"});
  Choose("the first list", {"はい", "いいえ"}, 0);
  Choose("the second list stays", {"あか", "あお", "しろ"}, 1, [this] {
    const Picture pic = Presented();
    for (int i = 0; i < 3; ++i) EXPECT_GT(TextIn(pic, ChoiceRect(i)), 10) << "choice " << i << " is drawn";
  });
  Do("the script goes on", [this] { return Var("page") == 2; },
     [this] {
       EXPECT_EQ(Var("first"), 0);
       EXPECT_EQ(Var("second"), 1) << "the second list's own choice";
     });
  Play();
  EXPECT_TRUE(AllStepsDone());
  EXPECT_TRUE(OtherBoxes().empty()) << kvtest::Texts(fake.boxes);
}

TEST_F(WaitRules, AWaitRightAfterAChoiceLastsItsTime) {
  Start({"%page=1", "/はい/いいえ//", "%page=2", "wait(1500)", "%page=3"});
  std::uint32_t from = 0, to = 0;
  Choose("the list", {"はい", "いいえ"}, 1);
  Do("the wait begins", [this] { return Var("page") == 2; }, [&] { from = Now(); });
  Do("the wait is over", [this] { return Var("page") == 3; }, [&] { to = Now(); });
  Play();
  ASSERT_TRUE(AllStepsDone());
  EXPECT_GE(to - from, 1500 - kTickSlack);
  EXPECT_LE(to - from, 1500 + 10 * kTickSlack);
}

}  // namespace
