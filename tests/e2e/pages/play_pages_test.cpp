// Every page of the sample game as the player reads it, on the fake
// backend: both routes from the start button to their endings, stopping
// at each click wait and pause the scripts make, where the presented
// picture must show the speaker of the line being read on the plate and
// each text line of the page once, in its row, in order, with nothing else
// in the text area (the page as the scripts write it, drawn by the font on
// its own; tests/e2e/page_oracle.h). The same page must come back after a
// quick load mid-page, after the save screen, after a slot load from the
// title, and the title after a return from every chapter and at a route's
// end must be the title as first shown. A second start of the program over
// the same save folder keeps the text speed, the persistent variables and
// the read marks, and shows its pages right (read text in the read colour).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "screens/save_mode.h"
#include "tests/e2e/page_oracle.h"
#include "tests/e2e/play_driver.h"

namespace {

using kvtest::PageMoment;
using kvtest::Picture;
using kvtest::Rect;

constexpr pl::Point kTitleStart{262 + 60, 264 + 20}, kTitleLoad{262 + 60, 318 + 20}, kTitleConfig{522 + 60, 372 + 20};
constexpr pl::Point kConfigSpeed1{575 + 16, 271 + 16}, kConfigReturn{437 + 76, 547 + 24};
constexpr pl::Point kPanelYes{357 + 72, 303 + 32};
// Away from every control of the title and the window.
constexpr pl::Point kAside{1010, 380};
constexpr Rect kSaveBack{20, 480, 480, 110};
pl::Point Slot(int row) { return {526 + 248, 54 + 49 * row + 24}; }

struct PlayPages : kvtest::PlayDriver {
  std::unique_ptr<kvtest::PageOracle> oracle;
  std::vector<std::string> faults;
  Picture firstTitle;
  std::string dumpDir;

  kvtest::PageOracle& Oracle() {
    if (!oracle) oracle = std::make_unique<kvtest::PageOracle>(Engine()->MessageFontFace());
    return *oracle;
  }

  // The speaker of the page's last line: its own name, or the name of the
  // text it goes on from.
  static std::string Speaker(const PageMoment& m) {
    for (auto t = m.page.rbegin(); t != m.page.rend(); ++t)
      if (t->named) return t->speaker;
    return {};
  }
  // The window's buttons and its two click-wait cursors are no text.
  std::vector<Rect> Furniture() {
    std::vector<Rect> out;
    const CTextWindow* w = Engine()->Tables().CurrentWindow();
    if (!w) return out;
    for (const auto& b : w->m_Buttons) {
      const CLayerImage& img = b->m_Image;
      out.push_back({w->m_nX + img.m_nX - 2, w->m_nY + img.m_nY - 2, img.m_nWidth + 4, img.m_nHeight / 3 + 4});
    }
    return out;
  }
  // Inside the name plate's light border (the sample's plate stands over
  // the window's top-left corner, from its top down 36 pixels).
  Rect Plate() {
    const kvtest::WindowLayout& L = Oracle().Layout();
    return {L.x, L.y + 1, 246, 33};
  }

  void Dump(const Picture& pic, const std::string& name) {
    if (dumpDir.empty() || pic.Empty()) return;
    std::string out = "P6\n1024 600\n255\n";
    for (std::uint32_t p : pic.px) {
      out += static_cast<char>(kvtest::ChannelOf(p, 2));
      out += static_cast<char>(kvtest::ChannelOf(p, 1));
      out += static_cast<char>(kvtest::ChannelOf(p, 0));
    }
    kvtest::WriteFile(dumpDir + "/" + name + ".ppm", out);
  }

