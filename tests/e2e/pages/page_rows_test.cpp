// The message window's page as the player sees it, in a game of the test's
// own with the sample game's window (five rows under a name plate that
// covers the top row's left end), over a still scene and over a scene with
// a picture whose mouth moves (redrawn every render tick):
// - the name plate shows the speaker of the line being read, and nothing
//   under a line without a speaker, like the plate of a page known to be
//   that speaker's;
// - a page's text lies in the rows the window's layout gives: under a
//   leading name from the second row, one empty row between two speeches,
//   and a line that would not fit starts a page of its own instead of
//   going over the plate or over older text;
// - `cls` takes the page's text away for good: the chapter card shown by
//   "\i" and `pause` waits for its click, and the next line's page looks
//   like a page that holds that line alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/kiv_base.h"
#include "engine/scene_interface.h"
#include "engine/script_engine.h"
#include "platform/input.h"
#include "platform/text.h"
#include "scene/message_text.h"
#include "scene/pending.h"
#include "tests/e2e/scene_script_fixture.h"
#include "tests/e2e/sample_window.h"

namespace {

using kvtest::Picture;
using kvtest::Texts;
using kvtest::Utf8;

// The sample game's window (without its frame picture) and its name plate.
using W = kvtest::SampleWindow;
constexpr int kWinX = W::kX, kWinY = W::kY, kHomeX = W::kHomeX, kHomeY = W::kHomeY, kPitchY = W::kPitchY,
              kRows = W::kRows;
constexpr int kPlateX = W::kPlate.x, kPlateY = W::kPlate.y, kPlateW = W::kPlate.w, kPlateH = W::kPlate.h;
constexpr int kTextRight = 1000;
std::vector<std::string> WindowLines() {
  std::vector<std::string> out = {"fnt(24,0xFFFFFF,0,0)", "wnd(1)"};
  for (const std::string& l : W::Lines(nullptr)) out.push_back(l);
  return out;
}
const std::vector<std::string> kWindow = WindowLines();

bool Ink(std::uint32_t p) { return Picture::R(p) > 160 && Picture::G(p) > 160 && Picture::B(p) > 160; }

// Text-coloured pixels of row r, from x on.
int RowInk(const Picture& pic, int row, int fromX) {
  int n = 0;
  const int y0 = kWinY + kHomeY + row * kPitchY;
  for (int y = y0; y < y0 + kPitchY; ++y)
    for (int x = fromX; x < kTextRight; ++x) n += Ink(pic.Rgb(x, y)) ? 1 : 0;
  return n;
}
// The top row's own part: right of the plate, which holds the name.
int RowFrom(int row) { return row == 0 ? kPlateX + kPlateW + 4 : kWinX + kHomeX; }

// Pixels that differ between two pictures in a rectangle.
int Differ(const Picture& a, const Picture& b, int x0, int y0, int w, int h) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) n += a.Rgb(x, y) != b.Rgb(x, y) ? 1 : 0;
  return n;
}

struct Wait {
  std::string page;  // the page text (UTF-8) at the wait
  std::uint32_t state = 0;
  Picture pic;
};

// The last line of a page text ("\n" escapes between its lines, "\f" at
// the page's end).
std::string LastLine(std::string page) {
  while (page.size() >= 2 && (page.compare(page.size() - 2, 2, "\\n") == 0 || page.compare(page.size() - 2, 2, "\\f") == 0))
    page.resize(page.size() - 2);
  const std::size_t at = page.rfind("\\n");
  return at == std::string::npos ? page : page.substr(at + 2);
}

struct PageRows : kvtest::SceneScript {
  std::vector<Wait> waits;

  // The scene: a black background, with the mouth picture (two frames
  // taking turns) when `animated`, well away from the window.
  std::vector<std::string> Scene(bool animated) {
    MakeBackground("bg.bmp", "FF000000");
    // Made before the run, so the fixture keeps it: an opaque plate.
    MakePicture("namewnd1.abm", "variant 32\nsize 260 60\nfill 15600 FF402060\n");
    MakePicture("namecell1.bmp", "variant 24\nsize 260 60\nfill 15600 FF402060\n");
    std::vector<std::string> s = {"mode(1)", "var(%done)", "spr(3)", "bgon(\"bg\",0,0)"};
    if (animated) {
      MakePicture("T1mouth.abm",
                  "variant 1\nsize 64 64\nframe\nfill 4096 FFC00000\nframe\nfill 4096 FF0000C0\nseq 0 0 0 1 1 1\n");
      s.push_back("chon(1,\"T1mouth\",700,60,0,0)");
    }
    s.push_back("ud(0)");
    for (const std::string& l : kWindow) s.push_back(l);
    s.push_back("wndon(0)");
    return s;
  }

