// The wait driver and its words with a host of the test's own: the
// pending-operation table, the timed wait, auto mode's deadline and its
// voice gate, the skip switch and `pause`, on the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_backend.h"
#include "scene/pending.h"

namespace {

// Records what the driver asks of the scene and the engine.
struct Host : IWaitHost {
  int lines = 0, clicks = 0, advances = 0, pageClears = 0;
  bool voice = false, hiddenWindow = false;
  void ExecuteScriptLine() override { ++lines; }
  void OnLeftClick(int fromUser) override {
    EXPECT_EQ(fromUser, 0) << "auto mode clicks as nobody";
    ++clicks;
  }
  void ClearCurrentWindowPage() override { ++pageClears; }
  void ResetPageText() override {}
  void ResetWindows(bool) override {}
  void HideAllObjects() override {}
  void ResetScreens(bool) override {}
  void ResetTextState() override {}
  bool IsVoicePlaying() override { return voice; }
  bool AnyWindowHidden() override { return hiddenWindow; }
  void AdvanceAfterVoice() override { ++advances; }
  void ShowTextStep() override {}
  void ReopenSaveAndLoad() override {}
};

class PendingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSceneState();
    Scene().m_pHost = &host;
  }
  void TearDown() override {
    Scene().m_pHost = nullptr;
    ResetSceneState();
  }
  std::vector<std::int32_t> Codes() {
    std::vector<std::int32_t> c;
    for (const PendingOp& op : Scene().m_Ops) c.push_back(op.code);
    return c;
  }
  pl::FakeBackend fake;
  Host host;
};

// ---------------------------------------------------------------- the table