  // Checks the presented page against the moment.
  void CheckPage(const PageMoment& m, const std::string& label, bool readOnly = false) {
    const Picture pic = Presented();
    std::vector<Rect> skip = Furniture();
    const Rect plate = Plate();
    skip.push_back(plate);
    std::string f = Oracle().CheckRows(pic, m, skip.data(), static_cast<int>(skip.size()), readOnly);
    const std::string p = Oracle().CheckPlate(pic, Speaker(m), plate, m.fontSize);
    if (!p.empty()) f += p;
    static int n = 0;
    Dump(pic, std::to_string(n++) + (f.empty() ? "" : "_bad"));
    if (!f.empty()) faults.push_back(label + " " + m.Describe() + ": " + f);
    ++checked;
  }
  int checked = 0;

  bool AtMoment(const PageMoment& m) {
    if (ScreenOpen() || QuestionOpen() || MovieShown() || Scene().m_Ops[0].code != 0) return false;
    const std::uint32_t s = State();
    return m.pause ? s == PND_PAUSE : (s == PND_PROMPT_PAGE || s == PND_FPROMPT);
  }
  bool InAWait() {
    const std::uint32_t s = State();
    return s == PND_PROMPT_PAGE || s == PND_FPROMPT || s == PND_PAUSE;
  }

  // Reads to moment `k` of the route (answering a choice or the buttons on
  // the way by the route's picks) and checks it there.
  void ReadTo(const kvtest::RouteWalker& route, std::size_t k, const std::string& label, bool readOnly = false) {
    const PageMoment& m = route.moments[k];
    auto clickAt = std::make_shared<int>(-1);
    auto point = std::make_shared<pl::Point>();
    DoSettled(
        label + " " + m.where,
        [this, &route, &m, clickAt, point] {
          if (*clickAt >= 0) {
            if (fake.pumps >= *clickAt) {
              *clickAt = -1;
              Click(*point, 0);
            }
            return false;
          }
          const int pick = m.picksBefore > 0 ? route.picks[m.picksBefore - 1] : 0;
          if (Choosing()) {
            const CTextWindow* w = Engine()->Tables().CurrentWindow();
            CMessageText& text = Engine()->Text();
            if (w && pick < text.ChoiceCount()) {
              const ChoiceRecord& r = text.Choice(pick);
              *point = {w->m_nX + r.m_nX + 8, w->m_nY + r.m_nY + r.m_nHeight / 2};
              Move(*point);
              *clickAt = fake.pumps + 6;
            }
            return false;
          }
          if (ScriptButton(pick, point.get())) {
            Move(*point);
            *clickAt = fake.pumps + 6;
            return false;
          }
          if (MovieShown() && fake.pumps % 300 == 0) RightClick();
          return AtMoment(m);
        },
        [this, &m, label, readOnly] { CheckPage(m, label, readOnly); }, 120, 60000);
  }
  // A click on the text, and the wait is left.
  void ClickOn(const std::string& what) {
    Do(what, [] { return true; }, [this] { Click(kTextArea); });
    Do(what + " (left)", [this] { return !InAWait() || ScreenOpen(); });
  }
  void ReadRange(const kvtest::RouteWalker& route, std::size_t from, std::size_t to, const std::string& label,
                 bool readOnly = false) {
    for (std::size_t k = from; k < to; ++k) {
      ReadTo(route, k, label, readOnly);
      ClickOn("past " + route.moments[k].where);
    }
  }

