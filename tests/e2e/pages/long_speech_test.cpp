// Pages the sample game's window meets where its own story does not go, in
// a START of the test's own that makes the window exactly as the sample's
// START does (its frame, five rows under the name plate, its cursors and
// buttons), over a black scene:
// - a speech longer than the rows left waits for a click mid-line; the
//   rest comes on a page of its own, under the plate of the line's own
//   speaker (the plate of a page known to be that speaker's);
// - that wait keeps its page through hiding and showing the window,
//   through the backlog view and the settings screen, and a quick save taken there loads into the
//   same wait: the same window and backlog, and the rest of the line on
//   the next click, as it came before the save;
// - a page that opens without a name has no plate over its top row, before
//   and after a redraw, and a speaker after it starts a page of its own;
// - a choice list that does not fit the rows left starts a page of its own
//   inside the window, and its choices can be taken;
// - a run the player quits with the backlog view open leaves the next run
//   of the program in the same process as the first: the view opens and
//   closes on the wheel and the right click, and the menu's title item
//   asks its question.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scene_interface.h"
#include "tests/e2e/play_driver.h"

namespace {

using kvtest::Picture;
using kvtest::Rect;

// The sample's window (START: at 12,420, 1000 x 170, text from 36,8, rows
// 32 pixels apart, five rows) and its name plate (260 x 60, laid from 6
// pixels left of the window and 21 above it).
constexpr int kWinX = 12, kWinY = 420, kRowX = kWinX + 36, kRow0Y = kWinY + 8, kPitchY = 32, kRows = 5;
constexpr Rect kPlate{kWinX - 6, kWinY - 21, 260, 60};
constexpr Rect kWindowArea{kWinX - 6, kWinY - 21, 1006, 170 + 21};
// Where the pointer rests while a picture is taken: on no button.
constexpr pl::Point kRest{300, 560};

const char kLong[] = "あいうえおかきくけこさしすせそたちつて";  // 19 characters
std::string Long(int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += kLong;
  return s;
}

// The sample's START up to its jump to the title, with the read colour
// switched off unless asked for (a page loaded again is compared with
// itself as first shown), then the test's own lines over a black scene.
std::string StartScript(const std::vector<std::string>& body, bool readColour = false) {
  std::ifstream in(std::string(KIVZO_SOURCE_DIR) + "/demo/scripts/START.txt", std::ios::binary);
  std::string out, line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("^go(", 0) == 0 || line == "::END") break;
    if (line == "readal(1)" && !readColour) line = "readal(0)";
    out += line + "\r\n";
  }
  for (const char* l : {"fill(0,0,0)", "ud(0)", "wndon(0)"}) out += std::string(l) + "\r\n";
  for (const std::string& l : body) out += l + "\r\n";
  out += "var(%idle)\r\n^wh(%idle==0)\r\nwait(1000)\r\n^endw\r\n::END\r\n";
  return pl::Utf8ToCp932(out);
}

bool White(std::uint32_t p) {
  return kvtest::ChannelOf(p, 0) > 160 && kvtest::ChannelOf(p, 1) > 160 && kvtest::ChannelOf(p, 2) > 160;
}
// The window's buttons stand in the top row from here on.
constexpr int kButtonsX = kWinX + 454;
// Pixels of row r (from x on) in the colour of text read before (0xFFFFA8
// as a GDI colour: red A8, green and blue FF).
int ReadInk(const Picture& pic, int row, int fromX) {
  int n = 0;
  for (int y = kRow0Y + row * kPitchY; y < kRow0Y + (row + 1) * kPitchY; ++y)
    for (int x = fromX; x < kWinX + 1000; ++x) n += kvtest::NearColour(pic.At(x, y), 0xA8FFFF, 6) ? 1 : 0;
  return n;
}

