// The shapes a page of the sample game's window takes, one row each, in a
// START of the test's own that makes the window exactly as the sample's
// START does, over a black scene. Each row is read to its wait; there:
// - the window drawn again (hidden and shown by the right button) is the
//   window as the reveal drew it;
// - the backlog, after a quick save and a quick load taken from the next
//   page, looks as it did before the save, and a click on each of the
//   page's records plays that record's voice (or nothing), before and after;
// - the click after the load brings what the click brought before the save.
// A row may also name the plate its wait must show: the plate of a page
// whose speaker's name is written out (the oracle of a name given by a
// variable).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <ostream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/save_slot.h"
#include "engine/save_slot_format.h"
#include "scene/backlog_view.h"
#include "scene/text_scan.h"
#include "tests/e2e/play_driver.h"

namespace {

using kvtest::Picture;
using kvtest::Rect;

// The sample's window (START: at 12,420, 1000 x 170) and its name plate
// (260 x 60, laid from 6 pixels left of the window and 21 above it); the
// backlog's lines, left of its arrows.
constexpr int kWinX = 12, kWinY = 420;
constexpr Rect kPlate{kWinX - 6, kWinY - 21, 260, 60};
constexpr Rect kWindowArea{kWinX - 6, kWinY - 21, 1006, 170 + 21};
constexpr Rect kLogLines{40, 60, 850, 530};
constexpr pl::Point kRest{300, 560};

// The sample's START up to its jump to the title, the read colour off (a
// page loaded again is compared with itself as first shown), then the
// row's lines, a page after them and a last one.
std::string StartScript(const std::vector<std::string>& body) {
  std::ifstream in(std::string(KIVZO_SOURCE_DIR) + "/demo/scripts/START.txt", std::ios::binary);
  std::string out, line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("^go(", 0) == 0 || line == "::END") break;
    if (line == "readal(1)") line = "readal(0)";
    out += line + "\r\n";
  }
  for (const char* l : {"fill(0,0,0)", "ud(0)", "wndon(0)"}) out += std::string(l) + "\r\n";
  for (const std::string& l : body) out += l + "\r\n";
  for (const char* l : {"", "[ソラ]「つぎのページ。」", "", "[ミナ]「さいごのページ。」", ""}) out += std::string(l) + "\r\n";
  out += "var(%idle)\r\n^wh(%idle==0)\r\nwait(1000)\r\n^endw\r\n::END\r\n";
  return pl::Utf8ToCp932(out);
}

using kvtest::Differ;
using kvtest::Inside;

struct Shape {
  const char* what;
  std::vector<std::string> lines;
  const char* waitOn;  // text of the page at the row's wait
  bool midLine;        // the wait is on a full page in mid-line
  // The voice each record of the wait's backlog page plays ("" none).
  std::vector<std::string> voices;
  const char* platePage;  // a page whose plate the wait's plate must be
  const char* nextOn;     // text of the page the click after the wait brings
};

