// Pages at the edges of their window, in a START of the test's own that
// makes the window exactly as the sample game's START does (its frame, five
// rows under the name plate, its cursors and buttons), over a black scene.
// Each shape of page is played through the same moves:
// - at its wait, the window hidden and shown again is the window as it was;
// - a quick save taken there and loaded after the next move gives back the
//   same window, the same backlog (where the load keeps the page's records:
//   see `logKeptByLoad`), and the same next page on the same move;
// and each has a check of its own:
// - a speech that fills the page in mid-line keeps its voice playing past
//   that page with the voice-stop setting on: the click there does not go
//   past the line;
// - a line that fills the page's last row to its end has its click cursor
//   after its last character, not over the page's first;
// - a list of five choices after a named page and after a nameless line has
//   every choice inside the window, the fifth taken with Down and Return;
// - a long speech in a window of three rows ends with its full stop and its
//   closing bracket on the same row, and no cursor stands outside the window;
// - a text longer than a backlog page goes on on the next backlog page: each
//   row of the history shows the text's characters once, in order, as the
//   font alone draws them.
// A list that cannot fit the window at all is told as a script fault at its
// line, and shows only what the window holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene_interface.h"
#include "graphics/anti_font.h"
#include "tests/e2e/page_oracle.h"
#include "tests/e2e/play_driver.h"

namespace {

using kvtest::Picture;
using kvtest::Rect;

// The sample's window (START: at 12,420, 1000 x 170, text from 36,8, rows
// 32 pixels apart, five rows, 34 characters a row).
constexpr int kWinX = 12, kWinY = 420, kWinH = 170, kHomeX = 36, kHomeY = 8, kPitchY = 32;
// The history window of the sample (over the whole screen, text from 80,76,
// rows 32 pixels apart, 30 characters a row, 14 rows a page).
constexpr int kLogX = 80, kLogY = 76, kLogPerRow = 30;
// Where the pointer rests while a picture is taken: off every window.
constexpr pl::Point kAway{1000, 20};

const char kLong[] = "あいうえおかきくけこさしすせそたちつて";  // 19 characters
std::string Long(int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += kLong;
  return s;
}

std::vector<std::string> StartLines(const std::vector<std::string>& body) {
  std::ifstream in(std::string(KIVZO_SOURCE_DIR) + "/demo/scripts/START.txt", std::ios::binary);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("^go(", 0) == 0 || line == "::END") break;
    // Read text keeps the text colour: a loaded page is compared with
    // itself as first shown.
    if (line == "readal(1)") line = "readal(0)";
    out.push_back(line);
  }
  for (const char* l : {"fill(0,0,0)", "ud(0)", "wndon(0)"}) out.push_back(l);
  for (const std::string& l : body) out.push_back(l);
  for (const char* l : {"var(%idle)", "^wh(%idle==0)", "wait(1000)", "^endw", "::END"}) out.push_back(l);
  return out;
}
std::string Script(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return pl::Utf8ToCp932(out);
}

using kvtest::Differ;
using kvtest::Inside;

// What a row saw on its way.
struct Seen {
  Picture wait, shownAgain, loaded, log, loadedLog, next, loadedNext, firstLogPage;
  std::vector<Rect> cursors, nextCursors;
  std::string page;          // the page text at the wait (UTF-8)
  std::string voiceAtNext;   // the voice channel's sound on the next page
  std::int32_t pick = -1, loadedPick = -1;
  std::vector<Rect> choices;  // the choices' rectangles, relative to the window
  Rect window{};              // the current window at the wait
  Rect cursor{};              // the in-page cursor at the wait, relative to the window
  int choiceCount = 0;
  std::string face;  // the message font's face (CP932)
};