// Text ink (white, grey or the read colour) in row r from x on (in the top
// row up to the buttons).
int RowInk(const Picture& pic, int row, int fromX) {
  int n = 0;
  const int toX = row == 0 ? kButtonsX : kWinX + 1000;
  for (int y = kRow0Y + row * kPitchY; y < kRow0Y + (row + 1) * kPitchY && y < kvtest::kScreenH; ++y)
    for (int x = fromX; x < toX; ++x) n += White(pic.At(x, y)) ? 1 : 0;
  return n;
}
// The top row's own part: right of the plate.
int RowFrom(int row) { return row == 0 ? kPlate.x + kPlate.w + 4 : kRowX; }

bool Inside(int x, int y, const Rect& r) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }
// Pixels of `area` (outside `skip`) that differ between the pictures.
int Differ(const Picture& a, const Picture& b, Rect area, const std::vector<Rect>& skip = {}) {
  if (a.Empty() || b.Empty()) return area.w * area.h;
  int n = 0;
  for (int y = area.y; y < area.y + area.h; ++y)
    for (int x = area.x; x < area.x + area.w; ++x) {
      bool skipped = false;
      for (const Rect& r : skip) skipped = skipped || Inside(x, y, r);
      if (!skipped && (a.At(x, y) & 0xFFFFFF) != (b.At(x, y) & 0xFFFFFF)) ++n;
    }
  return n;
}

struct LongSpeech : kvtest::PlayDriver {
  void Start(const std::vector<std::string>& body, bool readColour = false) {
    ASSERT_TRUE(kvtest::WriteFile(folder / "txt/START.TXT", StartScript(body, readColour)));
  }
  bool MidLineWait() {
    return Engine() && !ScreenOpen() && State() == PND_PROMPT_PAGE && Scene().m_Ops[0].code == kTextRevealOp;
  }
  // The two click-wait cursors blink: their places are left out of a
  // compare.
  std::vector<Rect> Cursors() {
    const CTextWindow* w = Engine()->Tables().CurrentWindow();
    if (!w) return {};
    return {{w->m_nX + w->m_nPromptCursorX - 4, w->m_nY + w->m_nPromptCursorY - 4, 40, 40},
            {w->m_nX + w->m_nPageCursorX - 4, w->m_nY + w->m_nPageCursorY - 4, 40, 40}};
  }
  // Waits until `ready` has held a while with the pointer at rest, then
  // keeps the picture (and the cursors' places).
  void Look(const std::string& what, std::function<bool()> ready, Picture* out, std::vector<Rect>* cursors = nullptr) {
    Do(what + " (pointer at rest)", ready, [this] { Move(kRest); });
    DoSettled(what, std::move(ready), [this, out, cursors] {
      *out = Presented();
      if (cursors) *cursors = Cursors();
    }, 30);
  }
  void ClickOn(const std::string& what, std::function<bool()> ready) {
    DoSettled(what, std::move(ready), [this] { Click(kTextArea); }, 10);
  }
  // The line-end wait of the page whose text holds `utf8`.
  std::function<bool()> WaitOn(const char* utf8) {
    return [this, utf8] { return ClickWait() && PageHas(utf8); };
  }
};

// The pages of the long speeches, with the page that is known to be ミナ's.
const std::vector<std::string> kSpeeches = {
    "[ソラ]「みじかい。」",
    "[ミナ]「" + Long(4) + "ミナのつづき。」",
    "",
    "[ミナ]「ミナだけのページ。」",
    "",
    "[ミナ]「" + Long(7) + "おわりながいつづき。」",
    "",
};

