// Every page of the sample game as the player reads it, on the fake
// backend: both routes from the start button to their endings, stopping
// at each click wait, full page, pause and choice the scripts make, where
// the presented picture must show the speaker of the line being read on
// the plate (no plate on a page that opens without a name), each text line
// of the page once, in its row, in order, in the text colour when it was
// never read and in the read colour when it was, a waiting choice list
// inside the window, the window's frame whole, nothing else in the text
// area (the page as the scripts write it, drawn by the font on its own;
// tests/e2e/page_oracle.h), and the screen white behind the window where
// the script holds a fade. The same page must come back after a quick
// load, after the save screen, after a slot load from the title (saves made
// at a full page in mid-line and at a chapter card among them), the
// lightning and the blackout must be seen, and the title after a return
// from every chapter and at a route's end must be the title as first
// shown. A second start of the program over the same save folder keeps
// the text speed, the persistent variables and the read marks, and shows
// every page of the first route right.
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
#include "tests/e2e/sample_window.h"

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
  // The whole box of the plate's picture (260 x 60, from 6 pixels left of
  // the window and 21 above it).
  Rect PlateBox() {
    using W = kvtest::SampleWindow;
    const kvtest::WindowLayout& L = Oracle().Layout();
    return {L.x + W::kPlateDx, L.y + W::kPlateDy, W::kPlateW, W::kPlateH};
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

  // The window's frame: its light outline (the sample's frame picture draws
  // it a few pixels inside the window's rectangle, lighter than the dark
  // panel inside it, whatever the scene behind) runs round the whole
  // window, broken only where the plate's own picture stands over it when
  // the page has a plate.
  std::string CheckFrame(const Picture& pic, bool plate) {
    const kvtest::WindowLayout& L = Oracle().Layout();
    const Rect box = PlateBox();
    auto light = [&](int x, int y) {
      const std::uint32_t p = pic.At(x, y);
      return kvtest::ChannelOf(p, 0) + kvtest::ChannelOf(p, 1) + kvtest::ChannelOf(p, 2);
    };
    // From a point on the window's edge inwards: the outline within its
    // first pixels, the panel after it (at `inner`).
    auto lineNear = [&](int x, int y, int dx, int dy, int inner) {
      int best = 0, panel = 3 * 255;
      for (int i = 0; i < std::min(5, inner); ++i) best = std::max(best, light(x + dx * i, y + dy * i));
      // (Text may stand close inside the top line: the darkest of a few.)
      for (int i = std::min(5, inner); i < inner + 4; ++i) panel = std::min(panel, light(x + dx * i, y + dy * i));
      return best - panel >= 120;
    };
    int points = 0, missing = 0, mx = -1, my = -1;
    // (The click-wait cursors stand after the text, maybe over the frame's
    // lower edge.)
    std::vector<Rect> cursors = Cursors();
    for (const Rect& b : Furniture()) cursors.push_back(b);
    auto probe = [&](int x, int y, int dx, int dy, int inner = 10) {
      // The plate's body (inside its rounded box) stands over the frame.
      if (plate && x >= box.x + 2 && x < box.x + box.w - 2 && y >= box.y + 18 && y < box.y + box.h - 4) return;
      for (const Rect& c : cursors)
        for (int i : {0, 10})
          if (x + dx * i >= c.x && x + dx * i < c.x + c.w && y + dy * i >= c.y && y + dy * i < c.y + c.h) return;
      ++points;
      if (!lineNear(x, y, dx, dy, inner) && missing++ == 0) mx = x, my = y;
    };
    for (int x = L.x + 30; x < L.x + L.w - 30; x += 9) {
      probe(x, L.y, 0, 1);
      probe(x, L.y + L.h - 1, 0, -1);
    }
    for (int y = L.y + 30; y < L.y + L.h - 30; y += 9) {
      probe(L.x, y, 1, 0);
      probe(L.x + L.w - 1, y, -1, 0);
    }
    // Where the plate's box holds no plate: its right edge over the top
    // line, its lower left corner over the left line (the plate's own
    // light edge a few pixels further in).
    probe(box.x + box.w - 1, L.y, 0, 1);
    probe(L.x, box.y + box.h - 3, 1, 0, 4);
    if (missing == 0) return {};
    return "the window's frame is missing at " + std::to_string(missing) + " of " + std::to_string(points) +
           " points (the first near " + std::to_string(mx) + "," + std::to_string(my) + "); ";
  }
  // The choices the player can click: as many as the list holds, each
  // inside the window.
  std::string CheckChoiceRecords(const PageMoment& m) {
    const kvtest::WindowLayout& L = Oracle().Layout();
    const CTextWindow* w = Engine()->Tables().CurrentWindow();
    CMessageText& text = Engine()->Text();
    if (!w) return "no window for the choices; ";
    std::string out;
    if (text.Choices().ChoiceCount() != static_cast<int>(m.choices.size()))
      out += std::to_string(text.Choices().ChoiceCount()) + " choices wait, not " + std::to_string(m.choices.size()) + "; ";
    for (int i = 0; i < text.Choices().ChoiceCount(); ++i) {
      const ChoiceRecord& r = text.Choices().Choice(i);
      const int x = w->m_nX + r.m_nX, y = w->m_nY + r.m_nY;
      if (x < L.x || y < L.y || x + r.m_nWidth > L.x + L.w || y + r.m_nHeight > L.y + L.h)
        out += "choice " + std::to_string(i + 1) + " lies outside the window (" + std::to_string(x) + "," +
               std::to_string(y) + " " + std::to_string(r.m_nWidth) + "x" + std::to_string(r.m_nHeight) + "); ";
    }
    return out;
  }
  // A fade's colour held: the screen outside the window and its plate stands
  // white or black.
  std::string CheckHeld(const Picture& pic, char held) {
    const kvtest::WindowLayout& L = Oracle().Layout();
    const Rect box = PlateBox();
    const std::uint32_t want = held == 'w' ? 0xFFFFFF : 0;
    int points = 0, off = 0;
    for (int y = 0; y < kvtest::kScreenH; y += 8)
      for (int x = 0; x < kvtest::kScreenW; x += 8) {
        const bool inWindow = x >= L.x - 2 && x < L.x + L.w + 2 && y >= L.y - 2 && y < L.y + L.h + 2;
        const bool inPlate = x >= box.x - 2 && x < box.x + box.w + 2 && y >= box.y - 2 && y < box.y + box.h + 2;
        if (inWindow || inPlate) continue;
        ++points;
        off += kvtest::NearColour(pic.At(x, y), want, 4) ? 0 : 1;
      }
    if (off == 0) return {};
    return std::string("the screen is not held ") + (held == 'w' ? "white" : "black") + " behind the window (" +
           std::to_string(off) + " of " + std::to_string(points) + " points differ); ";
  }

  // --- text read before: the read marks as the player made them, the
  // highest line passed in each section of the scripts (this run and the
  // first, whose marks the second start reads), and the colour each page
  // part was drawn in when it came.
  std::map<std::string, int> marks;
  std::map<const void*, std::size_t> marksApplied;
  std::map<std::pair<const void*, int>, kvtest::PageOracle::Ink> drawnInk;
  // The lines the route ran up to its moment marked read.
  void RunMarks(const kvtest::RouteWalker& route, std::size_t upTo) {
    std::size_t& done = marksApplied[&route];
    for (; done < upTo && done < route.marks.size(); ++done) {
      int& mark = marks[route.marks[done].first];
      mark = std::max(mark, route.marks[done].second);
    }
  }
  kvtest::PageOracle::Ink InkOf(const kvtest::ScriptText& t) {
    if (t.key.empty()) return kvtest::PageOracle::kEitherInk;
    auto it = marks.find(t.key);
    return it != marks.end() && t.line < it->second ? kvtest::PageOracle::kReadInk : kvtest::PageOracle::kTextInk;
  }
  enum class Came { kRevealed, kRedrawn };

  // Checks the presented page against the moment.
  void CheckPage(const kvtest::RouteWalker& route, const PageMoment& m, const std::string& label, Came how) {
    using Ink = kvtest::PageOracle::Ink;
    const Picture pic = Presented();
    // The colour of each page part: a page drawn again is drawn in the
    // colour of its current line; a part that has just come, in its own.
    RunMarks(route, m.marksBefore);
    std::vector<Ink> inks(m.page.size(), Ink::kEitherInk);
    for (std::size_t t = 0; t < m.page.size(); ++t) {
      const kvtest::ScriptText& text = m.page[t];
      const std::pair<const void*, int> id{&route, text.id};
      const bool newest = t + 1 == m.page.size() && !m.pause && m.choices.empty();
      if (how == Came::kRedrawn) {
        drawnInk[id] = InkOf(m.page.back());
      } else if (newest) {
        drawnInk[id] = InkOf(text);
      }
      auto it = drawnInk.find(id);
      if (it != drawnInk.end()) inks[t] = it->second;
    }
    // (A choice list on a page of its own keeps the page's plate.)
    const bool plate = !m.page.empty() && m.page[0].named;
    std::vector<Rect> skip = Furniture();
    if (plate) skip.push_back(Plate());
    std::string f = Oracle().CheckRows(pic, m, skip.data(), static_cast<int>(skip.size()), inks);
    if (!m.choices.empty()) f += CheckChoiceRecords(m);
    if (plate) f += Oracle().CheckPlate(pic, kvtest::PageSpeaker(m.page), Plate(), m.fontSize);
    if (!m.held) f += CheckFrame(pic, plate);
    if (m.held) f += CheckHeld(pic, m.held);
    static int n = 0;
    Dump(pic, std::to_string(n++) + (f.empty() ? "" : "_bad"));
    --n;
    if (!f.empty()) faults.push_back(label + " " + m.Describe() + ": " + f);
    ++n;
    ++checked;
  }
  int checked = 0;

  // A wait of the story for the player: a click wait (on a page full in
  // mid-line the reveal stays in the table, to go on after the click) or a
  // pause, with nothing else animating.
  bool StoryWaits() {
    if (!Engine() || ScreenOpen() || QuestionOpen()) return false;
    const std::uint32_t s = State();
    const std::int32_t op = Scene().m_Ops[0].code;
    return (op == 0 && (s == PND_PROMPT_PAGE || s == PND_FPROMPT || s == PND_PAUSE)) ||
           (op == kTextRevealOp && s == PND_PROMPT_PAGE);
  }
  bool AtMoment(const PageMoment& m) {
    const std::int32_t op = Scene().m_Ops[0].code;
    if (ScreenOpen() || QuestionOpen() || MovieShown()) return false;
    if (op != 0 && !(m.midLine && op == kTextRevealOp)) return false;
    const std::uint32_t s = State();
    if (!m.choices.empty()) return s == PND_SLCT;
    return m.pause ? s == PND_PAUSE : (s == PND_PROMPT_PAGE || s == PND_FPROMPT);
  }
  bool InAWait() {
    const std::uint32_t s = State();
    return s == PND_PROMPT_PAGE || s == PND_FPROMPT || s == PND_PAUSE;
  }

  // Reads to moment `k` of the route (answering a choice or the buttons on
  // the way by the route's picks) and checks it there.
  void ReadTo(const kvtest::RouteWalker& route, std::size_t k, const std::string& label, Came how = Came::kRevealed) {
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
          if (Choosing() && m.choices.empty()) {
            const CTextWindow* w = Engine()->Tables().CurrentWindow();
            CMessageText& text = Engine()->Text();
            if (w && pick < text.Choices().ChoiceCount()) {
              *point = ChoicePoint(pick);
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
        [this, &route, &m, label, how] { CheckPage(route, m, label, how); }, 120, 60000);
    if (giveUpAfter > 0) {
      // In a detour: a page that does not come is a fault, and the detour
      // is left. The story standing still is what is timed, not the whole
      // way to the page: the rest of a long line at a slow text speed takes
      // longer to come than a stuck story is given.
      auto since = std::make_shared<int>(-1);
      auto seen = std::make_shared<std::string>();
      Step& s = steps.back();
      s.ready = [this, since, seen, inner = s.ready, what = label + " " + m.where, limit = giveUpAfter] {
        const std::string now = StoryProgress();
        if (*since < 0 || now != *seen) *since = fake.pumps;
        *seen = now;
        if (inner()) {
          *since = -1;
          return true;
        }
        if (fake.pumps - *since < limit) return false;
        *since = -1;
        const CScriptFrame& line = Engine()->Script().m_Root;
        faults.push_back(what + ": the page did not come (state " + std::to_string(State()) + ", op " +
                         std::to_string(Scene().m_Ops[0].code) + ", run mode " + std::to_string(RunMode()) +
                         ", the line shown to byte " + std::to_string(line.m_nCursor) + " of " +
                         std::to_string(Engine()->Script().m_LineBuf.size()) + ")");
        Dump(Presented(), "lost_" + std::to_string(fake.pumps));
        *lost = true;
        return true;
      };
    }
  }
  int giveUpAfter = 0;
  // Where the story stands: its script line, how far that line is shown,
  // the wait and the operation, the screen or question up.
  std::string StoryProgress() {
    if (!Engine()) return {};
    const CScriptFrame& line = Engine()->Script().m_Root;
    return line.m_strFile + ":" + std::to_string(line.m_nLine) + ":" + std::to_string(line.m_nCursor) + ":" +
           std::to_string(State()) + ":" + std::to_string(Scene().m_Ops[0].code) + ":" +
           std::to_string(ScreenOpen()) + std::to_string(QuestionOpen());
  }
  // A click on the text at once, and the wait is left.
  void ClickPast(const std::string& what) {
    ClickOn(what, [] { return true; }, 0, [this] { return !InAWait() || ScreenOpen(); });
  }
  // Reads on from moment `from` to before `to`: each checked and clicked
  // past (a choice list is left for the next moment's pick).
  void ReadRange(const kvtest::RouteWalker& route, std::size_t from, std::size_t to, const std::string& label) {
    for (std::size_t k = from; k < to; ++k) {
      ReadTo(route, k, label);
      if (route.moments[k].choices.empty()) ClickPast("past " + route.moments[k].where);
    }
    // The lines after the route's last page are run too.
    if (to == route.moments.size())
      Do("the route's last lines", [] { return true; }, [this, &route] { RunMarks(route, route.marks.size()); });
  }

  // Steps that may come to nothing (a save or a load the game did not
  // make): once one of them finds that, the rest of the detour is passed
  // over, so that the run goes on with the checks after it.
  std::shared_ptr<bool> lost = std::make_shared<bool>(false);
  std::size_t detourFrom = 0;
  void BeginDetour() {
    Do("a detour begins", [this] {
      *lost = false;
      return true;
    });
    detourFrom = steps.size();
    giveUpAfter = 4000;
  }
  // `toTitle`: a detour that was to end on the title gets there also when
  // it was left in the story.
  void EndDetour(bool toTitle) {
    giveUpAfter = 0;
    for (std::size_t i = detourFrom; i < steps.size(); ++i) {
      Step& s = steps[i];
      s.ready = [lost = lost, r = s.ready] { return *lost || r(); };
      if (s.act) s.act = [lost = lost, a = s.act] {
          if (!*lost) a();
        };
    }
    if (!toTitle) return;
    auto asked = std::make_shared<int>(-1);
    Do("back on the title after the detour", [this, asked] {
      if (TitleUp() && !QuestionOpen()) {
        *asked = -1;
        return true;
      }
      if (releaseAt >= 0 || pressAt >= 0) return false;
      if (QuestionOpen()) {
        if (fake.pumps % 120 == 0) {
          Move(kPanelYes);
          Key(pl::DIK_RETURN, 3);
        }
        return false;
      }
      Move(kAside);
      if (ScreenOpen()) {
        if (fake.pumps % 200 == 0) RightClick();
        return false;
      }
      if (*asked < 0) {
        *asked = fake.pumps;
        fake.InjectMenuChoice(IDM_TITLE);
      }
      return false;
    }, {}, 20000);
    Do("the pointer aside after the detour", [] { return true; }, [this] { Move(kAside); });
  }
  // Waits up to `pumps` for `done`; a fault and the detour lost when it does
  // not come.
  void OrLose(const std::string& what, std::function<bool()> done, int pumps, std::function<void()> onLoss = {}) {
    auto since = std::make_shared<int>(-1);
    Do(what, [this, what, done, pumps, since, onLoss] {
      if (*since < 0) *since = fake.pumps;
      if (done()) {
        *since = -1;
        return true;
      }
      if (fake.pumps - *since < pumps) return false;
      *since = -1;
      faults.push_back(what + " did not come");
      *lost = true;
      if (onLoss) onLoss();
      return true;
    });
  }

  // At a pause: a click on the window's save button ends it as any click
  // does (a pause takes no save), and no screen opens on the way to the
  // route's moment `k`.
  void SaveButtonPassesThePause(const kvtest::RouteWalker& route, std::size_t k) {
    auto at = std::make_shared<pl::Point>();
    DoSettled(
        "the save button at the pause",
        [this, at] { return State() == PND_PAUSE && StoryWaits() && WindowButton("savemenu", at.get()); },
        [this, at] { Click(*at); });
    auto opened = std::make_shared<bool>(false);
    Do(
        "past the pause",
        [this, &route, k, opened] {
          *opened = *opened || ScreenOpen();
          if (ScreenOpen() && fake.pumps % 200 == 0) RightClick();
          return AtMoment(route.moments[k]);
        },
        [this, opened] {
          ++checked;
          if (*opened) faults.push_back("the save button at the pause opened a screen");
        },
        60000);
  }
  // Watches the screen from now until the route's moment `k`: a fade the
  // script waits for is seen, the whole screen white or black (nearly:
  // the weather may fall over it) at some moment.
  void WatchFade(const kvtest::RouteWalker& route, std::size_t k, char colour, const std::string& what) {
    auto best = std::make_shared<int>(0);
    const std::uint32_t want = colour == 'w' ? 0xFFFFFF : 0;
    Do(
        what,
        [this, &route, k, want, best] {
          const Picture pic = Presented();
          int points = 0, near = 0;
          for (int y = 4; y < kvtest::kScreenH && !pic.Empty(); y += 16)
            for (int x = 4; x < kvtest::kScreenW; x += 16, ++points) near += kvtest::NearColour(pic.At(x, y), want, 4) ? 1 : 0;
          *best = std::max(*best, points ? near * 1000 / points : 0);
          return AtMoment(route.moments[k]);
        },
        [this, what, colour, best] {
          ++checked;
          if (*best < 970)
            faults.push_back(what + ": the screen never stood " + (colour == 'w' ? "white" : "black") + " (at most " +
                             std::to_string(*best / 10) + "% of it)");
        },
        60000);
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
  // Saves the page into a slot by the save screen (at a click wait or a
  // pause) and comes back to it.
  void SaveInto(int row) {
    auto at = std::make_shared<pl::Point>();
    DoSettled(
        "the save button",
        [this, at] {
          return StoryWaits() && WindowButton("savemenu", at.get());
        },
        [this, at] { Click(*at); });
    OrLose("the save screen", [this] {
      return ScreenOpen() && fake.pumps % 8 == 0 && ShowsBitmap(Presented(), "save_bk.bmp", kSaveBack) > 0.95;
    }, 900);
    Do("a slot", [] { return true; }, [this, row] { Click(Slot(row)); });
    DoSettled("the comment field", [this] { return Engine()->m_SaveMode.m_bCommentShown != 0; }, {}, 10);
    Pause(30);
    Do("save", [] { return true; }, [this] { Click(kPanelYes); });
    DoSettled("saved", [this] { return ScreenOpen() && !Engine()->m_SaveMode.m_bCommentShown; }, [this] { RightClick(); },
              20);
    DoSettled("back in the story", [this] { return StoryWaits(); }, {}, 20);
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
    OrLose("the load screen", [this] {
      return ScreenOpen() && fake.pumps % 8 == 0 && ShowsBitmap(Presented(), "load_bk.bmp", kSaveBack) > 0.95;
    }, 900);
    Do("a slot", [] { return true; }, [this, row] { Click(Slot(row)); });
    Pause(30);
    Do("load it", [] { return true; }, [this] { Click(kPanelYes); });
    // A slot that holds nothing leaves the screen up: it is closed again.
    OrLose("the loaded game", [this] { return !ScreenOpen() && !TitleUp() && !QuestionOpen(); }, 900,
           [this] { RightClick(); });
  }
  // The moment whose text holds `utf8`, from `from` on.
  static std::size_t MomentWith(const kvtest::RouteWalker& r, const char* utf8, std::size_t from = 0) {
    for (std::size_t k = from; k < r.moments.size(); ++k) {
      const PageMoment& m = r.moments[k];
      if (m.page.empty()) continue;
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
  // route B; the queue of wishes gives its first entry on both, as the
  // slot loaded last (at chapter 3's card) holds the queue of its time.
  const kvtest::RouteWalker a = kvtest::WalkRoute({0, 0, 0, 0}, {{"count", "１"}, {"wish", "また春に"}});
  const kvtest::RouteWalker b = kvtest::WalkRoute({1, 0, 1, 1}, {{"count", "２"}, {"wish", "また春に"}});
  const kvtest::RouteWalker again = kvtest::WalkRoute({0, 0, 0, 0}, {{"count", "１"}, {"wish", "また春に"}});
  ASSERT_TRUE(a.errors.empty()) << a.errors;
  ASSERT_TRUE(b.errors.empty()) << b.errors;
  ASSERT_GT(a.moments.size(), 30u);
  ASSERT_GT(b.moments.size(), 30u);
  ASSERT_TRUE(kvtest::ReadWindowLayout().ok);

  const std::size_t quick = MomentWith(a, "ちょうどいいところに来たね");
  // Mina's long speech under Sora's line: the page runs full in mid-line,
  // the rest comes on a page of its own under her name.
  const std::size_t full = MomentWith(a, "うん。きょうはね");
  const std::size_t chooseA = MomentWith(a, "それで、これからどうする");
  const std::size_t town = MomentWith(a, "夜の町。");
  // Chapter 2's card (its text goes on without a click; a pause waits)
  // and chapter 3's (a text line with its click wait).
  std::size_t card = a.moments.size();
  for (std::size_t k = 0; k < a.moments.size() && card == a.moments.size(); ++k)
    if (a.moments[k].pause) card = k;
  const std::size_t card3 = MomentWith(a, "第三章");
  // The page before the lightning; the narration that opens a page before
  // Sora speaks; the umbrella; the snow.
  const std::size_t thunder = MomentWith(a, "時計の音");
  const std::size_t footsteps = MomentWith(a, "水たまりをはねる");
  const std::size_t ch2 = MomentWith(a, "傘、ないの");
  const std::size_t ch3 = MomentWith(a, "雪だ");
  const std::size_t white = MomentWith(a, "まぶしい光の中で");
  ASSERT_LT(card, thunder);
  ASSERT_TRUE(a.moments[full].midLine) << a.moments[full].Describe();
  ASSERT_EQ(a.moments[full + 1].page.size(), 1u);
  ASSERT_FALSE(a.moments[full + 1].midLine);
  // Sora's question of three rows in chapter 3, and its choices on a page
  // of their own.
  const std::size_t spring = MomentWith(a, "春になったら");
  ASSERT_EQ(a.moments[spring + 1].choices.size(), 2u);
  ASSERT_FALSE(kvtest::ChoicesFit(a.moments[spring + 1], kvtest::ReadWindowLayout()));
  ASSERT_TRUE(kvtest::ChoicesFit(a.moments[chooseA + 1], kvtest::ReadWindowLayout()));
  ASSERT_FALSE(a.moments[footsteps].page[0].named);
  ASSERT_EQ(a.moments[footsteps + 1].page.size(), 1u) << "Sora's line after the narration has a page of its own";
  ASSERT_EQ(a.moments[white].held, 'w');

  // The title as first shown; the second text speed.
  TitleCheck("the first title");
  Do("the settings", [this] { return TitleUp(); }, [this] { Click(kTitleConfig); });
  DoSettled("the settings are up", [this] { return ScreenOpen(); }, [this] { Click(kConfigSpeed1); }, 30);
  DoSettled("the speed is chosen", [this] { return Engine()->Settings().m_nTextSpeed == 1; },
            [this] { Click(kConfigReturn); });
  TitleCheck("the title after the settings");
  Do("start", [this] { return TitleUp(); }, [this] { Click(kTitleStart); });

  // Chapter 1 to Mina's answer; a quick save there. The long speech: slot
  // 4 saved at its full page, which the save screen leaves as it was. On
  // to Sora's question, where a quick load brings the saved page back; on
  // from there (the pages read a second time now in the read colour).
  ReadRange(a, 0, quick, "route A");
  ReadTo(a, quick, "route A");
  ClickWindowButton("quick save", "quicksave");
  DoSettled("quick saved", [this] { return ClickWait(); }, {}, 20);
  ClickPast("past the quick save");
  ReadRange(a, quick + 1, full, "route A");
  ReadTo(a, full, "route A");
  BeginDetour();
  SaveInto(3);
  ReadTo(a, full, "after the save screen at the full page:", Came::kRedrawn);
  EndDetour(false);
  ClickPast("past the full page");
  ReadRange(a, full + 1, chooseA, "route A");
  ReadTo(a, chooseA, "route A");
  ClickWindowButton("quick load", "quickload");
  AnswerYes("the quick load's question");
  ReadTo(a, quick, "after the quick load:", Came::kRedrawn);
  ClickPast("past the quick-loaded page");
  // The town: saved into slot 1 (the page again after the save screen),
  // the title from chapter 1, slot 1 loaded from the title.
  ReadRange(a, quick + 1, town, "route A");
  ReadTo(a, town, "route A");
  SaveInto(0);
  ReadTo(a, town, "after the save screen:", Came::kRedrawn);
  ReturnToTitle("chapter 1");
  LoadFromTitle(0);
  ReadTo(a, town, "after loading slot 1:", Came::kRedrawn);
  ClickPast("past the loaded page");
  // Chapter 2's card: a pause, which any click passes, on the window's
  // save button too, without a screen.
  ReadRange(a, town + 1, card, "route A");
  ReadTo(a, card, "route A");
  SaveButtonPassesThePause(a, card + 1);
  // The lightning: the screen goes white before it comes back.
  ReadRange(a, card + 1, thunder + 1, "route A");
  WatchFade(a, thunder + 1, 'w', "the lightning");
  // Saved before its buttons, the title from the buttons, the slot loaded
  // again.
  ReadRange(a, thunder + 1, ch2, "route A");
  ReadTo(a, ch2, "route A");
  SaveInto(1);
  ClickPast("on to the buttons");
  Do("the buttons", [this] {
    pl::Point p;
    return ScriptButton(0, &p);
  }, [this, &a, ch2] { RunMarks(a, a.marksAtPick[a.moments[ch2].picksBefore]); });
  ReturnToTitle("chapter 2's buttons");
  LoadFromTitle(1);
  ReadTo(a, ch2, "after loading slot 2:", Came::kRedrawn);
  ClickPast("past the loaded page");
  // Chapter 3 comes out of black: the screen stands black a while first.
  // Its card: slot 5 saved there.
  ReadRange(a, ch2 + 1, card3, "route A");
  WatchFade(a, card3, 'b', "the blackout of chapter 3");
  ReadTo(a, card3, "route A");
  BeginDetour();
  SaveInto(4);
  ReadTo(a, card3, "after the save screen at the card:", Came::kRedrawn);
  EndDetour(false);
  ClickPast("past the card");
  ReadRange(a, card3 + 1, ch3, "route A");
  // Saved on its first page, the title, the slot again.
  ReadTo(a, ch3, "route A");
  SaveInto(2);
  ReturnToTitle("chapter 3");
  LoadFromTitle(2);
  ReadTo(a, ch3, "after loading slot 3:", Came::kRedrawn);
  ClickPast("past the loaded page");
  ReadRange(a, ch3 + 1, a.moments.size(), "route A");
  TitleCheck("the title after the first ending", true);
  // The saves made at the full page and at the card, loaded from the
  // title: the same page, then the rest of the line on a page of its own;
  // the card, then the chapter's first page.
  BeginDetour();
  LoadFromTitle(3);
  ReadTo(a, full, "after loading slot 4:", Came::kRedrawn);
  ClickPast("past the loaded full page");
  ReadTo(a, full + 1, "after loading slot 4:");
  ReturnToTitle("the loaded full page");
  EndDetour(true);
  BeginDetour();
  LoadFromTitle(4);
  ReadTo(a, card3, "after loading slot 5:", Came::kRedrawn);
  ClickPast("past the loaded card");
  ReadTo(a, card3 + 1, "after loading slot 5:");
  ReturnToTitle("the loaded card");
  EndDetour(true);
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
  // persistent variables and the read marks are kept; the first route is
  // read text now, every page of it (the new ones too) in the read colour
  // but the last line each section reached.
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
  ReadRange(again, 0, again.moments.size(), "second start");
  TitleCheck("the title after the second start's ending", true);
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

// The full page in mid-line of Mina's long speech, saved by the save
// screen at the slow text speed, the title, the slot loaded from the
// title's load screen: the same page comes back, and the click brings the
// whole rest of the line on its own page under her name.
TEST_F(PlayPages, AFullPageSavedInMidLineGoesOnToTheLineEndAfterALoadFromTheTitle) {
  const kvtest::RouteWalker a = kvtest::WalkRoute({0, 0, 0, 0}, {{"count", "１"}, {"wish", "また春に"}});
  ASSERT_TRUE(a.errors.empty()) << a.errors;
  ASSERT_TRUE(kvtest::ReadWindowLayout().ok);
  const std::size_t full = MomentWith(a, "うん。きょうはね");
  ASSERT_TRUE(a.moments[full].midLine) << a.moments[full].Describe();
  ASSERT_FALSE(a.moments[full + 1].midLine);
  TitleCheck("the first title");
  Do("the settings", [this] { return TitleUp(); }, [this] { Click(kTitleConfig); });
  DoSettled("the settings are up", [this] { return ScreenOpen(); }, [this] { Click(kConfigSpeed1); }, 30);
  DoSettled("the speed is chosen", [this] { return Engine()->Settings().m_nTextSpeed == 1; },
            [this] { Click(kConfigReturn); });
  TitleCheck("the title after the settings");
  Do("start", [this] { return TitleUp(); }, [this] { Click(kTitleStart); });
  ReadRange(a, 0, full, "route A");
  ReadTo(a, full, "route A");
  SaveInto(3);
  ReturnToTitle("the full page");
  LoadFromTitle(3);
  ReadTo(a, full, "after loading the slot:", Came::kRedrawn);
  ClickPast("past the loaded full page");
  ReadTo(a, full + 1, "after loading the slot:");
  Play();
  ASSERT_TRUE(AllStepsDone()) << "stopped at: " << failedStep << "\nfaults so far:\n" << [&] {
    std::string s;
    for (const std::string& f : faults) s += f + "\n";
    return s;
  }();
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
