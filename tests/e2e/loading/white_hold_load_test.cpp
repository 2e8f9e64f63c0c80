// A game loaded while the screen is held white after a fade (`wout` and a
// page over the white): the loaded page shows its own scene, not the white
// of the page it was loaded from. The story is the test's own, in the
// staged sample game's window with its quick save and quick load buttons;
// with snow in the scene, the snow falls on after the load.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/e2e/play_driver.h"
#include "tests/e2e/sample_window.h"

namespace {

using kvtest::Picture;

constexpr kvtest::Rect kAbove{0, 0, 1024, 380};

struct WhiteHoldLoad : kvtest::PlayDriver, ::testing::WithParamInterface<bool> {
  // With snow falling in the scene (the weather goes on after the load).
  bool Snow() const { return GetParam(); }
  void WriteStory() {
    std::vector<std::string> lines = {"::START", "", "mode(0)", "saveenable()", "loadenable()", "mode(1)",
                                      "fnt(24,0xFFFFFF,2,0x101018)", "wnd(1)"};
    for (const std::string& l : kvtest::SampleWindow::Lines()) lines.push_back(l);
    lines.insert(lines.end(), {
        "wnd(0,7,\"cur_page\",-1,-1)", "wnd(0,8,\"cur_line\")", "wnd(0,9,\"sb_quicksave\",\"quicksave\",652,6)",
        "wnd(0,9,\"sb_quickload\",\"quickload\",718,6)", "spr(3)", "bgon(\"bg01\",0,0)", "ud(0)", "fall(0)",
        "[]はじめのページ。", "wout(500)", "[]しろいページ。", "var(%idle)", "^wh(%idle==0)", "wait(1000)", "^endw",
        "::END"});
    std::string story;
    for (const std::string& l : lines) story += (Snow() && l == "fall(0)" ? std::string("fall(1)") : l) + "\r\n";
    ASSERT_TRUE(kvtest::WriteFile(folder / "txt/START.TXT", pl::Utf8ToCp932(story)));
  }
};

TEST_P(WhiteHoldLoad, TheLoadedPageShowsItsOwnScene) {
  WriteStory();
  Picture first, white, loaded, later;
  Move(kTextArea);
  DoSettled("the first page", [this] { return ClickWait() && PageHas("はじめ"); }, [&] { first = Presented(); }, 20,
            60000);
  ClickWindowButton("quick save", "quicksave");
  Do("saved", [this] { return !ScreenOpen() && !QuestionOpen() && ClickWait() && PageHas("はじめ"); },
     [this] { Move(kTextArea); });
  ClickOn("still on the first page", [this] { return ClickWait(); }, 20);
  DoSettled("the white page", [this] { return ClickWait() && PageHas("しろい"); }, [&] { white = Presented(); }, 40);
  ClickWindowButton("quick load", "quickload");
  // The quick load's question, answered yes (the decide key, with the
  // pointer on its yes), again while it stays.
  auto tried = std::make_shared<int>(-1);
  Do("loaded", [this, tried] {
    if (ScreenOpen() || QuestionOpen()) {
      if (*tried < 0 || fake.pumps - *tried > 120) {
        *tried = fake.pumps;
        Move({357 + 72, 303 + 32});
        Key(pl::DIK_RETURN, 3);
      }
      return false;
    }
    return *tried >= 0 && ClickWait() && PageHas("はじめ");
  });
  DoSettled("the loaded page settled", [this] { return ClickWait() && PageHas("はじめ"); },
            [&] { loaded = Presented(); }, 60);
  Pause(200);
  Do("a while later", [] { return true; }, [&] { later = Presented(); });
  Play();
  EXPECT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  ASSERT_FALSE(first.Empty());
  // The oracle is the first page as this run showed it before the fade.
  ASSERT_FALSE(white.Empty());
  ASSERT_FALSE(loaded.Empty());
  int whiteAbove = 0, all = 0;
  for (int y = kAbove.y; y < kAbove.y + kAbove.h; y += 4)
    for (int x = kAbove.x; x < kAbove.x + kAbove.w; x += 4, ++all)
      whiteAbove += kvtest::NearColour(white.At(x, y), 0xFFFFFF, 2) ? 1 : 0;
  EXPECT_EQ(whiteAbove, all) << "the page after the fade is not held white";
  EXPECT_GT(first.Differs(white, kAbove), all / 2) << "the first page's scene is not white";
  // The scene as the first page showed it (the snow falls elsewhere by
  // now, in a small share of the points), and, with snow, falling on.
  EXPECT_LE(loaded.Differs(first, kAbove, 3), Snow() ? all / 10 : 0) << "the loaded page does not show its own scene";
  EXPECT_EQ(later.Differs(loaded, kAbove, 3) > 0, Snow()) << "the snow after the load";
}

INSTANTIATE_TEST_SUITE_P(Scenes, WhiteHoldLoad, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Snow" : "Still"); });

}  // namespace