struct PageEdges : kvtest::PlayDriver {
  // The driver's looks take the pointer off the window (and its buttons).
  PageEdges() { lookFrom = kAway; }
  std::vector<std::string> lines;
  void Start(const std::vector<std::string>& body) {
    lines = StartLines(body);
    ASSERT_TRUE(kvtest::WriteFile(folder / "txt/START.TXT", Script(lines)));
  }
  bool MidLineWait() {
    return Engine() && !ScreenOpen() && State() == PND_PROMPT_PAGE && Scene().m_Ops[0].code == kTextRevealOp;
  }
  void HideAndShow(const std::function<bool()>& at, Picture* out) {
    Do("hide the window", at, [this] { RightClick(kAway); });
    DoSettled("hidden", [this] { return Engine()->Tables().CurrentWindow()->m_nState != kWindowShown; },
              [this] { RightClick(kAway); }, 20);
    Look("shown again", at, out);
  }
  void LookAtBacklog(const std::string& what, const std::function<bool()>& at, Picture* out) {
    Do("open the backlog " + what, at, [this] { fake.InjectWheel(1); });
    Look("the backlog " + what, [this] { return State() == PND_BACKLOG; }, out);
  }
  void CloseBacklog(const std::function<bool()>& at) {
    Do("close the backlog", [] { return true; }, [this] { RightClick(kAway); });
    DoSettled("the wait again", at, {}, 10);
  }
  void ClickButton(const std::string& what, const char* action, const std::function<bool()>& at) {
    auto p = std::make_shared<pl::Point>();
    DoSettled(what, [this, at, action, p] { return at() && WindowButton(action, p.get()); }, [this, p] { Click(*p); });
  }
  // Down five times from no highlight, then Return: the fifth choice.
  void TakeTheFifthByKeys(const std::function<bool()>& at) {
    Do("the pointer off the list", at, [this] { Move(kAway); });
    for (int i = 0; i < 5; ++i) DoSettled("Down", at, [this] { Key(pl::DIK_DOWN); }, 6);
    DoSettled("Return", at, [this] { Key(pl::DIK_RETURN); }, 6);
  }
};

// A shape of page and what the row checks besides the shared moves.
struct Shape {
  const char* name;
  std::vector<std::string> body;
  // The wait the row is about, the move on from it and the page it leads to.
  std::function<bool(PageEdges&)> at;
  std::function<void(PageEdges&, std::function<bool()>)> goOn;
  const char* next;
  bool voiceStop = false;
  // The row's own looks (steps) at the wait, before the save.
  std::function<void(PageEdges&, Seen&, std::function<bool()>)> looks;
  std::function<void(const Seen&)> check;
  // A save keeps the page it was taken on, and the load gives back that
  // page's records: a choice list that took a page of its own stands on a
  // page without text, so there is no record to give back, and the rows of
  // such a list do not compare the backlog.
  bool logKeptByLoad = true;
};

void ClickOnText(PageEdges& t, std::function<bool()> at) { t.ClickOn("click on the text", std::move(at)); }

// The window and the choices' places at a choice.
void LookAtChoices(PageEdges& t, Seen& s, std::function<bool()> at) {
  t.Do("the choices' places", std::move(at), [&t, &s] {
    const CTextWindow* w = t.Engine()->Tables().CurrentWindow();
    s.window = {w->m_nX, w->m_nY, w->m_nWidth, w->m_nHeight};
    const CChoiceList& list = t.Engine()->Text().Choices();
    s.choiceCount = list.ChoiceCount();
    for (int i = 0; i < list.ChoiceCount(); ++i) {
      const ChoiceRecord& r = list.Choice(i);
      s.choices.push_back({r.m_nX, r.m_nY, r.m_nWidth, r.m_nHeight});
    }
  });
}
void CheckChoices(const Seen& s) {
  ASSERT_EQ(s.choiceCount, 5);
  for (std::size_t i = 0; i < s.choices.size(); ++i) {
    const Rect& r = s.choices[i];
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= s.window.w && r.y + r.h <= s.window.h)
        << "choice " << i << " at " << r.x << "," << r.y << " " << r.w << "x" << r.h << " lies outside the window "
        << s.window.w << "x" << s.window.h;
  }
  EXPECT_EQ(s.wait.Lit({0, kWinY + kWinH, kvtest::kScreenW, kvtest::kScreenH - kWinY - kWinH}, 1), 0)
      << "something is drawn below the window";
  EXPECT_EQ(s.pick, 4) << "Down five times and Return did not take the fifth choice";
  EXPECT_EQ(s.loadedPick, 4) << "after the load, Down five times and Return did not take the fifth choice";
}
void LookAtCursor(PageEdges& t, Seen& s, std::function<bool()> at) {
  t.Do("the cursor's place", std::move(at), [&t, &s] {
    const CTextWindow* w = t.Engine()->Tables().CurrentWindow();
    s.window = {w->m_nX, w->m_nY, w->m_nWidth, w->m_nHeight};
    s.cursor = {w->m_nPromptCursorX, w->m_nPromptCursorY, w->m_PromptCursor.m_nWidth, w->m_PromptCursor.m_nWidth};
    s.page = t.Page();
  });
}

