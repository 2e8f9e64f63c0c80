// After `skipdisable` holding Ctrl never skips: not at the first wait, and
// not after the player has clicked through a page end or a line's click
// wait. Every page and line still waits for its click, and its text stays
// on the screen while Ctrl is held.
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

// Window 0 at (100, 400), 600 x 150.
constexpr int kWinX = 100, kWinY = 400, kWinW = 600, kWinH = 150;

struct SkipDisabled : kvtest::SceneScript {
  // The script of `lines` after a message window of 600 x 150 at (100, 400).
  static std::string WindowScript(std::vector<std::string> lines) {
    lines.insert(lines.begin(), {"mode(1)", "fnt(24,0xFFFFFF,0,0)", "wnd(1)", "wnd(0,2,100,400)", "wnd(0,1,600,150)",
                                 "wnd(0,4,10,8,4,0,3,20)"});
    return pl::Utf8ToCp932(Script(lines));
  }
  // The window's part of the presented picture.
  std::vector<std::uint32_t> WindowPixels() {
    const Picture pic = Presented();
    std::vector<std::uint32_t> out;
    if (pic.Empty()) return out;
    for (int y = kWinY; y < kWinY + kWinH; ++y)
      for (int x = kWinX; x < kWinX + kWinW; ++x) out.push_back(pic.Rgb(x, y));
    return out;
  }
};

TEST_F(SkipDisabled, HeldCtrlDoesNotPassAPageOrLineAfterTheFirstClick) {
  // Page 1 ends with a page end, page 2 is a line with its own click wait,
  // page 3 ends with a page end again.
  startScript = WindowScript({
      "var(%page)",
      "skipdisable()",
      "%page=1",
      "[]一ページ目の文\\f",
      "%page=2",
      "[]二ページ目の行",
      "%page=3",
      "[]三ページ目の文\\f",
      "%page=4",
      "[]四ページ目の文\\f",
      "%page=5",
  });
  struct Seen {
    std::uint32_t waitBefore = 0;
    std::int32_t pageBefore = -1, pageHeld = -1, pageAfterClick = -1;
    bool textKept = false, textShown = false;
  };
  std::vector<Seen> seen;
  enum { kAwaitWait, kHolding, kClicking, kAfterClick } phase = kAwaitWait;
  int at = 0;
  std::vector<std::uint32_t> before;
  const pl::Point click{512, 200};
  onPump = [&](int count) {
    const std::uint32_t state = Scene().m_nPendingState;
    const bool clickWait = state == PND_PROMPT_PAGE || state == PND_FPROMPT;
    switch (phase) {
      case kAwaitWait:
        // Done, or a page went by without its wait.
        if (seen.size() == 3 || Var("page") > static_cast<std::int32_t>(seen.size()) + 1) {
          QuitYes();
          phase = kAfterClick;
          at = 1 << 30;
          return;
        }
        // A few frames into the wait, so that its cursor is up.
        if (clickWait && Var("page") == static_cast<std::int32_t>(seen.size()) + 1) {
          if (at == 0) at = count + 10;
          if (count < at) return;
          Seen s;
          s.waitBefore = state;
          s.pageBefore = Var("page");
          before = WindowPixels();
          s.textShown = false;
          for (std::uint32_t p : before) {
            s.textShown = s.textShown || (Picture::R(p) > 0xC0 && Picture::G(p) > 0xC0);
          }
          seen.push_back(s);
          fake.InjectKey(pl::DIK_LCONTROL, true);
          phase = kHolding;
          at = count + 90;  // about three seconds of frames
        }
        break;
      case kHolding:
        if (count < at) return;
        seen.back().pageHeld = Var("page");
        seen.back().textKept = WindowPixels() == before;
        fake.InjectKey(pl::DIK_LCONTROL, false);
        phase = kClicking;
        at = count + 5;
        break;
      case kClicking:
        if (count == at) fake.InjectMouseButton(pl::MOUSE_LEFT, true, click);
        if (count == at + 3) {
          fake.InjectMouseButton(pl::MOUSE_LEFT, false, click);
          phase = kAfterClick;
          at = count + 30;
        }
        break;
      case kAfterClick:
        if (count < at) return;
        seen.back().pageAfterClick = Var("page");
        phase = kAwaitWait;
        at = 0;
        break;
    }
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(OtherBoxes().empty()) << Texts(fake.boxes);
  EXPECT_EQ(seen.size(), 3u) << "each of the first three pages waited for its click";
  const std::uint32_t waits[3] = {PND_FPROMPT, PND_PROMPT_PAGE, PND_FPROMPT};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    EXPECT_EQ(seen[i].waitBefore, waits[i]);
    EXPECT_TRUE(seen[i].textShown) << "the page's text is on the screen";
    EXPECT_EQ(seen[i].pageHeld, seen[i].pageBefore) << "Ctrl passed no wait";
    EXPECT_TRUE(seen[i].textKept) << "the page stayed on the screen while Ctrl was held";
    EXPECT_EQ(seen[i].pageAfterClick, seen[i].pageBefore + 1) << "a click passes the wait";
  }
}

// The other side of the rule: Ctrl held where the script never disabled
// skipping. A `skipenable()` the story passes meanwhile leaves the held
// skip running, and pages go by without a click until `skipdisable()`.
struct SkipEnabledUnderCtrl : SkipDisabled {};

TEST_F(SkipEnabledUnderCtrl, AnEnableThatEndsNoDisabledStretchLeavesHeldCtrlSkipping) {
  CSettings settings = FactorySettings();
  settings.m_bSkipReadOnly = 0;  // the pages are unread
  WriteSettings(settings);
  startScript = WindowScript({
      "var(%page)",
      "%page=1",
      "[]一ページ目の文\\f",
      "skipenable()",
      "%page=2",
      "[]二ページ目の文\\f",
      "%page=3",
      "[]三ページ目の文\\f",
      "skipdisable()",
      "%page=4",
      "[]四ページ目の文\\f",
  });
  enum { kAwaitFirst, kHolding, kDone } phase = kAwaitFirst;
  int at = 0;
  std::int32_t pageWhileHeld = -1;
  std::uint32_t stateWhileHeld = 0;
  onPump = [&](int count) {
    const std::uint32_t state = Scene().m_nPendingState;
    switch (phase) {
      case kAwaitFirst:
        if (state == PND_FPROMPT && Var("page") == 1) {
          fake.InjectKey(pl::DIK_LCONTROL, true);
          phase = kHolding;
          at = count + 150;  // five seconds of frames
        }
        break;
      case kHolding:
        if (count < at) return;
        pageWhileHeld = Var("page");
        stateWhileHeld = state;
        fake.InjectKey(pl::DIK_LCONTROL, false);
        QuitYes();
        phase = kDone;
        break;
      case kDone:
        break;
    }
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(OtherBoxes().empty()) << Texts(fake.boxes);
  EXPECT_EQ(pageWhileHeld, 4) << "Ctrl held went on past the skipenable to the disabled page";
  EXPECT_EQ(stateWhileHeld, static_cast<std::uint32_t>(PND_FPROMPT)) << "the disabled page waits for its click";
}

}  // namespace
