// The return to the title leaves nothing of the game behind: after it the
// title looks exactly as it did when it was first shown (the same presented
// picture over the whole screen), whatever the game had up (script buttons
// with captions, a gauge, rain, an overlay, a tone, the raster, sprites, a
// page of text under its name plate, a choice), by the menu's question or
// by the script's `backtitle`. The sample game from chapter 2's script
// buttons, and small scripts of our own over the sample's pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/window.h"
#include "tests/e2e/play_driver.h"
#include "tests/e2e/scene_script_fixture.h"
#include "tests/e2e/sample_window.h"

namespace {

using kvtest::Picture;

// A point of the title that lies on none of its buttons: the pointer rests
// there whenever the title is looked at, so no button shows its hover.
constexpr pl::Point kRest{40, 580};

struct TitleReturn : kvtest::PlayDriver {
  bool TitleUp() {
    const CLayerImage* bg = Engine() ? Engine()->Tables().SpriteAt(0) : nullptr;
    return State() == PND_BUTTON && !ScreenOpen() && bg && std::string(bg->m_szName) == "title";
  }
  std::string Caption() {
    pl::Window* w = GetMainWindowHandle();
    return w ? kvtest::Utf8(pl::GetWindowText(w)) : std::string();
  }
  // The title settled with the pointer at rest: its picture and caption.
  void LookAtTitle(const std::string& what, Picture* pic, std::string* caption) {
    Do(what + ": the pointer at rest", [this] { return TitleUp(); }, [this] { Move(kRest); });
    DoSettled(what, [this] { return TitleUp(); },
              [this, pic, caption] {
                *pic = Presented();
                *caption = Caption();
              },
              60, 60000);
  }
  void ClickTitleButton(const std::string& what, int index) {
    auto at = std::make_shared<pl::Point>();
    Do(what, [this, index, at] { return TitleUp() && ScriptButton(index, at.get()); }, [this, at] { Click(*at); });
  }
  // Every caption the window showed from the return's question to the
  // title, in order (a caption is listed again only after another).
  std::vector<std::string> captionsOnTheWay;
  bool watchCaption = false;
  void WatchCaption() {
    if (!watchCaption) return;
    const std::string c = Caption();
    if (captionsOnTheWay.empty() || captionsOnTheWay.back() != c) captionsOnTheWay.push_back(c);
  }
  void SetUp() override {
    kvtest::PlayDriver::SetUp();
    fake.onPump = [this](int count) {
      WatchCaption();
      Pump(count);
    };
  }
  static std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return pl::Utf8ToCp932(s);
  }
};

TEST_F(TitleReturn, FromChapterTwosScriptButtonsTheTitleIsAsFirstShown) {
  Picture first, again;
  std::string captionFirst, captionInGame, captionAgain;
  LookAtTitle("the title at the start", &first, &captionFirst);
  ClickTitleButton("start", 0);
  ReadToPage("on to chapter 2", "梅雨だね", {"町へ夜景を見に行く", "第二章へ進む"});
  ReadUntil("on to the script buttons", [this] {
    pl::Point p;
    return ScriptButton(0, &p) && ScriptButton(1, &p);
  });
  DoSettled("the buttons wait", [this] { return State() == PND_BUTTON && !ScreenOpen(); },
            [&] {
              captionInGame = Caption();
              watchCaption = true;
              fake.InjectMenuChoice(IDM_TITLE);
            },
            20);
  AnswerYes("the title question");
  LookAtTitle("the title after the return", &again, &captionAgain);
  Play();

  EXPECT_EQ(exitCode, 0);
  ASSERT_TRUE(AllStepsDone()) << "stopped at: " << failedStep;
  ASSERT_FALSE(first.Empty());
  ASSERT_FALSE(again.Empty());
  EXPECT_GT(first.Lit(kvtest::kWholeScreen), 10000) << "the first title is black";
  // Every sample point of the screen as at the first start.
  EXPECT_EQ(again.Differs(first, kvtest::kWholeScreen, 6), 0) << "the title after the return is not the title";
  // The game's caption, at the title as in the story, and all the way back.
  EXPECT_EQ(captionFirst, "ひかりの季節");
  EXPECT_EQ(captionInGame, "ひかりの季節 － 第二章　雨の帰り道");
  EXPECT_EQ(captionAgain, captionFirst);
  std::string seen;
  for (const std::string& c : captionsOnTheWay) seen += "[" + c + "] ";
  EXPECT_EQ(captionsOnTheWay, (std::vector<std::string>{"ひかりの季節 － 第二章　雨の帰り道", "ひかりの季節"})) << seen;
}