// Each character of `text` (UTF-8) in the history window's rows from `row`
// on, as the font alone draws it, in the backlog's text colour (0xFFFF00 as
// a GDI colour); the count of characters not drawn in their cells plus the
// text-coloured pixels of the rows outside every character.
int BacklogFaults(const std::string& face, const Picture& pic, const std::vector<std::string>& chars, int row, int rows) {
  if (pic.Empty()) return 1 << 20;
  CAntiFont font;
  LogFontA lf = MakeLogFont(face.c_str(), 24, 700);
  font.SetFont(lf);
  const int pitchX = 1 + font.CellWidth();
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(kvtest::kScreenW) * kvtest::kScreenH, 0);
  const auto ink = [](std::uint32_t p) { return kvtest::NearColour(p, 0x00FFFF, 6); };
  int faults = 0;
  for (std::size_t k = 0; k < chars.size(); ++k) {
    const int x0 = kLogX + static_cast<int>(k % kLogPerRow) * pitchX;
    const int y0 = kLogY + (row + static_cast<int>(k / kLogPerRow)) * kPitchY;
    GlyphCoverage g;
    if (!font.GetGlyph(kvtest::Cp932Code(chars[k]), &g)) return 1 << 20;
    bool drawn = true;
    for (int r = 0; r < g.rows; ++r)
      for (int c = 0; c < g.stride; ++c) {
        const std::uint8_t v = g.bits[static_cast<std::size_t>(r) * g.stride + c];
        const int x = x0 + c, y = y0 + r;
        if (v == 0 || x >= kvtest::kScreenW || y >= kvtest::kScreenH) continue;
        mask[static_cast<std::size_t>(y) * kvtest::kScreenW + x] = 1;
        if (v == 255 && !ink(pic.At(x, y))) drawn = false;
      }
    faults += drawn ? 0 : 1;
  }
  for (int y = kLogY + row * kPitchY; y < kLogY + (row + rows) * kPitchY; ++y)
    for (int x = kLogX; x < kLogX + (kLogPerRow + 1) * pitchX; ++x)
      if (!mask[static_cast<std::size_t>(y) * kvtest::kScreenW + x] && ink(pic.At(x, y))) ++faults;
  return faults;
}

// The long speech of the backlog row: 「 and 479 more characters.
std::string LogSpeech() { return "「" + Long(25) + "あいう」"; }

