// The backlog view: opening it on the page being read, paging with the
// wheel, the keys and the arrows, replaying a line's voice, and leaving it
// with the wait that was in force before.
#include <gtest/gtest.h>

#include <memory>

#include "sound/sound_request.h"
#include "tests/scene/fake_scene_host.h"
#include "tests/scene/input_harness.h"

namespace {

using kvtest::FakeSceneHost;
using kvtest::InputTest;
using kvtest::Sj;

// Records the voices the requests start (through their mouth timing).
struct VoiceHost : ISoundRequestHost {
  // Voice names in the order StartMouthTiming received them.
  std::vector<std::string> voices;
  // Settings are zeroed, then voice is turned on and every speaker voice enabled, so a replayed
  // line reaches StartMouthTiming.
  void ReadSettings(SoundRequestSettings* out) override {
    *out = SoundRequestSettings{};
    out->voiceOn = 1;
    for (auto& v : out->speakerVoice) v = 1;
  }
  bool HasVoiceSprite() override { return true; }
  void StartMouthTiming(const std::string&, const std::string& name, CArc*) override { voices.push_back(name); }
};

// A history window of 600 x 260 at (0, 0), text home (20, 30).
constexpr int kHistHomeX = 20, kHistHomeY = 30;

// Installs the fake engine host and the recording sound host after the base setup, and removes
// them in reverse order before the base teardown.
class BacklogViewTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    Presentation().m_pEngine = &engineHost;
    SetSoundRequestHost(&voices);
  }
  void TearDown() override {
    SetSoundRequestHost(nullptr);
    Presentation().m_pEngine = nullptr;
    InputTest::TearDown();
  }
  // Window 0 shown in `state`, and the backlog of two pages: "A", "B" (the
  // page mark), then the page being read, "C" and "D".
  void TwoPages(std::uint32_t state, const std::vector<std::string>& lines = {}) {
    std::vector<std::string> all = {"wbl(1,600,260)", "wbl(4,20,30,4,0,0,4)"};
    all.insert(all.end(), lines.begin(), lines.end());
    ShownWindowIn(state, all);
    // The backlog is cleared after the window is set up, so only the four records below remain. In
    // "B\\f" the source escape makes the text B, a backslash, f.
    text.ClearBacklog();
    for (const char* t : {"A", "B\\f", "C", "D"}) Record(t, "");
  }
  // A record with a hit rectangle (history coordinates) on text line `line`.
  ValueNode* Record(const std::string& t, const std::string& voice, int line = 0) {
    BacklogHeader hdr{};
    hdr[BL_LEFT] = kHistHomeX;
    hdr[BL_RIGHT] = kHistHomeX + 68;
    hdr[BL_TOP] = kHistHomeY + line * 20;
    hdr[BL_BOTTOM] = hdr[BL_TOP] + 40;
    // The voice name is packed four bytes to a word, byte i into word i / 4 at bit 8 * (i % 4). At
    // most 31 bytes are stored.
    for (std::size_t i = 0; i < voice.size() && i < 31; ++i)
      hdr[BL_VOICE + i / 4] |= static_cast<std::int32_t>(static_cast<std::uint8_t>(voice[i]) << (8 * (i % 4)));
    return text.Backlog().AddBacklog("@", hdr, t);
  }
  // The first record's text of the page on show, or "closed".
  std::string Shown() {
    const ValueNode* p = BacklogView().CurrentPage();
    // Reports "closed" when the view is shut or shows no page.
    return BacklogView().IsOpen() && p ? p->text : std::string("closed");
  }
  bool TitleGreyed() { return !engineHost.titleReturnAllowed; }
  void Arrows() {
    for (int i = 0; i < kHistoryImages; ++i) {
      CLayerImage& a = tables.m_HistoryImages[i];
      // Every history arrow becomes a 30 x 45 picture, 40 pixels apart from x 700, at y 50.
      LoadPicture(a, "arrow" + std::to_string(i), 30, 45, 0xFF0000FFu);
      a.m_nX = static_cast<std::int16_t>(700 + 40 * i);
      a.m_nY = 50;
    }
  }
  // Strictly inside arrow i.
  void MouseOnArrow(int i) { MouseAt(700 + 40 * i + 15, 57); }

  FakeSceneHost engineHost;
  VoiceHost voices;
};