// A game of our own over the sample's pictures: START declares the objects
// as the sample does and names the game; the title shows its picture and
// two buttons without captions and does nothing else (what the game left
// must be gone by the engine's own return); the game puts up the case's
// scene.
const std::vector<std::string> kStart = [] {
  std::vector<std::string> lines = {
    "::START",
    "",
    "title(\"小さな試し\")",
    "var(%ready)",
    "mode(1)",
    "fnt(24,0xFFFFFF,2,0x101018)",
    "wnd(1)",
  };
  for (const std::string& l : kvtest::SampleWindow::Lines()) lines.push_back(l);
  lines.insert(lines.end(), {
    "wnd(0,7,\"cur_page\",-1,-1)",
    "wnd(0,8,\"cur_line\")",
    "spr(5)",
    "ch(1,6,1)",
    "ch(2,6,1)",
    "bg(0,2,0,0)",
    "btn(8)",
    "gg(1)",
    "gg(0,1,300,12)",
    "gg(0,2,700,24)",
    "gg(0,3,0)",
    "gg(0,4,100)",
    "gg(0,5,0)",
    "gg(0,6,0xF07890)",
    "gg(0,7,80)",
    "^go(TITLE.START)",
    "::END",
  });
  return lines;
}();
constexpr const char* kTitle[] = {
    "::START",
    "",
    "%ready=0",
    "bgon(\"title\",0,0)",
    "btnset(0,\"tb_start\",262,264)",
    "btnset(1,\"tb_load\",262,318)",
    "btnon(-1)",
    "ud(0)",
    "rbtn(-1)",
    "btnenable(0)",
    "btnoff(-1)",
    "^go(GAME.START)",
    "::END",
};

struct GameCase {
  const char* what;
  std::vector<std::string> scene;  // after the game's chapter title
  bool byScript;                    // `backtitle` ends the scene, else the menu
};

const GameCase kCases[] = {
    {"script buttons with captions",
     {"bgon(\"bg03\",0,0)", "btnset(0,\"sb_blank\",262,250,\"傘に入れてもらう\",24,10)",
      "btnset(1,\"sb_blank\",522,250,\"走って帰る\",60,10)", "btnon(-1)", "ud(0)", "rbtn(0)", "%ready=1",
      "btnenable(0)"},
     false},
    {"a gauge and a page under its name plate",
     {"bgon(\"bg01\",0,0)", "chon(1,\"ch_mina\",CENTER,80,0,0)", "ud(0)", "ggon(0)", "wndon(100)", "%ready=1",
      "[ミナ]「雨の音がきこえる。」", "[ソラ]「傘、持ってきたよ。」"},
     false},
    {"rain a mist a tone and the raster over sprites",
     {"bgon(\"bg03\",0,0)", "chon(1,\"T1mina\",CENTER,80,0,0)", "chon(2,\"ch_sora\",RIGHT,80,0,0)", "fall(2)",
      "filter(1,\"mist\",1,0)", "mono(1)", "raster(1)", "ud(1,100)", "%ready=1", "wndon(100)",
      "[ミナ]「雪だ……！」"},
     false},
    {"a choice",
     {"bgon(\"bg01\",0,0)", "ud(0)", "wndon(100)", "[ミナ]「どうする？」\\i", "%ready=1", "/町へ行く", "/丘に残る//"},
     false},
    {"backtitle after buttons a gauge and a page",
     {"bgon(\"bg03\",0,0)", "chon(1,\"T1mina\",CENTER,80,0,0)",
      "btnset(0,\"sb_blank\",262,250,\"傘に入れてもらう\",24,10)", "btnset(1,\"sb_blank\",522,250,\"走って帰る\",60,10)",
      "btnon(-1)", "ud(1,100)", "ggon(0)", "wndon(100)", "[ミナ]「またね。」\\i", "%ready=1", "wait(1500)",
      "backtitle()"},
     true},
    {"backtitle after rain a mist a tone and the raster",
     {"bgon(\"bg03\",0,0)", "chon(1,\"T1mina\",CENTER,80,0,0)", "fall(2)", "filter(1,\"mist\",1,0)", "mono(1)",
      "raster(2)", "ud(1,100)", "%ready=1", "wait(1500)", "backtitle()"},
     true},
};

struct TitleReturnOfAGame : TitleReturn, ::testing::WithParamInterface<GameCase> {};

