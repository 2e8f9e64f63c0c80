// The keys at a page's wait, as a player presses them: Z opens the save
// screen and X the load screen only while a window is shown and saving or
// loading is allowed; C and Page Up open the backlog; V and a held Ctrl
// skip; a held Left, Right or Shift masks all of these; and the click that
// brings the window back to the front is not taken as a click on the page.
// Each case is watched on the presented picture and on the story's page.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/settings_record.h"
#include "engine/system_file.h"
#include "platform/input.h"
#include "platform/text.h"
#include "scene/pending.h"
#include "screens/save_mode.h"
#include "tests/e2e/demo_stage.h"
#include "tests/e2e/scene_script_fixture.h"

namespace {

using kvtest::Picture;
using kvtest::Texts;

// Window 0 at (100, 400), 600 x 150, its frame one dark blue.
constexpr int kWinX = 100, kWinY = 400, kWinW = 600, kWinH = 150;

enum Outcome { kNothing, kSaveScreen, kLoadScreen, kBacklog, kPagesPass };
const char* OutcomeName(int o) {
  static const char* names[] = {"nothing", "the save screen", "the load screen", "the backlog", "pages passed"};
  return o >= 0 && o < 5 ? names[o] : "?";
}

enum Before { kAsIs, kWindowsHidden, kRefocused };

struct Case {
  const char* what;
  const char* setup;  // script lines after the window is up, before the pages
  Before before;      // what the player did first
  int held;           // a key held around the press (0: none)
  int key;            // the key pressed (0: a left click)
  bool keepDown;      // the key stays down for a while (Ctrl)
  Outcome want;
};

const Case kCases[] = {
    {"Z opens the save screen", "", kAsIs, 0, pl::DIK_Z, false, kSaveScreen},
    {"X opens the load screen", "", kAsIs, 0, pl::DIK_X, false, kLoadScreen},
    {"Z with the windows hidden by a right click does nothing", "", kWindowsHidden, 0, pl::DIK_Z, false, kNothing},
    {"X with the windows hidden by a right click does nothing", "", kWindowsHidden, 0, pl::DIK_X, false, kNothing},
    {"Z with saving not allowed does nothing", "mode(0)\r\nsavedisable()\r\nmode(1)", kAsIs, 0, pl::DIK_Z, false,
     kNothing},
    {"X with loading not allowed does nothing", "mode(0)\r\nloaddisable()\r\nmode(1)", kAsIs, 0, pl::DIK_X, false,
     kNothing},
    {"Z with only loading not allowed opens the save screen", "mode(0)\r\nloaddisable()\r\nmode(1)", kAsIs, 0,
     pl::DIK_Z, false, kSaveScreen},
    {"C opens the backlog", "", kAsIs, 0, pl::DIK_C, false, kBacklog},
    {"Page Up opens the backlog", "", kAsIs, 0, pl::DIK_PRIOR, false, kBacklog},
    {"V turns skipping on", "", kAsIs, 0, pl::DIK_V, false, kPagesPass},
    {"held Ctrl skips", "", kAsIs, 0, pl::DIK_LCONTROL, true, kPagesPass},
    {"held Shift masks Z", "", kAsIs, pl::DIK_LSHIFT, pl::DIK_Z, false, kNothing},
    {"held Left masks X", "", kAsIs, pl::DIK_LEFT, pl::DIK_X, false, kNothing},
    {"held Right masks C", "", kAsIs, pl::DIK_RIGHT, pl::DIK_C, false, kNothing},
    {"held Shift masks V", "", kAsIs, pl::DIK_RSHIFT, pl::DIK_V, false, kNothing},
    {"held Left masks Ctrl", "", kAsIs, pl::DIK_LEFT, pl::DIK_LCONTROL, true, kNothing},
    {"held Right masks Page Up", "", kAsIs, pl::DIK_RIGHT, pl::DIK_PRIOR, false, kNothing},
    {"a left click passes the page", "", kAsIs, 0, 0, false, kPagesPass},
    {"the click that brings the window to the front passes nothing", "", kRefocused, 0, 0, false, kNothing},
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

struct KeyGating : kvtest::SceneScript, ::testing::WithParamInterface<Case> {
  kvtest::TitleStart sound;  // the staged game's sound device, played along the clock
  std::vector<std::uint32_t> WindowPixels(const Picture& pic) {
    std::vector<std::uint32_t> out;
    if (pic.Empty()) return out;
    for (int y = kWinY; y < kWinY + kWinH; ++y)
      for (int x = kWinX; x < kWinX + kWinW; ++x) out.push_back(pic.Rgb(x, y));
    return out;
  }
};

TEST_P(KeyGating, TheKeyDoesWhatItsGateAllows) {
  const Case& c = GetParam();
  kvtest::CopyStagedGame(folder.path());
  // Skipping passes unread pages too, so that V and Ctrl show on a first run.
  CSettings settings = FactorySettings();
  settings.m_bSkipReadOnly = 0;
  WriteSettings(settings);
  MakeBackground("keybg.bmp", "FF3C6478");
  MakePicture("keyframe.abm", "variant 32\nsize 600 150\nfill 90000 FF101850\n");
  std::vector<std::string> lines = {"mode(1)",
                                    "fnt(24,0xFFFFFF,0,0)",
                                    "spr(2)",
                                    "wnd(1)",
                                    "wnd(0,2,100,400)",
                                    "wnd(0,1,600,150)",
                                    "wnd(0,4,10,8,4,0,3,20)",
                                    "wnd(0,6,\"keyframe\",0,0)",
                                    "var(%page)",
                                    "bgon(\"keybg\",0,0)",
                                    "ud(0)",
                                    "wndon(0)"};
  if (*c.setup) lines.push_back(c.setup);
  const char* numbers[] = {"一", "二", "三", "四", "五", "六"};
  for (int p = 1; p <= 6; ++p) {
    lines.push_back("%page=" + std::to_string(p));
    lines.push_back(std::string("[]") + numbers[p - 1] + "ページ目の文\\f");
  }
  lines.push_back("%page=7");
  startScript = pl::Utf8ToCp932(Script(lines));

  enum Phase { kAwait, kBefore, kPress, kWatch, kLeave, kDone } phase = kAwait;
  int at = -1;
  const pl::Point click{512, 200};
  std::vector<std::uint32_t> reference;
  bool screenSeen = false, backlogSeen = false, hiddenShown = false;
  int screenKind = -1;
  std::int32_t pageBefore = -1, pageAfter = -1;
  std::uint32_t waitBefore = 0;
  long long changed = -1;
  auto down = [&](int key, bool isDown) {
    if (key) fake.InjectKey(key, isDown);
    else fake.InjectMouseButton(pl::MOUSE_LEFT, isDown, click);
  };
  onPump = [&](int n) {
    sound.device.Play(fake);
    CKivBase* e = Engine();
    if (!e || phase == kDone) return;
    const std::uint32_t state = Scene().m_nPendingState;
    // What the key opened (the quit question at the end is a screen too).
    if (phase == kWatch && e->m_bScreenRunning) {
      if (!screenSeen) screenKind = e->m_SaveMode.m_nKind;
      screenSeen = true;
    }
    if (phase == kWatch && state == PND_BACKLOG) backlogSeen = true;
    if (n < at) return;
    switch (phase) {
      case kAwait:
        // A few frames into the first page's wait.
        if (Var("page") != 1 || (state != PND_FPROMPT && state != PND_PROMPT_PAGE)) return;
        if (at < 0) {
          at = n + 15;
          return;
        }
        waitBefore = state;
        pageBefore = Var("page");
        reference = WindowPixels(Presented());
        phase = kBefore;
        if (c.before == kWindowsHidden) {
          fake.InjectKey(pl::DIK_SPACE, true);
          At(3, [this] { fake.InjectKey(pl::DIK_SPACE, false); });
          at = n + 30;
        } else if (c.before == kRefocused) {
          fake.InjectFocus(false);
          at = n + 20;
        }
        return;
      case kBefore: {
        if (c.before == kWindowsHidden) {
          // The windows are gone from the picture; that is what must stay.
          const std::vector<std::uint32_t> now = WindowPixels(Presented());
          hiddenShown = now != reference;
          reference = now;
        }
        if (c.held) fake.InjectKey(c.held, true);
        phase = kPress;
        at = n + 5;
        return;
      }
      case kPress: {
        if (c.before == kRefocused) {
          // The press that activates the window comes with the activation,
          // the activation first (as the window system hands them over).
          fake.InjectFocus(true);
          down(c.key, true);
        } else {
          down(c.key, true);
        }
        const int hold = c.keepDown ? 90 : 3;
        const int key = c.key;
        At(hold, [&, key] { down(key, false); });
        if (c.held) {
          const int held = c.held;
          At(hold + 6, [this, held] { fake.InjectKey(held, false); });
        }
        phase = kWatch;
        at = n + hold + 60;
        return;
      }
      case kWatch:
        pageAfter = Var("page");
        {
          const std::vector<std::uint32_t> now = WindowPixels(Presented());
          changed = 0;
          for (std::size_t i = 0; i < now.size() && i < reference.size(); ++i) changed += now[i] != reference[i];
          if (now.size() != reference.size()) changed = -2;
        }
        phase = kLeave;
        return;
      case kLeave:
        // Whatever opened is closed with a right click before leaving.
        if (e->m_bScreenRunning || state == PND_BACKLOG) {
          fake.InjectKey(pl::DIK_SPACE, true);
          At(3, [this] { fake.InjectKey(pl::DIK_SPACE, false); });
          at = n + 40;
          return;
        }
        phase = kDone;
        QuitYes();
        return;
      case kDone:
        return;
    }
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(OtherBoxes().empty()) << Texts(fake.boxes);
  ASSERT_EQ(pageBefore, 1) << "the first page never waited";
  ASSERT_NE(pageAfter, -1) << "the run ended before the key was watched";
  EXPECT_TRUE(waitBefore == PND_FPROMPT || waitBefore == PND_PROMPT_PAGE);
  if (c.before == kWindowsHidden) {
    EXPECT_TRUE(hiddenShown) << "the right click took the window off the picture";
  }
  Outcome got = kNothing;
  if (screenSeen) got = screenKind == SAVEMODE_LOAD ? kLoadScreen : kSaveScreen;
  else if (backlogSeen) got = kBacklog;
  else if (pageAfter > pageBefore) got = kPagesPass;
  EXPECT_STREQ(OutcomeName(got), OutcomeName(c.want));
  if (c.want == kNothing) {
    EXPECT_EQ(pageAfter, pageBefore) << "the page stayed";
    EXPECT_EQ(changed, 0) << "the window's part of the picture stayed as it was";
  } else {
    // The screen, the backlog or the next page is what the window's part
    // of the picture shows now.
    EXPECT_GT(changed, 0) << "the window's part of the picture changed";
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyGating, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return kvtest::CaseName(info.param.what); });

}  // namespace