// The first turn back shows the page being read, starting "C", switches the wait to the backlog
// and saves the previous wait.
TEST_F(BacklogViewTest, TheFirstTurnBackOpensOnThePageBeingRead) {
  TwoPages(PND_FPROMPT);
  ASSERT_FALSE(TitleGreyed());
  BacklogView().OnWheel(120);
  EXPECT_EQ(Shown(), "C");
  EXPECT_EQ(Scene().m_nPendingState, PND_BACKLOG);
  EXPECT_EQ(text.m_nBacklogSavedState, PND_FPROMPT);
  EXPECT_TRUE(TitleGreyed());
  EXPECT_GT(host.historyDraws, 0);
  EXPECT_EQ(text.Backlog().Last()->text, "D") << "the temporary page mark is undone";
}

TEST_F(BacklogViewTest, PagingBackAndForwardThenLeavingRestoresTheWait) {
  TwoPages(PND_FPROMPT);
  struct Step {
    std::int32_t delta;
    const char* page;
  };
  // Back opens on C and back again reaches A. Back on the first page stays on A, forward returns
  // to C, and forward from the last page closes.
  const Step steps[] = {{120, "C"}, {120, "A"}, {120, "A"}, {-120, "C"}, {-120, "closed"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.page);
    BacklogView().OnWheel(s.delta);
    EXPECT_EQ(Shown(), s.page);
    EXPECT_EQ(TitleGreyed(), std::string(s.page) != "closed");
  }
  EXPECT_EQ(Scene().m_nPendingState, PND_FPROMPT) << "the wait in force before";
  EXPECT_EQ(text.m_nBacklogSavedState, 0u);
  EXPECT_EQ(BacklogView().CurrentPage(), nullptr);
  EXPECT_EQ(text.Backlog().Last()->text, "D");
}

TEST_F(BacklogViewTest, TurningForwardWithTheViewClosedAdvancesTheText) {
  TwoPages(PND_PROMPT_PAGE);
  // A forward turn with the view closed opens nothing and clears the pending wait to 0.
  BacklogView().OnWheel(-120);
  EXPECT_EQ(Shown(), "closed");
  EXPECT_EQ(Scene().m_nPendingState, 0u);
}

TEST_F(BacklogViewTest, TheWheelActsOnlyInTheClickWaitsWithTheWindowShown) {
  struct Case {
    const char* what;
    std::uint32_t state;
    int windowState;
    bool opens;
  };
  const Case cases[] = {
      {"in-page prompt", PND_PROMPT_PAGE, 1, true},
      {"choice", PND_SLCT, 1, true},
      {"timed wait", PND_TIMER, 1, false},
      {"button wait", PND_BUTTON, 1, false},
      {"windows hidden", PND_FPROMPT, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetBacklogView();
    TwoPages(c.state);
    // A window state of 0 is the "windows hidden" case; every other case uses 1.
    W().m_nState = static_cast<std::uint8_t>(c.windowState);
    BacklogView().OnWheel(120);
    EXPECT_EQ(BacklogView().IsOpen(), c.opens ? 1 : 0);
    EXPECT_EQ(Scene().m_nPendingState, c.opens ? PND_BACKLOG : c.state);
  }
}

TEST_F(BacklogViewTest, AnEmptyBacklogOpensNothing) {
  TwoPages(PND_FPROMPT);
  text.ClearBacklog();
  BacklogView().OnWheel(120);
  BacklogView().OnKey(KEY_HOME);
  BacklogView().OnKey(KEY_END);
  EXPECT_FALSE(BacklogView().IsOpen());
  EXPECT_EQ(Scene().m_nPendingState, PND_FPROMPT);
}

TEST_F(BacklogViewTest, HomeAndEndKeepTheSavedWaitWhenTheViewIsOpen) {
  TwoPages(PND_SLCT);
  // Home opens straight onto the first page and End jumps to the last. Repeating Home while open
  // must not overwrite the saved wait.
  OnKey(KEY_HOME);
  EXPECT_EQ(Shown(), "A");
  OnKey(KEY_END);
  EXPECT_EQ(Shown(), "C");
  OnKey(KEY_HOME);
  EXPECT_EQ(Shown(), "A");
  EXPECT_EQ(text.m_nBacklogSavedState, PND_SLCT) << "opening steps skipped while open";
  // A right click closes the view and restores the saved wait.
  OnRightClick();
  EXPECT_EQ(Shown(), "closed");
  EXPECT_EQ(Scene().m_nPendingState, PND_SLCT);
}

TEST_F(BacklogViewTest, PageKeysActAsAWheelTurnWhenTheMessageComesBack) {
  TwoPages(PND_FPROMPT);
  // The page keys do nothing at once; they only post wheel messages.
  OnKey(KEY_PAGEUP);
  EXPECT_EQ(Shown(), "closed") << "nothing at once";
  OnKey(KEY_PAGEDOWN);
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].id, static_cast<std::uint32_t>(pl::WM_MOUSEWHEEL));
  // The high word is 1 for PageUp and 0xFFFF, which is -1 as a 16-bit value, for PageDown. These
  // are single steps, not 120.
  EXPECT_EQ(posted[0].wParam, 0x10000u);
  EXPECT_EQ(posted[1].wParam, 0xFFFF0000u);
}