TEST_P(TitleReturnOfAGame, LeavesNothingOfTheGameOnTheTitle) {
  const GameCase& c = GetParam();
  std::vector<std::string> game = {"::START", "", "memo(\"第一話\")"};
  game.insert(game.end(), c.scene.begin(), c.scene.end());
  game.insert(game.end(), {"^wh(1==1)", "wait(1000)", "^endw", "::END"});
  ASSERT_TRUE(kvtest::WriteFile(folder / "txt/START.TXT", Lines({std::begin(kStart), std::end(kStart)})));
  ASSERT_TRUE(kvtest::WriteFile(folder / "txt/TITLE.TXT", Lines({std::begin(kTitle), std::end(kTitle)})));
  ASSERT_TRUE(kvtest::WriteFile(folder / "txt/GAME.TXT", Lines(game)));

  Picture first, inGame, again;
  std::string captionFirst, captionInGame, captionAgain;
  LookAtTitle("the title at the start", &first, &captionFirst);
  ClickTitleButton("start", 0);
  DoSettled("the game's scene", [this] { return Var("ready") == 1 && !ScreenOpen(); },
            [&] {
              inGame = Presented();
              captionInGame = Caption();
              watchCaption = true;
              if (!c.byScript) fake.InjectMenuChoice(IDM_TITLE);
            },
            40);
  if (!c.byScript) AnswerYes("the title question");
  LookAtTitle("the title after the return", &again, &captionAgain);
  Play();

  EXPECT_EQ(exitCode, 0);
  ASSERT_TRUE(AllStepsDone()) << "stopped at: " << failedStep;
  EXPECT_TRUE(OtherBoxes().empty()) << kvtest::Texts(OtherBoxes());
  ASSERT_FALSE(first.Empty());
  EXPECT_GT(first.Lit(kvtest::kWholeScreen), 10000) << "the first title is black";
  EXPECT_GT(inGame.Differs(first, kvtest::kWholeScreen, 6), 1000) << "the game's scene did not differ from the title";
  EXPECT_EQ(again.Differs(first, kvtest::kWholeScreen, 6), 0) << "the title after the return is not the title";
  EXPECT_EQ(captionFirst, "小さな試し");
  EXPECT_EQ(captionInGame, "小さな試し － 第一話");
  EXPECT_EQ(captionAgain, captionFirst);
}

INSTANTIATE_TEST_SUITE_P(Scenes, TitleReturnOfAGame, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GameCase>& i) { return kvtest::CaseName(i.param.what); });

// A title that declares its own tables (as a title written to stand on its
// own does) over the tables START made: at the first start, after a return
// by the menu's question and after the script's `backtitle`, the title
// comes up as it first did and no box stops it.
TEST_F(TitleReturn, ATitleThatDeclaresItsTablesComesUpAfterEveryReturnWithoutABox) {
  std::vector<std::string> start(std::begin(kStart), std::end(kStart));
  start.insert(start.begin() + 3, "var(%round)");
  std::vector<std::string> title = {"::START", "", "spr(5)", "wnd(1)", "btn(8)", "gg(1)",
                                    kvtest::SampleWindow::Lines()[0], kvtest::SampleWindow::Lines()[1]};
  title.insert(title.end(), std::begin(kTitle) + 2, std::end(kTitle));
  // The first round waits for the menu; the second goes back by itself.
  const std::vector<std::string> game = {"::START", "", "%round+=1", "bgon(\"bg03\",0,0)", "ud(0)",
                                         "%ready=1", "^if(%round==2)", "wait(1500)", "backtitle()", "^endi",
                                         "^wh(1==1)", "wait(1000)", "^endw", "::END"};
  ASSERT_TRUE(kvtest::WriteFile(folder / "txt/START.TXT", Lines(start)));
  ASSERT_TRUE(kvtest::WriteFile(folder / "txt/TITLE.TXT", Lines(title)));
  ASSERT_TRUE(kvtest::WriteFile(folder / "txt/GAME.TXT", Lines(game)));

  Picture first, byMenu, byScript;
  std::string caption;
  LookAtTitle("the title at the start", &first, &caption);
  ClickTitleButton("start", 0);
  DoSettled("the game's scene", [this] { return Var("ready") == 1 && Var("round") == 1 && !ScreenOpen(); },
            [this] { fake.InjectMenuChoice(IDM_TITLE); }, 40);
  AnswerYes("the title question");
  LookAtTitle("the title after the menu's return", &byMenu, &caption);
  ClickTitleButton("start again", 0);
  Do("the second round", [this] { return Var("round") == 2; }, {}, 20000);
  LookAtTitle("the title after backtitle", &byScript, &caption);
  Play();

  EXPECT_EQ(exitCode, 0);
  ASSERT_TRUE(AllStepsDone()) << "stopped at: " << failedStep;
  EXPECT_TRUE(OtherBoxes().empty()) << kvtest::Texts(OtherBoxes());
  ASSERT_FALSE(first.Empty());
  EXPECT_GT(first.Lit(kvtest::kWholeScreen), 10000) << "the first title is black";
  EXPECT_EQ(byMenu.Differs(first, kvtest::kWholeScreen, 6), 0) << "the title after the menu's return";
  EXPECT_EQ(byScript.Differs(first, kvtest::kWholeScreen, 6), 0) << "the title after backtitle";
}

}  // namespace