TEST_F(LongSpeech, TheRestComesUnderTheSpeakersPlateAndTheWaitKeepsItsPage) {
  Start(kSpeeches);
  Picture sora, first, hiddenAndShown, afterLog, afterSettings, rest, mina, firstRest;
  std::vector<Rect> cursors;
  Look("ソラ's line", WaitOn("みじかい"), &sora);
  ClickOn("past ソラ's line", WaitOn("みじかい"));
  Look("the full page under ソラ and ミナ", [this] { return MidLineWait(); }, &first, &cursors);
  Do("hide the window", [] { return true; }, [this] { RightClick(kRest); });
  DoSettled("hidden", [this] { return State() == PND_PROMPT_PAGE; }, [this] { RightClick(kRest); }, 20);
  Look("shown again", [this] { return MidLineWait(); }, &hiddenAndShown);
  Do("open the backlog", [] { return true; }, [this] { fake.InjectWheel(1); });
  DoSettled("the backlog", [this] { return State() == PND_BACKLOG; }, [this] { RightClick(kRest); }, 20);
  Look("the backlog closed", [this] { return MidLineWait(); }, &afterLog);
  auto config = std::make_shared<pl::Point>();
  DoSettled("open the settings", [this, config] { return MidLineWait() && WindowButton("config", config.get()); },
            [this, config] { Click(*config); });
  DoSettled("the settings", [this] { return ScreenOpen(); }, [this] { RightClick(kRest); }, 30);
  Look("the settings closed", [this] { return MidLineWait(); }, &afterSettings);
  ClickOn("on to the rest", [this] { return MidLineWait(); });
  Look("the rest of ミナ's line", WaitOn("ミナのつづき"), &rest);
  ClickOn("on to ミナ's page", WaitOn("ミナのつづき"));
  Look("ミナ's own page", WaitOn("ミナだけ"), &mina);
  ClickOn("on to the long first speech", WaitOn("ミナだけ"));
  ClickOn("the long first speech, full", [this] { return MidLineWait(); });
  Look("the rest of the long first speech", WaitOn("ながいつづき"), &firstRest);
  Play();
  ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";

  // The full page: ソラ's line in row 1, ミナ's from row 3 to the last.
  for (int r = 0; r < kRows; ++r) {
    const bool wanted = r == 1 || r == 3 || r == 4;
    EXPECT_EQ(RowInk(first, r, RowFrom(r)) > 100, wanted) << "row " << r << " of the full page";
  }
  EXPECT_EQ(Differ(first, hiddenAndShown, kWindowArea, cursors), 0)
      << "hiding and showing the window at the full page changed it";
  EXPECT_EQ(Differ(first, afterLog, kWindowArea, cursors), 0) << "the backlog view changed the full page";
  EXPECT_EQ(Differ(first, afterSettings, kWindowArea, cursors), 0) << "the settings screen changed the full page";
  // The rest: alone in row 1, under ミナ's plate.
  ASSERT_GT(Differ(sora, mina, kPlate), 50) << "the plates of ソラ and ミナ are not told apart";
  for (const auto& [what, pic] : {std::pair<const char*, const Picture*>{"after ソラ", &rest}, {"as the page's first", &firstRest}}) {
    SCOPED_TRACE(what);
    EXPECT_EQ(Differ(*pic, mina, kPlate), 0) << "the plate over the rest of ミナ's speech is not ミナ's";
    for (int r = 0; r < kRows; ++r) EXPECT_EQ(RowInk(*pic, r, RowFrom(r)) > 100, r == 1) << "row " << r << " of the rest";
  }
}

