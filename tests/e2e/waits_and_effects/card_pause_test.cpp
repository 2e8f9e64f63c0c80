// A chapter card (a text ended by `@i`, then `pause()`) in the staged
// sample game's window: the pause listens to a click anywhere, the window's
// buttons included, which pass the card as any click does and open no
// screen; the save and load keys open nothing there and leave the card up;
// the buttons do not light up under the pointer. At the next page's click
// wait the same input opens its screen.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "scene/pending.h"
#include "tests/e2e/play_driver.h"
#include "tests/e2e/sample_window.h"
#include "tests/e2e/scene_script_fixture.h"

namespace {

using kvtest::Picture;

struct CardCase {
  const char* what;
  const char* button;  // a window button clicked, or none
  int key;             // a key pressed (0: none)
};
void PrintTo(const CardCase& c, std::ostream* os) { *os << c.what; }

const CardCase kCases[] = {
    {"the save button", "savemenu", 0},
    {"the backlog button", "calllog", 0},
    {"the Z key", nullptr, pl::DIK_Z},
    {"the X key", nullptr, pl::DIK_X},
};

struct CardPause : kvtest::PlayDriver, ::testing::WithParamInterface<CardCase> {
  void WriteStory() {
    std::vector<std::string> lines = {"::START", "",       "var(%passed)", "mode(0)",
                                      "saveenable()", "loadenable()", "mode(1)", "fnt(24,0xFFFFFF,2,0x101018)",
                                      "wnd(1)"};
    for (const std::string& l : kvtest::SampleWindow::Lines()) lines.push_back(l);
    lines.insert(lines.end(), {"wnd(0,9,\"sb_calllog\",\"calllog\",586,6)",
        "wnd(0,9,\"sb_savemenu\",\"savemenu\",784,6)", "wnd(0,9,\"sb_loadmenu\",\"loadmenu\",850,6)", "spr(3)",
        "bgon(\"bg01\",0,0)", "ud(0)", "[]第二章@i", "pause()", "%passed=1", "[]つぎのページ。", "var(%idle)",
        "^wh(%idle==0)", "wait(1000)", "^endw", "::END"});
    std::string story;
    for (const std::string& l : lines) story += l + "\r\n";
    ASSERT_TRUE(kvtest::WriteFile(folder / "txt/START.TXT", pl::Utf8ToCp932(story)));
  }
};

TEST_P(CardPause, OnlyAClickPassesIt) {
  const CardCase& c = GetParam();
  WriteStory();
  bool screenSeen = false;
  int stillAfterKey = -1;
  Picture off, on;
  auto at = std::make_shared<pl::Point>();
  auto watch = [this, &screenSeen] {
    screenSeen = screenSeen || ScreenOpen() || QuestionOpen();
  };
  Move(kTextArea);
  // (The brand logo's screen before the story is not looked at.)
  DoSettled("the card", [this] { return !ScreenOpen() && State() == PND_PAUSE; }, [&] { off = Presented(); }, 20,
            60000);
  if (c.button) {
    Do("the pointer on the button", [this, &c, at] { return WindowButton(c.button, at.get()); },
       [this, at] { Move(*at); });
    Pause(20);
    Do("the button under the pointer", [] { return true; }, [&, at] {
      on = Presented();
      Click(*at);
    });
  } else {
    Do("the key", [] { return true; }, [&] { Key(c.key); });
    Pause(60);
    Do("after the key", [&, watch] {
      watch();
      stillAfterKey = State() == PND_PAUSE ? 1 : 0;
      return true;
    }, [this] { Click(kTextArea); });
  }
  Do("passed", [&, watch] {
    watch();
    return Var("passed") == 1;
  });
  Pause(30);
  Do("no screen after", [&, watch] {
    watch();
    return true;
  });
  // On the next page's click wait the same input does open its screen (or
  // the backlog): the input itself reached the game.
  bool openedOnPage = false;
  DoSettled("the next page", [this] { return ClickWait() && PageHas("つぎ"); }, {}, 20);
  if (c.button) {
    Do("the button on the page", [this, &c, at] { return WindowButton(c.button, at.get()); },
       [this, at] { Click(*at); });
  } else {
    Do("the key on the page", [] { return true; }, [&] { Key(c.key); });
  }
  Do("its screen", [&] {
    openedOnPage = ScreenOpen() || State() == PND_BACKLOG;
    return openedOnPage;
  }, {}, 3000);
  Play();
  EXPECT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  EXPECT_FALSE(screenSeen) << "a screen opened at the card";
  EXPECT_TRUE(openedOnPage) << "the input opened nothing at a page either";
  if (c.button) {
    ASSERT_FALSE(on.Empty());
    pl::Point p = *at;
    EXPECT_EQ(on.Differs(off, {p.x - 30, p.y - 12, 60, 24}), 0) << "the button lit up under the pointer";
  } else {
    EXPECT_EQ(stillAfterKey, 1) << "the key passed the card";
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, CardPause, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return kvtest::CaseName(info.param.what); });

}  // namespace