const char kLong[] = "あいうえおかきくけこさしすせそたちつて";  // 19 characters

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = [] {
    std::string longLine;
    for (int i = 0; i < 7; ++i) longLine += kLong;
    return std::vector<Shape>{
        {"a named line", {"[ソラ]「なまえのあるぎょう。」"}, "なまえのある", false, {""}, nullptr, "つぎのページ"},
        {"a nameless line", {"なまえのないぎょう。"}, "なまえのない", false, {""}, nullptr, "つぎのページ"},
        {"a name given by a variable",
         {"var($hero)", "[ユウ]「なまえをかいたページ。」", "", "$hero=\"ユウ\"", "[\\shero]「へんすうのなまえ。」"},
         "へんすうの", false, {""}, "なまえをかいた", "つぎのページ"},
        {"a cvon voice of an ASCII name, then narration after a command",
         {"var(%x)", "cvon(\"sor001\")", "[ソラ]「こえのある、ぎょう。」", "%x=1", "かぜがふく。"}, "かぜがふく", false,
         {"sor001", ""}, nullptr, "つぎのページ"},
        {"a cvon voice of a Japanese name", {"cvon(\"こえ01\")", "[ソラ]「にほんごのこえ。」"}, "にほんごのこえ", false,
         {"こえ01"}, nullptr, "つぎのページ"},
        {"a voice cue in the line", {"cv(\"mwd\")", "[ミナ]「\\C005ミナのこえ。」"}, "ミナのこえ", false, {"mwd005"},
         nullptr, "つぎのページ"},
        {"a line inside a macro",
         {"^macro(\"SAY\")", "", "[ミナ]「マクロの中の文です。」", "^endm", "SAY", "[ソラ]「マクロのあと。」"},
         "マクロの中", false, {""}, nullptr, "マクロのあと"},
        {"two lines kept apart by a command", {"var(%x)", "ひとつめのぎょう。", "%x=1", "ふたつめのぎょう。"}, "ふたつめ", false,
         {"", ""}, nullptr, "つぎのページ"},
        {"a long line without a name after a short speech",
         {"var(%x)", "[ソラ]「みじかい一言。」", "%x=1", "ながいかたり" + longLine + "おわり。"}, "みじかい", true, {"", ""}, nullptr,
         "おわり。"},
        {"a voiced line that goes on after \"@i\"",
         {"var(%x)", "cvon(\"sor001\")", "[ソラ]「こえのあと、@i", "%x=1", "つづきのかたり。」"}, "つづきの", false,
         {"sor001", ""}, nullptr, "つぎのページ"},
        {"marks written by a variable's text",
         {"var($v,$w)", "$v=\"@Vsor001\"", std::string("$w=\"\x1FLsor001\x1F\""), "なにかが@svおきた@swね。"},
         "なにかが", false, {""}, nullptr, "つぎのページ"},
    };
  }();
  return shapes;
}

void PrintTo(const Shape& s, std::ostream* os) { *os << s.what; }

struct PageShapes : kvtest::PlayDriver, ::testing::WithParamInterface<Shape> {
  void SetUp() override {
    kvtest::PlayDriver::SetUp();
    const std::string voice = folder / "cv/こえ01.wav";
    ASSERT_TRUE(kvtest::WriteFile(voice, ""));
    const std::string cmd = kvtest::ToolPath("gensound") + " wav '" + voice + "' --rate 44100 --channels 1 --seconds 0.3";
    ASSERT_EQ(kvtest::RunCommand(cmd), 0) << cmd;
  }
  bool MidLineWait() {
    return Engine() && !ScreenOpen() && State() == PND_PROMPT_PAGE && Scene().m_Ops[0].code == kTextRevealOp;
  }
  std::function<bool()> AtWait(const Shape& s) {
    return [this, &s] { return (s.midLine ? MidLineWait() : ClickWait()) && PageHas(s.waitOn); };
  }
  std::function<bool()> AtText(const char* utf8) {
    return [this, utf8] { return ClickWait() && PageHas(utf8); };
  }
  // Where a click on each record of the backlog's page lands: the
  // records after the last one that ends an earlier page.
  std::vector<pl::Point> RecordPoints() {
    std::vector<pl::Point> at;
    const CTextWindow& h = Engine()->Tables().m_History;
    for (ValueNode* r = Engine()->Text().Backlog().Head(); r; r = r->next) {
      if (r->type != VT_BACKLOG) continue;
      at.push_back({h.m_nX + r->header[BL_LEFT] + 12, h.m_nY + (r->header[BL_TOP] + r->header[BL_BOTTOM]) / 2});
      if (EndsBacklogPage(*r) && r->next) at.clear();
    }
    return at;
  }
  // The backlog opened at the wait, its picture taken, each record of its
  // page clicked (what channel 2 brought after each click kept), closed.
  void LookAtBacklog(const std::string& what, std::function<bool()> wait, Picture* out,
                     std::shared_ptr<std::vector<std::string>> played) {
    Do("open the backlog " + what, wait, [this] {
      Move(kRest);
      fake.InjectWheel(1);
    });
    Look("the backlog " + what, [this] { return State() == PND_BACKLOG; }, out);
    auto points = std::make_shared<std::vector<pl::Point>>();
    auto since = std::make_shared<std::size_t>(0);
    Do("the records " + what, [] { return true; }, [this, points] { *points = RecordPoints(); });
    for (std::size_t k = 0; k < 4; ++k) {
      // Each click once the voice before it is over.
      Do("click record " + std::to_string(k) + " " + what, [this] { return ChannelName(2).empty(); },
         [this, points, since, k] {
           if (k >= points->size()) return;
           *since = heard[2].size();
           Click((*points)[k]);
         });
      DoSettled("after record " + std::to_string(k) + " " + what, [this] { return State() == PND_BACKLOG; },
                [this, points, since, played, k] {
                  if (k >= points->size()) return;
                  std::string got;
                  for (std::size_t i = *since; i < heard[2].size(); ++i) got += heard[2][i];
                  played->push_back(got);
                },
                20);
    }
    Do("close the backlog " + what, [] { return true; }, [this] { RightClick(kRest); });
  }
};