TEST_F(LongSpeech, AQuickSaveAtTheFullPageLoadsIntoTheSameWait) {
  Start(kSpeeches);
  Picture first, rest, loaded, loadedRest, log, loadedLog;
  std::vector<Rect> cursors, restCursors;
  auto lookAtBacklog = [this](const std::string& what, Picture* out) {
    Do("open the backlog " + what, [this] { return MidLineWait(); }, [this] {
      Move(kRest);
      fake.InjectWheel(1);
    });
    Look("the backlog " + what, [this] { return State() == PND_BACKLOG; }, out);
    Do("close it", [] { return true; }, [this] { RightClick(kRest); });
  };
  ClickOn("past ソラ's line", WaitOn("みじかい"));
  Look("the full page", [this] { return MidLineWait(); }, &first, &cursors);
  lookAtBacklog("before the save", &log);
  auto at = std::make_shared<pl::Point>();
  DoSettled("quick save", [this, at] { return MidLineWait() && WindowButton("quicksave", at.get()); },
            [this, at] { Click(*at); });
  DoSettled("saved", [this] { return MidLineWait(); }, {}, 30);
  ClickOn("on to the rest", [this] { return MidLineWait(); });
  Look("the rest", WaitOn("ミナのつづき"), &rest, &restCursors);
  ClickOn("on to ミナ's page", WaitOn("ミナのつづき"));
  DoSettled("quick load", [this, at] { return ClickWait() && PageHas("ミナだけ") && WindowButton("quickload", at.get()); },
            [this, at] { Click(*at); });
  AnswerYes("the quick load's question");
  Look("the loaded full page", [this] { return MidLineWait(); }, &loaded);
  lookAtBacklog("after the load", &loadedLog);
  ClickOn("on to the rest after the load", [this] { return MidLineWait(); });
  Look("the rest after the load", WaitOn("ミナのつづき"), &loadedRest);
  Play();
  ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  ASSERT_GT(RowInk(first, 4, kRowX), 100);
  EXPECT_EQ(Differ(loaded, first, kWindowArea, cursors), 0) << "the loaded wait is not the full page as it was";
  // The backlog holds the page's lines, the one being read whole.
  const Rect lines{40, 60, 850, 530};
  ASSERT_GT(log.Lit(lines), 100);
  EXPECT_EQ(Differ(loadedLog, log, lines), 0) << "the backlog after the load is not as before the save";
  ASSERT_GT(RowInk(rest, 1, kRowX), 100);
  EXPECT_EQ(Differ(loadedRest, rest, kWindowArea, restCursors), 0)
      << "the click after the load does not bring the rest of the line as before";
}

TEST_F(LongSpeech, APageWithoutANameHasNoPlate) {
  Start({"はじめは語り。", "[ミナ]「そのあとミナ。」", "", "[ミナ]「ミナだけのページ。」", ""});
  Picture narration, shownAgain, after, mina;
  std::vector<Rect> cursors;
  Look("the narration", WaitOn("はじめは語り"), &narration, &cursors);
  Do("hide the window", [] { return true; }, [this] { RightClick(kRest); });
  DoSettled("hidden", [this] { return State() == PND_PROMPT_PAGE; }, [this] { RightClick(kRest); }, 20);
  Look("shown again", WaitOn("はじめは語り"), &shownAgain);
  ClickOn("on to ミナ", WaitOn("はじめは語り"));
  Look("ミナ after the narration", WaitOn("そのあとミナ"), &after);
  ClickOn("on to ミナ's page", WaitOn("そのあとミナ"));
  Look("ミナ's own page", WaitOn("ミナだけ"), &mina);
  Play();
  ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  // Over the window the scene is black: no plate stands there.
  const Rect abovePlate{kPlate.x, kPlate.y, kPlate.w, kWinY - kPlate.y};
  EXPECT_EQ(narration.Lit(abovePlate, 1), 0) << "a plate stands over a page without a name";
  // The narration in the top row, under where the plate would stand too.
  EXPECT_GT(RowInk(narration, 0, kRowX), 100);
  EXPECT_EQ(Differ(narration, shownAgain, kWindowArea, cursors), 0) << "the page without a name changed on a redraw";
  // The speaker after it: a page of its own with ミナ's plate.
  EXPECT_EQ(RowInk(after, 0, RowFrom(0)), 0) << "the narration is still beside ミナ's plate";
  EXPECT_GT(RowInk(after, 1, kRowX), 100);
  EXPECT_EQ(Differ(after, mina, kPlate), 0) << "the plate over ミナ's line is not ミナ's";
}