  // Runs the lines after the scene; every wait for a click (a line's end,
  // a page's end, `pause`) is looked at 0.4 s after it began (a dozen render
  // ticks: the
  // animation has drawn the page again by then) and then clicked away.
  void RunPages(bool animated, const std::vector<std::string>& lines) {
    std::vector<std::string> all = Scene(animated);
    for (const std::string& l : lines) all.push_back(l);
    all.push_back("%done=1");
    startScript = pl::Utf8ToCp932(Script(all));
    int since = -1, releaseAt = -1;
    std::string lastKey;
    bool quitting = false;
    onPump = [&, this](int n) {
      if (n == releaseAt) fake.InjectMouseButton(pl::MOUSE_LEFT, false, {600, 575});
      if (quitting || !Engine()) return;
      if (Var("done") == 1) {
        quitting = true;
        QuitYes();
        return;
      }
      const std::uint32_t st = ::Scene().m_nPendingState;
      if (st != PND_PROMPT_PAGE && st != PND_FPROMPT && st != PND_PAUSE) {
        since = -1;
        lastKey.clear();
        return;
      }
      // What the window holds: the page's text and the part of the line
      // revealed so far (it tells the waits apart).
      std::string page = Engine()->Text().PageText();
      CScriptEngine& eng = Engine()->Script();
      const CScriptFrame& f = eng.DeepestFrame();
      if (::Scene().m_Ops[0].code == kTextRevealOp && f.m_nLineStart < f.m_nCursor && f.m_nCursor <= eng.m_LineBuf.size())
        page += eng.m_LineBuf.substr(f.m_nLineStart, f.m_nCursor - f.m_nLineStart);
      page = Utf8(page);
      const std::string key = std::to_string(st) + page;
      if (key != lastKey) {
        lastKey = key;
        since = n;
      }
      if (n - since != 400) return;
      waits.push_back({page, st, Presented()});
      fake.InjectMouseButton(pl::MOUSE_LEFT, true, {600, 575});
      releaseAt = n + 40;
    };
    Run();
  }

  // The first wait whose page's last line holds `token`.
  const Wait* At(const std::string& token) const {
    for (const Wait& w : waits)
      if (LastLine(w.page).find(token) != std::string::npos && !w.pic.Empty()) return &w;
    return nullptr;
  }
  std::string Seen() const {
    std::string s;
    for (const Wait& w : waits) s += std::to_string(w.state) + ": " + w.page + "\n";
    return s;
  }
};

struct SceneKind {
  const char* what;
  bool animated;
};
const SceneKind kScenes[] = {{"still scene", false}, {"animated mouth", true}};

// ---------------------------------------------------------------- the plate

struct NamePlate : PageRows, ::testing::WithParamInterface<SceneKind> {};

TEST_P(NamePlate, ShowsTheSpeakerOfTheLineBeingRead) {
  RunPages(GetParam().animated, {
                                    "[ソラ]「ソラだけのページ。」", "",        //
                                    "[ミナ]「ミナだけのページ。」", "",        //
                                    "[]語りだけのページ。", "",                //
                                    "[ソラ]「ソラが先。」", "[ミナ]「ミナが後。」", "",  //
                                    "[ミナ]「ミナの次に」", "[]語りが来る。", "",
                                });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(OtherBoxes().empty()) << Texts(fake.boxes);
  const Wait* sora = At("ソラだけ");
  const Wait* mina = At("ミナだけ");
  const Wait* none = At("語りだけ");
  ASSERT_TRUE(sora && mina && none) << Seen();
  auto plate = [](const Wait& a, const Wait& b) { return Differ(a.pic, b.pic, kPlateX, kPlateY, kPlateW, kPlateH); };
  // The names tell the plates apart.
  ASSERT_GT(plate(*sora, *mina), 50);
  ASSERT_GT(plate(*none, *mina), 50);
  const struct {
    const char* token;  // the line being read at the wait
    const Wait* like;   // the plate it must show
    const char* name;
  } cases[] = {
      {"ソラが先", sora, "ソラ"},
      {"ミナが後", mina, "ミナ"},
      {"ミナの次に", mina, "ミナ"},
      {"語りが来る", none, "no name"},
  };
  for (const auto& c : cases) {
    const Wait* w = At(c.token);
    ASSERT_NE(w, nullptr) << c.token << "\n" << Seen();
    EXPECT_EQ(plate(*w, *c.like), 0) << "the plate under 「" << c.token << "」 is not that of " << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, NamePlate, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<SceneKind>& i) { return kvtest::CaseName(i.param.what); });

// ---------------------------------------------------------------- the rows

struct RowCase {
  const char* what;
  std::vector<std::string> lines;
  // At the wait on the text line holding the token (the last one shown),
  // the rows with text; every other row is empty.
  std::vector<std::pair<const char*, std::vector<int>>> expect;
};

const char kLong[] = "あいうえおかきくけこさしすせそたちつて";  // 19 characters, one row