TEST_F(BacklogViewTest, ClickingAVoicedLineReplaysItAndLeavingKeepsTheRestOfTheView) {
  TwoPages(PND_FPROMPT);
  Record("E", "v_e", 2);
  Record("F", "", 4);
  BacklogView().OnWheel(120);
  ASSERT_EQ(Shown(), "C");
  // Inside "E"'s rectangle strictly; the history window is at (0, 0).
  MouseAt(kHistHomeX + 10, kHistHomeY + 2 * 20 + 10);
  OnLeftClick(1);
  EXPECT_EQ(voices.voices, std::vector<std::string>{"v_e"});
  EXPECT_EQ(Shown(), "C") << "the view stays open";
  // A line without a voice, and the edge of a rectangle, play nothing.
  MouseAt(kHistHomeX + 10, kHistHomeY + 4 * 20 + 30);
  OnLeftClick(1);
  // x = 20 lies on the left edge of E's rectangle, and a hit must be strictly inside.
  MouseAt(kHistHomeX, kHistHomeY + 2 * 20 + 10);
  OnLeftClick(1);
  EXPECT_EQ(voices.voices.size(), 1u);
  // The hover finds the voiced line by its index in the page.
  EXPECT_EQ(BacklogView().HitHistoryEntry(kHistHomeX + 10, kHistHomeY + 2 * 20 + 10), 2);
  EXPECT_EQ(BacklogView().HitHistoryEntry(kHistHomeX + 10, kHistHomeY + 4 * 20 + 30), -1);
  // Space closes the view and brings back the saved wait.
  OnKey(KEY_SPACE);
  EXPECT_EQ(Shown(), "closed");
  EXPECT_EQ(Scene().m_nPendingState, PND_FPROMPT);
}

TEST_F(BacklogViewTest, TheHoverRedrawsThePageOnlyWhenTheHoveredLineChanges) {
  TwoPages(PND_FPROMPT);
  Record("E", "v_e", 2);
  BacklogView().OnWheel(120);
  const int draws = host.historyDraws;
  // (5, 5) hits no line, so no redraw. Entering E redraws once, and moving 1 pixel within E does
  // not redraw again.
  BacklogView().Hover(5, 5);
  EXPECT_EQ(host.historyDraws, draws);
  BacklogView().Hover(kHistHomeX + 10, kHistHomeY + 2 * 20 + 10);
  EXPECT_EQ(host.historyDraws, draws + 1);
  EXPECT_EQ(BacklogView().HoveredIndex(), 2);
  BacklogView().Hover(kHistHomeX + 11, kHistHomeY + 2 * 20 + 10);
  EXPECT_EQ(host.historyDraws, draws + 1);
}