TEST_F(LongSpeech, AChoiceListThatDoesNotFitStartsAPageOfItsOwn) {
  Start({"[ソラ]「" + Long(5) + "」", "/いちばん/にばん//", "%pick=%reg", "[ミナ]「えらんだ。」", ""});
  Picture choosing;
  auto second = std::make_shared<pl::Point>();
  ClickOn("past the speech", WaitOn("あいう"));
  Look("the choices", [this] { return Choosing(); }, &choosing);
  Do("point at the second choice",
     [this, second] {
       const CTextWindow* w = Engine()->Tables().CurrentWindow();
       if (!w || Engine()->Text().Choices().ChoiceCount() < 2) return false;
       const ChoiceRecord& r = Engine()->Text().Choices().Choice(1);
       *second = {w->m_nX + r.m_nX + 8, w->m_nY + r.m_nY + r.m_nHeight / 2};
       return true;
     },
     [this, second] { Move(*second); });
  DoSettled("take the second choice", [this] { return Choosing(); }, [this, second] { Click(*second); }, 10);
  std::int32_t pick = -1;
  Do("the line after the choice", WaitOn("えらんだ"), [this, &pick] { pick = Var("pick"); });
  Play();
  ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  // The two choices in rows 1 and 2 of a page of their own, nothing of the
  // speech left, nothing below the window.
  for (int r = 0; r < kRows; ++r) EXPECT_EQ(RowInk(choosing, r, RowFrom(r)) > 50, r == 1 || r == 2) << "row " << r;
  EXPECT_EQ(choosing.Lit({0, kWinY + 170, kvtest::kScreenW, kvtest::kScreenH - kWinY - 170}, 1), 0)
      << "something lies below the window";
  EXPECT_EQ(pick, 1) << "the second choice was not taken";
}

// The line before a choice, on the second pass, is in the read colour as
// any other line, also when the window is drawn again at the choice (as
// an animated scene draws it on every tick); on the first pass it is not.
TEST_F(LongSpeech, TheLineBeforeAChoiceIsReadOnTheSecondPass) {
  Start({"%round=0", "^wh(%round<2)", "[ソラ]「まえのぎょう。」", "/いく/いかない//", "%round=%round+1", "^endw",
         "[ミナ]「おわり。」", ""},
        true);
  Picture pass[2];
  for (int i = 0; i < 2; ++i) {
    ClickOn("past the line before the choice", WaitOn("まえのぎょう"));
    Look("the choice", [this] { return Choosing(); }, &pass[i]);
    Do("hide the window", [] { return true; }, [this] { RightClick(kRest); });
    DoSettled("hidden", [this] { return Choosing(); }, [this] { RightClick(kRest); }, 20);
    Look("the choice, shown again", [this] { return Choosing(); }, &pass[i]);
    auto first = std::make_shared<pl::Point>();
    Do("point at the first choice",
       [this, first] {
         const CTextWindow* w = Engine()->Tables().CurrentWindow();
         if (!w || Engine()->Text().Choices().ChoiceCount() < 1) return false;
         const ChoiceRecord& r = Engine()->Text().Choices().Choice(0);
         *first = {w->m_nX + r.m_nX + 8, w->m_nY + r.m_nY + r.m_nHeight / 2};
         return true;
       },
       [this, first] { Move(*first); });
    DoSettled("take the first choice", [this] { return Choosing(); }, [this, first] { Click(*first); }, 10);
  }
  Do("the end", WaitOn("おわり"));
  Play();
  ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  EXPECT_GT(RowInk(pass[0], 1, kRowX), 100) << "the line is not shown on the first pass";
  EXPECT_EQ(ReadInk(pass[0], 1, kRowX), 0) << "the line is in the read colour on its first pass";
  EXPECT_GT(ReadInk(pass[1], 1, kRowX), 100) << "the line is not in the read colour on its second pass";
}