const RowCase kRowCases[] = {
    {"three speeches",
     {std::string("[ソラ]「一") + kLong + "」", std::string("[ミナ]「二") + kLong + "」",
      std::string("[ソラ]「三") + kLong + "」", ""},
     {{"一", {1}}, {"二", {1, 3}}, {"三", {1}}}},
    {"five lines under no name",
     {std::string("[]一") + kLong, std::string("二") + kLong, std::string("三") + kLong, std::string("四") + kLong,
      std::string("五") + kLong, ""},
     {{"四", {1, 2, 3, 4}}, {"五", {1}}}},
    {"a long speech past the last row",
     {std::string("[ソラ]「一") + kLong + kLong + "」", std::string("[ミナ]「二") + kLong + kLong + "終」", ""},
     {{"一", {1, 2}}, {"二", {1, 2, 4}}, {"終", {1}}}},
    {"a speech after narration", {std::string("[]一") + kLong, std::string("[ミナ]「二") + kLong + "」", ""},
     {{"一", {1}}, {"二", {1, 3}}}},
    {"lines without a name", {std::string("一") + kLong, std::string("二") + kLong, ""}, {{"二", {0, 1}}}},
    {"six lines without a name",
     {std::string("一") + kLong, std::string("二") + kLong, std::string("三") + kLong, std::string("四") + kLong,
      std::string("五") + kLong, std::string("六") + kLong, ""},
     {{"五", {0, 1, 2, 3, 4}}, {"六", {0}}}},
};

struct RowRun {
  const RowCase* rows;
  const SceneKind* scene;
};
std::vector<RowRun> RowRuns() {
  std::vector<RowRun> out;
  for (const RowCase& r : kRowCases)
    for (const SceneKind& s : kScenes) out.push_back({&r, &s});
  return out;
}

struct TextRows : PageRows, ::testing::WithParamInterface<RowRun> {};

TEST_P(TextRows, EachLineLiesInItsRow) {
  const RowCase& c = *GetParam().rows;
  RunPages(GetParam().scene->animated, c.lines);
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(OtherBoxes().empty()) << Texts(fake.boxes);
  for (const auto& [token, rows] : c.expect) {
    SCOPED_TRACE(token);
    const Wait* w = At(token);
    ASSERT_NE(w, nullptr) << Seen();
    for (int r = 0; r < kRows; ++r) {
      const bool wanted = std::find(rows.begin(), rows.end(), r) != rows.end();
      const int ink = RowInk(w->pic, r, RowFrom(r));
      if (wanted)
        EXPECT_GT(ink, 150) << "no text in row " << r << "; page " << w->page;
      else
        EXPECT_EQ(ink, 0) << "text in row " << r << "; page " << w->page;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextRows, ::testing::ValuesIn(RowRuns()),
                         [](const ::testing::TestParamInfo<RowRun>& i) {
                           return kvtest::CaseName(i.param.rows->what) + "_" + kvtest::CaseName(i.param.scene->what);
                         });

// ---------------------------------------------------------------- cls

struct ClearedCard : PageRows, ::testing::WithParamInterface<SceneKind> {};

TEST_P(ClearedCard, PauseWaitsAndTheNextLineStandsAlone) {
  RunPages(GetParam().animated, {
                                    "[]第二章　雨の帰り道\\i",
                                    "pause()",
                                    "cls(0)",
                                    "wndoff(0)",
                                    "wndon(0)",
                                    "[ミナ]「あ、雨。」",
                                    "",
                                    "[ミナ]「あ、雨。」",
                                    "",
                                });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(OtherBoxes().empty()) << Texts(fake.boxes);
  // The card stood in its row until the click that `pause` waited for.
  const Wait* card = nullptr;
  for (const Wait& w : waits)
    if (w.state == PND_PAUSE) card = &w;
  ASSERT_NE(card, nullptr) << "pause did not wait; waits:\n" << Seen();
  EXPECT_GT(RowInk(card->pic, 1, RowFrom(1)), 150) << "the card is not shown while pause waits";
  // The line after `cls`: its page, a dozen ticks on, is that of the same
  // line on a page of its own (the second one), card and all.
  std::vector<const Wait*> lines;
  for (const Wait& w : waits)
    if (w.state != PND_PAUSE && w.page.find("雨。") != std::string::npos) lines.push_back(&w);
  ASSERT_GE(lines.size(), 2u) << Seen();
  const Wait& first = *lines.front();
  const Wait& alone = *lines.back();
  EXPECT_EQ(first.page.find("第二章"), std::string::npos) << "the card is still in the page text: " << first.page;
  EXPECT_EQ(Differ(first.pic, alone.pic, kPlateX, kPlateY, kTextRight - kPlateX, kWinY + 170 - kPlateY), 0)
      << "the page after cls differs from the line's own page";
}

INSTANTIATE_TEST_SUITE_P(Scenes, ClearedCard, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<SceneKind>& i) { return kvtest::CaseName(i.param.what); });

}  // namespace