std::vector<Shape> Shapes() {
  std::vector<Shape> rows;
  rows.push_back({"a voiced speech that fills the page in mid-line",
                  {"cvon(\"sor001\")", "[ソラ]「" + Long(9) + "つづき。」", "[ミナ]「つぎ。」", ""},
                  [](PageEdges& t) { return t.MidLineWait(); },
                  ClickOnText,
                  "つづき",
                  true,
                  {},
                  [](const Seen& s) {
                    EXPECT_NE(s.voiceAtNext.find("sor001"), std::string::npos)
                        << "the click at the full page stopped the speech's voice";
                  }});
  // 「, 133 characters, ん and 」: the four rows under the plate, full.
  rows.push_back({"a line that fills the last row to its end",
                  {"[ソラ]「" + Long(7) + "ん」", "[ミナ]「つぎ。」", ""},
                  [](PageEdges& t) { return t.ClickWait() && t.PageHas("ん」") && !t.PageHas("つぎ"); },
                  ClickOnText,
                  "つぎ",
                  false,
                  LookAtCursor,
                  [](const Seen& s) {
                    EXPECT_EQ(s.cursor.y, kHomeY + 4 * kPitchY) << "the cursor is not on the last row";
                    EXPECT_GT(s.cursor.x, kHomeX + 33 * 25) << "the cursor is not after the row's last character";
                    EXPECT_LE(s.cursor.x + s.cursor.w, s.window.w) << "the cursor stands outside the window";
                    // The page's first character, 「 at the second row's start,
                    // as on the next page, which starts with 「 there too.
                    const Rect first{kWinX + kHomeX - 2, kWinY + kHomeY + kPitchY, 27, kPitchY};
                    EXPECT_EQ(Differ(s.wait, s.next, first), 0) << "the page's first character is drawn over";
                  }});
  const std::string list = "/いち/に/さん/よん/ご//";
  for (const char* before : {"[ソラ]「なまえのあるページ。」", "はじめは語り。"}) {
    rows.push_back({before[0] == '[' ? "five choices after a named page" : "five choices after a nameless line",
                    {before, list, "%pick=%reg", "[ミナ]「えらんだ。」", ""},
                    [](PageEdges& t) { return t.Choosing(); },
                    [](PageEdges& t, std::function<bool()> at) { t.TakeTheFifthByKeys(at); },
                    "えらんだ",
                    false,
                    LookAtChoices,
                    CheckChoices,
                    false});
  }
  // A window of three rows (a name and two rows of 15 characters), its
  // quick save and load buttons inside it: 「 and 89 characters fill three
  // pages, the full stop and the closing bracket hang past the last one.
  rows.push_back({"a long speech in a three-row window",
                  {"wndoff(0)", "wnd(0,6,\"\",0,0)", "wnd(0,9,\"\")", "wnd(0,2,300,200)", "wnd(0,1,450,130)",
                   "wnd(0,4,20,8,6,1,3,15)", "wnd(0,9,\"sb_quicksave\",\"quicksave\",300,6)",
                   "wnd(0,9,\"sb_quickload\",\"quickload\",366,6)", "ud(0)", "wndon(0)",
                   "[ソラ]「" + Long(4) + "あいうえおかきくけこさしす。」", "[ミナ]「つぎ。」", ""},
                  [](PageEdges& t) { return t.ClickWait() && t.PageHas("」") && !t.PageHas("つぎ"); },
                  ClickOnText,
                  "つぎ",
                  false,
                  LookAtCursor,
                  [](const Seen& s) {
                    EXPECT_NE(s.page.find("す。」"), std::string::npos)
                        << "the speech's last page does not hold its last characters: " << s.page;
                    EXPECT_TRUE(s.cursor.x >= 0 && s.cursor.y >= 0 && s.cursor.x + s.cursor.w <= s.window.w &&
                                s.cursor.y + s.cursor.h <= s.window.h)
                        << "the cursor at " << s.cursor.x << "," << s.cursor.y << " lies outside the window";
                    // Nothing right of the window.
                    const Rect right{s.window.x + s.window.w, s.window.y, 200, s.window.h};
                    EXPECT_EQ(s.wait.Lit(right, 1), 0) << "something is drawn right of the window";
                  },
                  true});
  rows.push_back({"a text longer than a backlog page",
                  {"[ソラ]" + LogSpeech(), "[ミナ]「つぎ。」", ""},
                  [](PageEdges& t) { return t.ClickWait() && t.PageHas("あいう」") && !t.PageHas("つぎ"); },
                  ClickOnText,
                  "つぎ",
                  false,
                  [](PageEdges& t, Seen& s, std::function<bool()> at) {
                    // The view opens on the page being read; one page back
                    // is the page before it.
                    t.Do("the font", at, [&t, &s] { s.face = t.Engine()->MessageFontFace(); });
                    t.LookAtBacklog("on the page being read", at, &s.log);
                    t.Do("one page back", [] { return true; }, [&t] { t.fake.InjectWheel(1); });
                    t.Look("the page before", [&t] { return t.State() == PND_BACKLOG; }, &s.firstLogPage);
                    t.CloseBacklog(at);
                  },
                  {},
                  true});
  return rows;
}