std::string Cp(const std::string& utf8) { return pl::Utf8ToCp932(utf8); }

TEST_P(PageShapes, RedrawBacklogAndNextClickAreAsBeforeTheSave) {
  const Shape& s = GetParam();
  ASSERT_TRUE(kvtest::WriteFile(folder / "txt/START.TXT", StartScript(s.lines)));
  Picture plate, shown, shownAgain, log, loaded, loadedLog, next, loadedNext;
  std::vector<Rect> cursors, nextCursors;
  auto playedBefore = std::make_shared<std::vector<std::string>>();
  auto playedAfter = std::make_shared<std::vector<std::string>>();
  auto at = std::make_shared<pl::Point>();
  if (s.platePage) {
    Look("the page of the written name", AtText(s.platePage), &plate);
    ClickOn("past it", AtText(s.platePage));
  }
  // On to the wait, by clicks on every line-end wait before it.
  ReadUntil("on to the row's wait", AtWait(s));
  Look("the wait", AtWait(s), &shown, &cursors);
  Do("hide the window", [] { return true; }, [this] { RightClick(kRest); });
  DoSettled("hidden", [this] { return State() == PND_PROMPT_PAGE || State() == PND_FPROMPT; },
            [this] { RightClick(kRest); }, 20);
  Look("shown again", AtWait(s), &shownAgain);
  LookAtBacklog("before the save", AtWait(s), &log, playedBefore);
  DoSettled("quick save", [this, at, &s] { return AtWait(s)() && WindowButton("quicksave", at.get()); },
            [this, at] { Click(*at); });
  DoSettled("saved", AtWait(s), {}, 30);
  ClickOn("the click after the wait", AtWait(s));
  Look("what it brought", AtText(s.nextOn), &next, &nextCursors);
  DoSettled("quick load", [this, at, &s] { return AtText(s.nextOn)() && WindowButton("quickload", at.get()); },
            [this, at] { Click(*at); });
  AnswerYes("the quick load's question");
  Look("the loaded wait", AtWait(s), &loaded);
  LookAtBacklog("after the load", AtWait(s), &loadedLog, playedAfter);
  ClickOn("the click after the loaded wait", AtWait(s));
  Look("what it brought after the load", AtText(s.nextOn), &loadedNext);
  Play();
  ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";

  ASSERT_GT(shown.Lit(kWindowArea), 100);
  EXPECT_EQ(Differ(shownAgain, shown, kWindowArea, cursors), 0) << "the window drawn again is not the window shown";
  if (s.platePage) {
    EXPECT_EQ(Differ(shown, plate, kPlate), 0) << "the plate is not the speaker's written name";
  }
  EXPECT_EQ(Differ(loaded, shown, kWindowArea, cursors), 0) << "the loaded wait is not the window as it was";
  ASSERT_GT(log.Lit(kLogLines), 100);
  EXPECT_EQ(Differ(loadedLog, log, kLogLines), 0) << "the backlog after the load is not as before the save";
  for (const auto& [when, played] : {std::pair{"before the save", playedBefore}, {"after the load", playedAfter}}) {
    SCOPED_TRACE(when);
    ASSERT_EQ(played->size(), s.voices.size()) << "the backlog's page does not hold a record for each line";
    for (std::size_t k = 0; k < s.voices.size(); ++k) {
      if (s.voices[k].empty()) {
        EXPECT_EQ((*played)[k], "") << "record " << k << " has a voice";
      } else {
        EXPECT_NE((*played)[k].find(Cp(s.voices[k])), std::string::npos)
            << "record " << k << " did not play " << s.voices[k] << "; heard: " << (*played)[k];
      }
    }
  }
  EXPECT_EQ(Differ(loadedNext, next, kWindowArea, nextCursors), 0)
      << "the click after the load does not bring what it brought before the save";
}

INSTANTIATE_TEST_SUITE_P(Rows, PageShapes, ::testing::ValuesIn(Shapes()),
                         [](const ::testing::TestParamInfo<Shape>& info) { return "row" + std::to_string(info.index); });

}  // namespace