// A voice given by `cvon` to a line of the saved page is still that line's
// in the backlog after the load: the backlog page looks as it did before
// the save (the voiced lines in their own colour), and a click on the line
// plays its voice.
TEST_F(LongSpeech, ACvonVoiceOfTheLoadedPageStaysInTheBacklog) {
  Start({"cv(\"mwd\")", "cvon(\"sor001\")", "[ソラ]「ソラのこえ。」", "[ミナ]「\\C005ミナのこえ。」", "",
         "[ミナ]「つぎのページ。」", ""});
  Picture logBefore, logAfter;
  std::size_t heardBefore = 0;
  auto at = std::make_shared<pl::Point>();
  auto lookAtBacklog = [this](const std::string& what, Picture* out) {
    Do("open the backlog " + what, WaitOn("ミナのこえ"), [this] {
      Move(kRest);
      fake.InjectWheel(1);
    });
    Look("the backlog " + what, [this] { return State() == PND_BACKLOG; }, out);
  };
  ClickOn("past ソラ's line", WaitOn("ソラのこえ"));
  lookAtBacklog("before the save", &logBefore);
  Do("close it", [] { return true; }, [this] { RightClick(kRest); });
  DoSettled("quick save", [this, at] { return WaitOn("ミナのこえ")() && WindowButton("quicksave", at.get()); },
            [this, at] { Click(*at); });
  DoSettled("saved", WaitOn("ミナのこえ"), {}, 30);
  ClickOn("on to the next page", WaitOn("ミナのこえ"));
  DoSettled("quick load", [this, at] { return WaitOn("つぎのページ")() && WindowButton("quickload", at.get()); },
            [this, at] { Click(*at); });
  AnswerYes("the quick load's question");
  DoSettled("the loaded page", WaitOn("ミナのこえ"), {}, 30);
  lookAtBacklog("after the load", &logAfter);
  // ソラ's record: the first of the page, its name on the history window's
  // first text row and its text on the next.
  Do("click ソラ's line", [] { return true; }, [this, &heardBefore] {
    heardBefore = heard[2].size();
    Click({200, 76 + 40});
  });
  DoSettled("its voice", [this] { return State() == PND_BACKLOG; }, {}, 30);
  Play();
  ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  const Rect lines{40, 60, 850, 530};
  int voiced = 0;
  for (int y = lines.y; y < lines.y + lines.h; ++y)
    for (int x = lines.x; x < lines.x + lines.w; ++x) voiced += kvtest::NearColour(logBefore.At(x, y), 0x00FF00, 40) ? 1 : 0;
  ASSERT_GT(voiced, 200) << "the backlog before the save shows no voiced line";
  EXPECT_EQ(Differ(logAfter, logBefore, lines), 0) << "the backlog after the load is not as before the save";
  bool played = false;
  for (std::size_t i = heardBefore; i < heard[2].size(); ++i) played = played || heard[2][i].find("sor001") != std::string::npos;
  EXPECT_TRUE(played) << "a click on ソラ's line after the load did not play its voice; heard: " << HeardList(2);
}

TEST_F(LongSpeech, QuittingWithTheBacklogOpenLeavesTheNextRunAsTheFirst) {
  Start({"[ソラ]「いちばん。」", "[ミナ]「にばん。」", ""});
  Picture log[2];
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "the first run" : "the second run");
    steps.clear();
    ClickOn("past ソラ's line", WaitOn("いちばん"));
    Do("open the backlog", WaitOn("にばん"), [this] {
      Move(kRest);
      fake.InjectWheel(1);
    });
    Look("the backlog", [this] { return State() == PND_BACKLOG; }, &log[run]);
    // The first run is quit with the view open.
    if (run == 1) {
      Do("close it", [] { return true; }, [this] { RightClick(kRest); });
      DoSettled("the page again", WaitOn("にばん"), [this] { fake.InjectMenuChoice(IDM_TITLE); }, 20);
      Do("the title question", [this] { return QuestionOpen(); });
      AnswerYes("the title question's yes");
    }
    Play();
    ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
    EXPECT_EQ(exitCode, 0);
  }
  // The history window with both lines, the same in both runs.
  const Rect lines{40, 60, 850, 530};
  int ink = 0;
  for (int y = lines.y; y < lines.y + lines.h; ++y)
    for (int x = lines.x; x < lines.x + lines.w; ++x) ink += White(log[0].At(x, y)) ? 1 : 0;
  ASSERT_GT(ink, 200) << "the first run's backlog shows no lines";
  EXPECT_EQ(Differ(log[1], log[0], kvtest::kWholeScreen), 0) << "the second run's backlog is not as the first's";
}

}  // namespace