TEST_F(PageEdges, EachShapeKeepsItsWindowBacklogAndNextPageThroughHidingAndAQuickLoad) {
  const std::vector<Shape> shapes = Shapes();
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    steps.clear();
    heard[2].clear();
    Start(shape.body);
    if (shape.voiceStop) {
      CSettings settings = FactorySettings();
      settings.m_bVoiceStop = 1;
      WriteSettings(settings);
    }
    Seen s;
    const std::function<bool()> at = [this, &shape] { return shape.at(*this); };
    const std::function<bool()> next = WaitOn(shape.next);
    ReadUntil("read on to the wait", at);
    Look("the wait", at, &s.wait, &s.cursors);
    if (shape.looks) shape.looks(*this, s, at);
    if (!shape.voiceStop) {
      HideAndShow(at, &s.shownAgain);
      LookAtBacklog("before the save", at, &s.log);
      CloseBacklog(at);
    }
    ClickButton("quick save", "quicksave", at);
    DoSettled("saved", at, {}, 30);
    shape.goOn(*this, at);
    Do("on the next page", next, [this, &s] {
      s.voiceAtNext = ChannelName(2);
      s.pick = Var("pick");
    });
    Look("the next page", next, &s.next, &s.nextCursors);
    // A voiced page's backlog, taken where its voice was heard: the same
    // records on the same backlog page as at the wait.
    if (shape.voiceStop) {
      LookAtBacklog("before the load", next, &s.log);
      CloseBacklog(next);
    }
    ClickButton("quick load", "quickload", next);
    AnswerYes("the quick load's question");
    Look("the loaded wait", at, &s.loaded);
    if (shape.voiceStop) HideAndShow(at, &s.shownAgain);
    if (shape.logKeptByLoad) {
      LookAtBacklog("after the load", at, &s.loadedLog);
      CloseBacklog(at);
    }
    shape.goOn(*this, at);
    Do("on the next page after the load", next, [this, &s] { s.loadedPick = Var("pick"); });
    Look("the next page after the load", next, &s.loadedNext);
    Play();
    ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";

    const std::vector<Rect> cursors = s.cursors;
    EXPECT_EQ(Differ(s.wait, s.shownAgain, kvtest::kWholeScreen, cursors), 0)
        << "hiding and showing the window changed it";
    EXPECT_EQ(Differ(s.wait, s.loaded, kvtest::kWholeScreen, cursors), 0) << "the loaded wait is not the wait as it was";
    const Rect logLines{40, 60, 850, 530};
    ASSERT_GT(s.log.Lit(logLines), 100) << "the backlog shows nothing";
    if (shape.logKeptByLoad) {
      EXPECT_EQ(Differ(s.log, s.loadedLog, logLines), 0) << "the backlog after the load is not as before the save";
    }
    EXPECT_EQ(Differ(s.next, s.loadedNext, kvtest::kWholeScreen, s.nextCursors), 0)
        << "the move after the load does not show what it showed before the save";
    if (shape.check) shape.check(s);
    if (std::string(shape.name) == "a text longer than a backlog page") {
      // The speech after its name: 300 characters in the ten rows under the
      // name on one backlog page, the 180 after them on the next.
      const std::vector<std::string> chars = kvtest::Utf8Chars(LogSpeech());
      ASSERT_EQ(chars.size(), 480u);
      const std::vector<std::string> first(chars.begin(), chars.begin() + 300), rest(chars.begin() + 300, chars.end());
      EXPECT_EQ(BacklogFaults(s.face, s.firstLogPage, first, 1, 12), 0)
          << "the backlog page before does not show the speech's first 300 characters once, in order";
      EXPECT_EQ(BacklogFaults(s.face, s.log, rest, 0, 13), 0)
          << "the backlog page being read does not show the speech's last 180 characters once, in order";
    }
  }
}

// Six choices cannot fit a window of five rows: the script is told at the
// list's line, and the five that fit are shown inside the window and can be
// taken.
TEST_F(PageEdges, AListLongerThanTheWindowIsAScriptFaultAtItsLine) {
  Start({"[ソラ]「なまえのあるページ。」", "/いち/に/さん/よん/ご/ろく//", "%pick=%reg", "[ミナ]「えらんだ。」", ""});
  const std::size_t listLine =
      static_cast<std::size_t>(std::find(lines.begin(), lines.end(), "/いち/に/さん/よん/ご/ろく//") - lines.begin()) + 1;
  Seen s;
  const std::function<bool()> at = [this] { return Choosing(); };
  ReadUntil("read on to the choices", at);
  Look("the choices", at, &s.wait);
  LookAtChoices(*this, s, at);
  TakeTheFifthByKeys(at);
  Do("the line after the choice", WaitOn("えらんだ"), [this, &s] { s.pick = s.loadedPick = Var("pick"); });
  testing::internal::CaptureStderr();
  Play();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  CheckChoices(s);
  EXPECT_NE(err.find("START:" + std::to_string(listLine) + ": [デバッグ] "), std::string::npos)
      << "no script fault at the list's line " << listLine << ":\n"
      << err;
}

}  // namespace