TEST_F(BacklogViewTest, ArrowPressShowsItPressedAndAReleaseElsewhereActsOnNone) {
  TwoPages(PND_FPROMPT);
  Arrows();
  BacklogView().OnWheel(120);
  MouseOnArrow(kArrowFirstPage);
  PressWindowButton();
  // A pressed arrow shows state 2, and hovering over it keeps that state.
  EXPECT_EQ(tables.m_HistoryImages[kArrowFirstPage].m_nShownState, 2);
  // The hover leaves a pressed arrow alone and lights the one under it.
  BacklogView().Hover(700 + 40 * kArrowFirstPage + 15, 57);
  EXPECT_EQ(tables.m_HistoryImages[kArrowFirstPage].m_nShownState, 2);
  MouseAt(5, 5);
  // Releasing away from the pressed arrow resets every arrow to state 0 and leaves the page
  // unchanged.
  OnLeftClick(1);
  for (const CLayerImage& a : tables.m_HistoryImages) EXPECT_EQ(a.m_nShownState, 0);
  EXPECT_EQ(Shown(), "C");
  BacklogView().Hover(700 + 40 * kArrowLastPage + 15, 57);
  // Hovering lights only the arrow under the pointer, with state 1.
  EXPECT_EQ(tables.m_HistoryImages[kArrowLastPage].m_nShownState, 1);
  EXPECT_EQ(tables.m_HistoryImages[kArrowClose].m_nShownState, 0);
}

TEST_F(BacklogViewTest, EachArrowActs) {
  struct Case {
    const char* what;
    int arrow;
    const char* page;
    std::uint32_t posted;  // the wheel word posted, 0 for none
  };
  const Case cases[] = {
      {"one page back, as a wheel turn", kArrowPageBack, "C", 0x10000u},
      {"one page forward, as a wheel turn", kArrowPageForward, "C", 0xFFFF0000u},
      {"first page", kArrowFirstPage, "A", 0},
      {"last page", kArrowLastPage, "C", 0},
      {"close", kArrowClose, "closed", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetBacklogView();
    TwoPages(PND_FPROMPT);
    Arrows();
    BacklogView().OnWheel(120);
    // Discards anything already posted, so only the arrow click's posts are counted.
    Posted();
    MouseOnArrow(c.arrow);
    OnLeftClick(1);
    EXPECT_EQ(Shown(), c.page);
    const auto posted = Posted();
    // Page back and forward post a wheel message and leave the page as it is for now. First, last
    // and close act at once and post nothing.
    if (c.posted) {
      ASSERT_EQ(posted.size(), 1u);
      EXPECT_EQ(posted[0].wParam, c.posted);
    } else {
      EXPECT_TRUE(posted.empty());
    }
    EXPECT_EQ(tables.m_HistoryImages[c.arrow].m_nShownState, 0);
  }
}

TEST_F(BacklogViewTest, LeavingToAChoiceGlidesTheCursorBackToIt) {
  // A choice wait is set up, then its backlog is replaced by three records, so C is the page being
  // read.
  TwoPages(PND_SLCT, {"/a/b//"});
  ASSERT_EQ(Scene().m_nPendingState, PND_SLCT);
  text.ClearBacklog();
  for (const char* t : {"A", "B\\f", "C"}) Record(t, "");
  const std::size_t glides = host.glides.size();
  BacklogView().OnWheel(120);
  ASSERT_EQ(Shown(), "C");
  OnRightClick();
  EXPECT_EQ(Scene().m_nPendingState, PND_SLCT);
  // Leaving the backlog back to the choice must start exactly one cursor glide.
  EXPECT_EQ(host.glides.size(), glides + 1);
}

TEST_F(BacklogViewTest, TemporaryPageMark) {
  TwoPages(PND_FPROMPT);
  struct Case {
    const char* what;
    std::string last;  // empty: no records at all
    int result;
    std::string marked;
  };
  const Case cases[] = {
      {"no records", "", 0, ""},
      {"an unfinished page", "D", 1, "D\\f"},
      {"a page end already", "D\\F", 0, "D\\F"},
      {"a trail byte 0x5C before f is no mark", Sj("表") + "f", 1, Sj("表") + "f\\f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    text.ClearBacklog();
    if (!c.last.empty()) Record(c.last, "");
    ValueNode* entry = nullptr;
    std::string previous;
    // AppendPageMark returns 1 when it appends a "\\f" mark to the last record. It then reports
    // that record and its text from before.
    EXPECT_EQ(BacklogView().AppendPageMark(&entry, &previous), c.result);
    if (c.result) {
      EXPECT_EQ(entry, text.Backlog().Last());
      EXPECT_EQ(previous, c.last);
      EXPECT_EQ(entry->text, c.marked);
    } else if (!c.last.empty()) {
      // When nothing is appended but records exist, the last record keeps its text.
      EXPECT_EQ(text.Backlog().Last()->text, c.marked);
    }
  }
}

}  // namespace