  bool TitleUp() {
    const CLayerImage* s = Engine() ? Engine()->Tables().SpriteAt(0) : nullptr;
    return State() == PND_BUTTON && !ScreenOpen() && s && std::string(s->m_szName) == "title";
  }
  // The title, settled with the pointer aside. The first one of a run is
  // kept as that run's reference; the others are compared with a
  // reference: the first title of this run, or (`withSaves`: the load
  // button lights up once a save exists) the first title of the second
  // start, which opens over the saves; those are compared at the end.
  std::vector<std::pair<std::string, Picture>> laterTitles;
  Picture secondTitle;
  void TitleCheck(const std::string& what, bool withSaves = false) {
    DoSettled(what, [this] { return TitleUp(); }, [this] { Move(kAside); }, 30, 60000);
    Pause(20);
    Do(what + " (pointer moved again)", [] { return true; }, [this] { Move({kAside.x - 8, kAside.y + 8}); });
    DoSettled(
        what + " (settled)", [this] { return TitleUp(); },
        [this, what, withSaves] {
          const Picture pic = Presented();
          if (firstTitle.Empty()) {
            firstTitle = pic;
            return;
          }
          if (withSaves) {
            laterTitles.emplace_back(what, pic);
            return;
          }
          CompareTitle(what, pic, firstTitle);
        },
        30);
  }
  void CompareTitle(const std::string& what, const Picture& pic, const Picture& reference) {
    ++checked;
    const int d = pic.Differs(reference, kvtest::kWholeScreen, 2);
    if (d == 0) return;
    // Where: the box around the points that differ.
    int x0 = kvtest::kScreenW, y0 = kvtest::kScreenH, x1 = 0, y1 = 0;
    for (int y = 0; y < kvtest::kScreenH; y += 4)
      for (int x = 0; x < kvtest::kScreenW; x += 4)
        if (!kvtest::NearColour(pic.At(x, y), reference.At(x, y), 2))
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    Dump(pic, "title_bad_" + std::to_string(checked));
    faults.push_back(what + ": the title differs from its first picture at " + std::to_string(d) +
                     " sample points within " + std::to_string(x0) + "," + std::to_string(y0) + " - " +
                     std::to_string(x1) + "," + std::to_string(y1));
  }
  // Saves the page into a slot by the save screen and comes back to it.
  void SaveInto(int row) {
    ClickWindowButton("the save screen", "savemenu");
    Do("the save screen is up",
       [this] { return ScreenOpen() && fake.pumps % 8 == 0 && ShowsBitmap(Presented(), "save_bk.bmp", kSaveBack) > 0.95; },
       [this, row] { Click(Slot(row)); });
    DoSettled("the comment field", [this] { return Engine()->m_SaveMode.m_bCommentShown != 0; }, {}, 10);
    Pause(30);
    Do("save", [] { return true; }, [this] { Click(kPanelYes); });
    DoSettled("saved", [this] { return ScreenOpen() && !Engine()->m_SaveMode.m_bCommentShown; }, [this] { RightClick(); },
              20);
    DoSettled("back in the story", [this] { return ClickWait() || (State() == PND_PAUSE && !ScreenOpen()); }, {}, 20);
  }
  // The menu's return to the title, answered yes; the title checked.
  void ReturnToTitle(const std::string& from) {
    Do("menu: back to the title from " + from, [] { return true; }, [this] { fake.InjectMenuChoice(IDM_TITLE); });
    AnswerYes("the title question");
    // The question's yes button lies over a title button: the pointer
    // leaves it before the title's buttons come (their hover is not what
    // is looked at here).
    Do("the pointer aside", [] { return true; }, [this] { Move(kAside); });
    TitleCheck("the title after the return from " + from, true);
  }
  // Loads a slot from the title's load screen.
  void LoadFromTitle(int row) {
    Do("the load button", [this] { return TitleUp(); }, [this] { Click(kTitleLoad); });
    Do("the load screen is up",
       [this] { return ScreenOpen() && fake.pumps % 8 == 0 && ShowsBitmap(Presented(), "load_bk.bmp", kSaveBack) > 0.95; },
       [this, row] { Click(Slot(row)); });
    Pause(30);
    Do("load it", [] { return true; }, [this] { Click(kPanelYes); });
  }
  // The moment whose text holds `utf8`, from `from` on.
  static std::size_t MomentWith(const kvtest::RouteWalker& r, const char* utf8, std::size_t from = 0) {
    for (std::size_t k = from; k < r.moments.size(); ++k) {
      const PageMoment& m = r.moments[k];
      std::string last;
      for (const std::string& c : m.page.back().alts[0]) last += c;
      if (last.find(utf8) != std::string::npos) return k;
    }
    ADD_FAILURE() << "no page of the route holds " << utf8;
    return r.moments.size();
  }
};

TEST_F(PlayPages, EveryPageOfBothRoutesShowsItsSpeakerAndItsLinesAfterLoadsReturnsAndASecondStart) {
  // With KIVZO_PAGE_DUMP set to a folder, every checked page is left there
  // (binary PPM; "_bad" marks a page found wrong).
  if (const char* d = std::getenv("KIVZO_PAGE_DUMP")) dumpDir = d;
  // Route A: the town, the umbrella, the first ending; route B: the hill,
  // running home, the second ending. The round counter is the second on
  // route B; the queue of wishes gives its first entry on the first pass
  // and the first added one on the second.
  const kvtest::RouteWalker a = kvtest::WalkRoute({0, 0, 0, 0}, {{"count", "１"}, {"wish", "また春に"}});
  const kvtest::RouteWalker b = kvtest::WalkRoute({1, 0, 1, 1}, {{"count", "２"}, {"wish", "雨の日に"}});
  const kvtest::RouteWalker again = kvtest::WalkRoute({0, 0, 0, 0}, {{"count", "１"}, {"wish", "また春に"}});
  ASSERT_TRUE(a.errors.empty()) << a.errors;
  ASSERT_TRUE(b.errors.empty()) << b.errors;
  ASSERT_GT(a.moments.size(), 30u);
  ASSERT_GT(b.moments.size(), 30u);
  ASSERT_TRUE(kvtest::ReadWindowLayout().ok);

  const std::size_t quick = MomentWith(a, "ちょうどいいところに来たね");
  const std::size_t town = MomentWith(a, "夜の町。");
  const std::size_t ch2 = MomentWith(a, "傘、ないの");
  const std::size_t ch3 = MomentWith(a, "雪だ");
  const std::size_t chooseA = MomentWith(a, "それで、これからどうする");

  // The title as first shown; the second text speed.
  TitleCheck("the first title");
  Do("the settings", [this] { return TitleUp(); }, [this] { Click(kTitleConfig); });
  DoSettled("the settings are up", [this] { return ScreenOpen(); }, [this] { Click(kConfigSpeed1); }, 30);
  DoSettled("the speed is chosen", [this] { return Engine()->Settings().m_nTextSpeed == 1; },
            [this] { Click(kConfigReturn); });
  TitleCheck("the title after the settings");
  Do("start", [this] { return TitleUp(); }, [this] { Click(kTitleStart); });

  // Chapter 1 to Mina's answer; a quick save there; two pages on; a quick
  // load brings the page back; on from there.
  ReadRange(a, 0, quick, "route A");
  ReadTo(a, quick, "route A");
  ClickWindowButton("quick save", "quicksave");
  DoSettled("quick saved", [this] { return ClickWait(); }, {}, 20);
  ClickOn("past the quick save");
  ReadRange(a, quick + 1, quick + 3, "route A");
  ReadTo(a, quick + 3, "route A");
  ClickWindowButton("quick load", "quickload");
  AnswerYes("the quick load's question");
  ReadTo(a, quick, "after the quick load:");
  ClickOn("past the quick-loaded page");
  // The town: saved into slot 1 (the page again after the save screen),
  // the title from chapter 1, slot 1 loaded from the title.
  ReadRange(a, quick + 1, town, "route A");
  ReadTo(a, town, "route A");
  SaveInto(0);
  ReadTo(a, town, "after the save screen:");
  ReturnToTitle("chapter 1");
  LoadFromTitle(0);
  ReadTo(a, town, "after loading slot 1:");
  ClickOn("past the loaded page");
  // Chapter 2: saved before its buttons, the title from the buttons, the
  // slot loaded again.
  ReadRange(a, town + 1, ch2, "route A");
  ReadTo(a, ch2, "route A");
  SaveInto(1);
  ClickOn("on to the buttons");
  Do("the buttons", [this] {
    pl::Point p;
    return ScriptButton(0, &p);
  });
  ReturnToTitle("chapter 2's buttons");
  LoadFromTitle(1);
  ReadTo(a, ch2, "after loading slot 2:");
  ClickOn("past the loaded page");
  // Chapter 3: saved on its first page, the title, the slot again.
  ReadRange(a, ch2 + 1, ch3, "route A");
  ReadTo(a, ch3, "route A");
  SaveInto(2);
  ReturnToTitle("chapter 3");
  LoadFromTitle(2);
  ReadTo(a, ch3, "after loading slot 3:");
  ClickOn("past the loaded page");
  ReadRange(a, ch3 + 1, a.moments.size(), "route A");
  TitleCheck("the title after the first ending", true);
  // Route B.
  Do("start again", [this] { return TitleUp(); }, [this] { Click(kTitleStart); });
  ReadRange(b, 0, b.moments.size(), "route B");
  TitleCheck("the title after the second ending", true);
  Play();

  EXPECT_EQ(exitCode, 0);
  ASSERT_TRUE(AllStepsDone()) << "stopped at: " << failedStep << "\nfaults so far:\n" << [&] {
    std::string s;
    for (const std::string& f : faults) s += f + "\n";
    return s;
  }();
  EXPECT_GT(checked, static_cast<int>(a.moments.size() + b.moments.size()));

  // A second start over the same folder, in the memory of a new process
  // (nothing of the first run's objects is left): the speed, the
  // persistent variables and the read marks are kept; chapter 1 to its
  // first choice is read text now.
  steps.clear();
  const Picture runOneTitle = firstTitle;
  firstTitle = Picture();
  {
    const std::string mutex = globals.m_App.m_strMutexName;
    globals.~ProcessGlobals();
    new (&globals) ProcessGlobals();
    globals.m_App.m_strMutexName = mutex;
    kvtest::ResetProcessState(folder.path());
  }
  std::int32_t speed = -1, scene01 = 0;
  TitleCheck("the title of the second start");
  Do("what the first run kept", [this] { return TitleUp(); }, [&] {
    speed = Engine()->Settings().m_nTextSpeed;
    scene01 = Global("scene01");
    Click(kTitleStart);
  });
  ReadRange(again, 0, chooseA, "second start", true);
  ReadTo(again, chooseA, "second start", true);
  Play();
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(AllStepsDone()) << "stopped at: " << failedStep;
  EXPECT_EQ(speed, 1) << "the text speed was not kept";
  EXPECT_NE(scene01, 0) << "the persistent variables were not kept";

  // The first run's titles after a return against the title of a start
  // over saves; that title against the first run's apart from the load
  // button.
  ASSERT_FALSE(firstTitle.Empty());
  for (const auto& [what, pic] : laterTitles) CompareTitle(what, pic, firstTitle);
  EXPECT_EQ(firstTitle.Differs(runOneTitle, {0, 0, 1024, 318}), 0);
  EXPECT_EQ(firstTitle.Differs(runOneTitle, {0, 318 + 40, 1024, 600 - 358}), 0);

  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " of " << checked << " pages are wrong:\n" << all;
}

// A title button the pointer passed over looks as it did before once the
// pointer has left it.
TEST_F(PlayPages, ATitleButtonLooksAsBeforeOnceThePointerHasLeftIt) {
  TitleCheck("the first title");
  Do("over the load button", [this] { return TitleUp(); }, [this] { Move(kTitleLoad); });
  Pause(60);
  Do("away again", [] { return true; }, [this] { Move(kAside); });
  Pause(60);
  Do("the title", [this] { return TitleUp(); },
     [this] { CompareTitle("the title after the pointer left the load button", Presented(), firstTitle); });
  Play();
  EXPECT_EQ(exitCode, 0);
  ASSERT_TRUE(AllStepsDone()) << "stopped at: " << failedStep;
  EXPECT_EQ(checked, 1);
  EXPECT_TRUE(faults.empty()) << faults.front();
}

}  // namespace