TEST_F(PendingTest, TableKeepsItsMainAndParallelOperationsApart) {
  // A parallel move beside a transition.
  SetPendingOp(6, 1, 2, 3, 4, 5, 6, 7, 8);
  AddPendingOp(70, 11);
  AddPendingOp(71, 12);
  EXPECT_EQ(Codes(), (std::vector<std::int32_t>{6, 70, 71, 0, 0, 0, 0, 0}));
  // A main operation below 68 replaces entry 0 and leaves the moves.
  AddPendingOp(5, 9);
  EXPECT_EQ(Codes(), (std::vector<std::int32_t>{5, 70, 71, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Scene().m_Ops[0].p[0], 9);
  EXPECT_EQ(Scene().m_Ops[0].p[5], 0);
  // All seven parallel places busy: one more changes nothing.
  for (int i = 0; i < 5; ++i) AddPendingOp(72 + i, 20 + i);
  const std::vector<std::int32_t> full = Codes();
  AddPendingOp(99, 1);
  EXPECT_EQ(Codes(), full);
  EXPECT_EQ(full[7], 76);
  // The pop moves codes and p1..p8 down; p9 and p10 keep their places.
  Scene().m_Ops[1].p[8] = 41;
  Scene().m_Ops[0].p[9] = 42;
  PopPendingOp();
  EXPECT_EQ(Codes(), (std::vector<std::int32_t>{70, 71, 72, 73, 74, 75, 76, 0}));
  EXPECT_EQ(Scene().m_Ops[0].p[0], 11);
  EXPECT_EQ(Scene().m_Ops[0].p[9], 42);
  EXPECT_EQ(Scene().m_Ops[1].p[8], 41);
  // The set ends every parallel operation.
  SetPendingOp(2, 0);
  EXPECT_EQ(Codes(), (std::vector<std::int32_t>{2, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Scene().m_Ops[0].p[9], 0);
  // The clear keeps p9 and p10 only.
  Scene().m_Ops[3].p[9] = 7;
  Scene().m_Ops[3].p[0] = 7;
  ClearPendingOps();
  EXPECT_EQ(Codes(), std::vector<std::int32_t>(8, 0));
  EXPECT_EQ(Scene().m_Ops[3].p[0], 0);
  EXPECT_EQ(Scene().m_Ops[3].p[9], 7);
}

// ---------------------------------------------------------------- waits

TEST_F(PendingTest, TimedWaitEndsAtItsLengthOrAtOnceWhenSkipping) {
  fake.manualClock().Set(5000);
  for (const std::int32_t run : {RUN_NORMAL, RUN_SKIP, RUN_SKIPHELD}) {
    SCOPED_TRACE(run);
    Scene().m_nRunMode = run;
    Scene().m_nPendingState = PND_TIMER;
    Scene().m_dwWaitStart = fake.manualClock().TickMs();
    Scene().m_dwWaitLength = 1500;
    const int linesBefore = host.lines;
    RunWaitStates();
    if (run != RUN_NORMAL) {
      EXPECT_EQ(Scene().m_nPendingState, 0u);
      EXPECT_EQ(host.lines, linesBefore + 1);
      continue;
    }
    EXPECT_EQ(Scene().m_nPendingState, PND_TIMER);
    fake.manualClock().Advance(1499);
    RunWaitStates();
    EXPECT_EQ(Scene().m_nPendingState, PND_TIMER);
    EXPECT_EQ(host.lines, linesBefore);
    fake.manualClock().Advance(1);
    RunWaitStates();
    EXPECT_EQ(Scene().m_nPendingState, 0u);
    EXPECT_EQ(host.lines, linesBefore + 1);
  }
}

TEST_F(PendingTest, AutoDeadlineIsTheReadingTimeOrTheMinimum) {
  const struct {
    std::uint32_t msPerChar, extra, minimum, chars, after;
  } cases[] = {
      {50, 1, 0, 10, 1500},  // 10 x 50 ms and a second
      {50, 1, 3, 10, 3000},  // the minimum is longer
      {100, 2, 1, 0, 2000},  // an empty line: the extra seconds
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    fake.manualClock().Set(100000);
    Scene().m_Auto = AutoModeSettings{1, c.msPerChar, c.extra, c.minimum, 0};
    SetAutoDeadline(c.chars);
    EXPECT_EQ(Scene().m_nLastLineChars, c.chars);
    Scene().m_nPendingState = PND_PROMPT_PAGE;
    host.clicks = 0;
    fake.manualClock().Advance(c.after - 1);
    RunWaitStates();
    EXPECT_EQ(host.clicks, 0) << "not before its time";
    fake.manualClock().Advance(1);
    RunWaitStates();
    EXPECT_EQ(host.clicks, 1) << "at its time";
  }
}

TEST_F(PendingTest, AutoModeWaitsForTheVoiceAndForItsSwitches) {
  const struct {
    const char* what;
    std::int32_t enabled, atOnce, run;
    std::uint32_t state;
    bool voice;
    int clicks;  // after the deadline
  } cases[] = {
      {"a line's click wait", 1, 0, RUN_NORMAL, PND_PROMPT_PAGE, false, 1},
      {"a page end", 1, 0, RUN_NORMAL, PND_FPROMPT, false, 1},
      {"a voice still speaks", 1, 0, RUN_NORMAL, PND_PROMPT_PAGE, true, 0},
      {"advance at once, but a voice speaks", 1, 1, RUN_NORMAL, PND_PROMPT_PAGE, true, 0},
      {"auto mode off", 0, 0, RUN_NORMAL, PND_PROMPT_PAGE, false, 0},
      {"a choice is no click wait", 1, 0, RUN_NORMAL, PND_SLCT, false, 0},
      {"skipping passes it by itself", 1, 0, RUN_SKIP, PND_PROMPT_PAGE, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake.manualClock().Set(100000);
    Scene().m_Auto = AutoModeSettings{c.enabled, 50, 1, 0, c.atOnce};
    Scene().m_nRunMode = c.run;
    SetAutoDeadline(2);
    Scene().m_nPendingState = c.state;
    host.voice = c.voice;
    host.clicks = 0;
    fake.manualClock().Advance(5000);
    RunWaitStates();
    EXPECT_EQ(host.clicks, c.clicks);
    // The voice ends: the next call advances.
    if (c.voice) {
      host.voice = false;
      RunWaitStates();
      EXPECT_EQ(host.clicks, 1);
    }
  }
  // Advance at once: no waiting for the deadline once the voice is over.
  fake.manualClock().Set(100000);
  Scene().m_Auto = AutoModeSettings{1, 50, 10, 0, 1};
  Scene().m_nRunMode = RUN_NORMAL;
  SetAutoDeadline(2);
  Scene().m_nPendingState = PND_PROMPT_PAGE;
  host.voice = false;
  host.clicks = 0;
  RunWaitStates();
  EXPECT_EQ(host.clicks, 1);
}

// A click that found nothing to end leaves the deadline "due" (0): the next
// click wait is clicked at once, whatever the clock shows; a deadline is
// still compared across the clock's wrap.
TEST_F(PendingTest, DueDeadlineHoldsAtEveryClockAndAcrossTheWrap) {
  Scene().m_Auto = AutoModeSettings{1, 50, 1, 0, 0};
  for (const std::uint32_t now : {1000u, 0x7FFFFFFFu, 0x80000000u, 0xC0000000u, 0xFFFFFFF0u}) {
    SCOPED_TRACE(now);
    fake.manualClock().Set(now);
    Scene().m_dwAutoDeadline = 0;
    Scene().m_nPendingState = PND_PROMPT_PAGE;
    host.clicks = 0;
    RunWaitStates();
    EXPECT_EQ(host.clicks, 1) << "a due deadline clicks";
  }
  // A line started just before the wrap: due only after its time, beyond
  // the wrap.
  fake.manualClock().Set(0xFFFFFF00u);
  SetAutoDeadline(0);  // one second
  EXPECT_NE(Scene().m_dwAutoDeadline, 0u);
  Scene().m_nPendingState = PND_PROMPT_PAGE;
  host.clicks = 0;
  fake.manualClock().Advance(999);
  RunWaitStates();
  EXPECT_EQ(host.clicks, 0);
  fake.manualClock().Advance(1);
  RunWaitStates();
  EXPECT_EQ(host.clicks, 1);
  // A deadline that falls on 0 exactly is still a time of its own.
  fake.manualClock().Set(0u - 1000u);
  SetAutoDeadline(0);
  EXPECT_NE(Scene().m_dwAutoDeadline, 0u);
}

// ---------------------------------------------------------------- skip

TEST_F(PendingTest, SkipSwitchTurnsOnOnlyWhereItMayAndAlwaysOff) {
  const struct {
    const char* what;
    std::int32_t run;
    std::uint32_t state;
    bool hidden;
    std::int32_t runAfter;
    int advances;
  } cases[] = {
      {"on at a click wait", RUN_NORMAL, PND_PROMPT_PAGE, false, RUN_SKIP, 1},
      {"on while the script runs", RUN_NORMAL, 0, false, RUN_SKIP, 1},
      {"off from skip mode", RUN_SKIP, PND_PROMPT_PAGE, false, RUN_NORMAL, 0},
      {"off even during a choice", RUN_SKIP, PND_SLCT, false, RUN_NORMAL, 0},
      {"not during a choice", RUN_NORMAL, PND_SLCT, false, RUN_NORMAL, 0},
      {"not in the backlog view", RUN_NORMAL, PND_BACKLOG, false, RUN_NORMAL, 0},
      {"not at a page end with the window hidden", RUN_NORMAL, PND_FPROMPT, true, RUN_NORMAL, 0},
      {"not where the script disabled skipping", RUN_NOSKIP, PND_PROMPT_PAGE, false, RUN_NOSKIP, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene().m_nRunMode = c.run;
    Scene().m_nPendingState = c.state;
    host.hiddenWindow = c.hidden;
    host.advances = 0;
    ToggleSkipMode();
    EXPECT_EQ(Scene().m_nRunMode, c.runAfter);
    EXPECT_EQ(host.advances, c.advances);
  }
}

TEST_F(PendingTest, PauseWaitsOnlyWhileThePlayerReadsAtPace) {
  const struct {
    std::int32_t run;
    std::uint32_t state;
  } cases[] = {{RUN_NOSKIP, PND_PAUSE}, {RUN_NORMAL, PND_PAUSE}, {RUN_PAGE, 0}, {RUN_SKIPHELD, 0}, {RUN_SKIP, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.run);
    Scene().m_nRunMode = c.run;
    Scene().m_nPendingState = 0;
    BeginPause();
    EXPECT_EQ(Scene().m_nPendingState, c.state);
  }
}

}  // namespace