namespace {

// A speaker name left open is refused when the script is read (its box
// tells it): nothing of the line is shown, neither on the plate nor in the
// window, and the story goes on with the next line.
TEST_F(PageShapes, ANameLeftOpenShowsNothingOfItsLine) {
  ASSERT_TRUE(kvtest::WriteFile(folder / "txt/START.TXT",
                                StartScript({"[ミナ「名前が閉じていない。", "[ソラ]「とじたなまえ。」"})));
  Picture sora;
  auto seen = std::make_shared<bool>(false);
  ReadUntil("on to ソラ's line", [this, seen] {
    if (Engine() && kvtest::Utf8(Engine()->Text().ShownText() + Engine()->Text().SpeakerName()).find("閉じていない") !=
                        std::string::npos)
      *seen = true;
    return AtText("とじた")();
  });
  Look("ソラ's line", AtText("とじた"), &sora);
  Play();
  ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  EXPECT_FALSE(*seen) << "the refused line was shown";
  bool told = false;
  for (const auto& b : fake.boxes) told = told || b.text == Cp("名前表示指定が不正です。");
  EXPECT_TRUE(told) << "the open name was not told";
  // Nothing left of the window's rectangle (the raw line on a plate runs
  // past the screen's left edge).
  EXPECT_EQ(sora.Lit({0, kPlate.y, kPlate.x, kPlate.h}, 1), 0) << "something stands left of the window";
}

}  // namespace

namespace {

// A quick save of an earlier version kept the page with each voiced line
// ended by "\V" and the voice's name. Loaded now, that page shows as it
// was shown (no name drawn), and its record plays the voice.
TEST_F(PageShapes, APageOfAnOlderSaveShowsNoVoiceNameAndKeepsItsVoice) {
  ASSERT_TRUE(kvtest::WriteFile(folder / "txt/START.TXT",
                                StartScript({"cvon(\"sor001\")", "[ソラ]「こえのある、ぎょう。」"})));
  const std::string slotPath = folder / ("save/" + SlotFileName(kQuickSlot));
  Picture shown, loaded, log;
  std::vector<Rect> cursors;
  auto played = std::make_shared<std::vector<std::string>>();
  auto rewritten = std::make_shared<bool>(false);
  auto at = std::make_shared<pl::Point>();
  ReadUntil("on to the voiced line", AtText("こえのある"));
  Look("the voiced line", AtText("こえのある"), &shown, &cursors);
  DoSettled("quick save", [this, at] { return AtText("こえのある")() && WindowButton("quicksave", at.get()); },
            [this, at] { Click(*at); });
  DoSettled("saved", AtText("こえのある"), {}, 30);
  // The slot's page as the earlier version wrote it.
  Do("the slot made older", [] { return true; }, [slotPath, rewritten] {
    const std::string bytes = kvtest::ReadFile(slotPath);
    SlotData slot;
    if (ParseSlot(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), &slot) != SlotParse::kOk) return;
    slot.pageText = Cp("[ソラ]「こえのある、ぎょう。」") + "\\Vsor001";
    std::vector<std::uint8_t> out;
    if (!EncodeSlot(slot, &out)) return;
    *rewritten = kvtest::WriteFile(slotPath, std::string(out.begin(), out.end()));
  });
  ClickOn("on to the next page", AtText("こえのある"));
  DoSettled("quick load", [this, at] { return AtText("つぎのページ")() && WindowButton("quickload", at.get()); },
            [this, at] { Click(*at); });
  AnswerYes("the quick load's question");
  Look("the loaded page", AtText("こえのある"), &loaded);
  auto page = std::make_shared<std::string>();
  Do("the loaded page's text", [] { return true; }, [this, page] { *page = Engine()->Text().PageText(); });
  LookAtBacklog("after the load", AtText("こえのある"), &log, played);
  Play();
  ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  ASSERT_TRUE(*rewritten);
  EXPECT_EQ(Differ(loaded, shown, kWindowArea, cursors), 0) << "the loaded page is not the page as it was shown";
  EXPECT_EQ(page->find("sor001"), std::string::npos) << "the voice's name stands in the page";
  ASSERT_GE(played->size(), 1u);
  EXPECT_NE((*played)[0].find("sor001"), std::string::npos) << "heard: " << (*played)[0];
}

}  // namespace

