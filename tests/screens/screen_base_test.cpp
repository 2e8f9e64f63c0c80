/*
 * Tests the screen base: layout hit testing, the screen loop's key dispatch, how a closed or
 * destroyed window ends a run, the key-release wait, picture lookup across loose files, an archive
 * and packed forms, bitmap decoding into buffers, and voice cues. The fixtures come from
 * ScreenHarness, which drives a fake backend: Play schedules steps at later pumps, and the screen
 * under test is a ProbeScreen that records which key slot ran and stops its loop there. A run
 * needs BeginRun, then Execute, then LeaveHookList, in that order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/arc.h"
#include "graphics/picture_file.h"
#include "graphics/pixel_buffer.h"
#include "screens/screen_base.h"
#include "tests/screens/screen_harness.h"

namespace {

using screentest::ScreenHarness;

TEST(LayoutHitTest, EdgesAreInsideAndTheFirstRecordWins) {
  const LayoutButton table[] = {
      {10, 10, 20, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {25, 15, 20, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // overlaps the first
  };
  struct Case {
    pl::Point pt;
    int expect;
  };
  // Both edges count as inside. The first record covers x 10..30 and y 10..20, so (30,20) hits it
  // and (10,21) misses. (28,18) lies in both records and gives 0. (31,18) lies only in the second
  // record, which covers x 25..45 and y 15..25.
  const Case cases[] = {
      {{10, 10}, 0}, {{30, 20}, 0},  {{9, 10}, kNoItem}, {{10, 21}, kNoItem}, {{28, 18}, 0},
      {{31, 18}, 1}, {{45, 25}, 1},  {{46, 25}, kNoItem}, {{0, 0}, kNoItem},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HitTestLayout(table, 2, c.pt), c.expect) << c.pt.x << "," << c.pt.y;
  }
  // The centre is the origin plus half the size: 25 + 20/2 = 35 and 15 + 10/2 = 20.
  EXPECT_EQ(LayoutCenter(table[1]).x, 35);
  EXPECT_EQ(LayoutCenter(table[1]).y, 20);
}

// A screen that records which key slot ran and then leaves.
class ProbeScreen : public IProgMode {
 public:
  // The result 7 is what a run ended by a key returns; the closed-window cases expect -1 instead.
  void Enter() override {
    m_bLoop = 1;
    m_nResult = 7;
  }
  void Update() override { ++updates; }
  void OnDecide() override { Hit("decide"); }
  void OnCancel() override { Hit("cancel"); }
  void OnUp() override { Hit("up"); }
  void OnDown() override { Hit("down"); }
  void OnLeft() override { Hit("left"); }
  void OnRight() override { Hit("right"); }
  void OnSkip() override { Hit("skip"); }
  // Clearing m_bLoop makes the run end after the first slot served, so each case records exactly
  // one call or none.
  void Hit(const char* what) {
    calls.push_back(what);
    m_bLoop = 0;
  }
  std::vector<std::string> calls;
  int updates = 0;
};

class ScreenLoopTest : public ScreenHarness {
 protected:
  // Returns -1 without running when BeginRun refuses the screen; LeaveHookList takes the screen
  // out of the harness's hook list after every run.
  int RunProbe(ProbeScreen& s) {
    if (!s.BeginRun(window, DescribeScreen(GetPresentedScreen()), &keys, &hooks)) return -1;
    const int r = s.Execute();
    s.LeaveHookList();
    return r;
  }
};

TEST_F(ScreenLoopTest, OnlyTheFirstKeyDownInTheLoopsOrderIsServed) {
  struct Case {
    std::vector<int> held;
    const char* expect;  // null: no slot runs (the window is closed to end)
  };
  // The pairs pin the order in which slots are tried: cancel before up, left before right, down
  // and right before skip, and decide before cancel. Shift and page up serve no slot, so only the
  // close at pump 30 ends that run.
  const Case cases[] = {
      {{pl::DIK_UP, pl::DIK_SPACE}, "cancel"},
      {{pl::DIK_LCONTROL, pl::DIK_DOWN}, "down"},
      {{pl::DIK_RIGHT, pl::DIK_LEFT}, "left"},
      {{pl::DIK_LCONTROL, pl::DIK_RIGHT}, "right"},
      {{pl::DIK_LCONTROL}, "skip"},
      {{pl::DIK_RETURN, pl::DIK_SPACE, pl::DIK_UP}, "decide"},
      {{pl::DIK_LSHIFT, pl::DIK_PRIOR}, nullptr},
  };
  for (const Case& c : cases) {
    ProbeScreen s;
    std::vector<Step> list;
    // All keys go down in the same pump.
    list.push_back({Later(0), [this, &c] {
                      for (int code : c.held) fake.InjectKey(code, true);
                    }});
    list.push_back({Later(30), [this] { fake.InjectClose(); }});
    Play(std::move(list));
    const int r = RunProbe(s);
    // Releasing the keys and draining the queue leaves no key down and no message pending for the
    // next case.
    for (int code : c.held) fake.InjectKey(code, false);
    pl::Message m;
    while (pl::PeekMessage(&m)) pl::DispatchMessage(m);
    if (c.expect) {
      ASSERT_EQ(s.calls.size(), 1u) << c.expect;
      EXPECT_EQ(s.calls[0], c.expect);
      EXPECT_EQ(r, 7);
      // A loop ended by a key leaves the window flagged open.
      EXPECT_EQ(s.m_bClosed, 0);
    } else {
      EXPECT_TRUE(s.calls.empty());
      EXPECT_EQ(r, -1);
      EXPECT_GT(s.updates, 5);
    }
  }
}

TEST_F(ScreenLoopTest, AClosedWindowEndsTheScreenAndEveryLaterRun) {
  ProbeScreen s;
  Play({{Later(5), [this] { fake.InjectClose(); }}});
  EXPECT_EQ(RunProbe(s), -1);
  EXPECT_EQ(s.m_bClosed, 1);
  EXPECT_EQ(s.m_bLoop, 0);
  // The screen is out of the hook list; a later run does not start.
  EXPECT_TRUE(hooks.Hooks().empty());
  // BeginRun refuses a screen whose window was closed, sets its result to -1 and does not return
  // it to the hook list.
  EXPECT_FALSE(s.BeginRun(window, DescribeScreen(GetPresentedScreen()), &keys, &hooks));
  EXPECT_EQ(s.m_nResult, -1);
  EXPECT_TRUE(hooks.Hooks().empty());
}

// A termination signal destroys the window without a close request: the
// screen must end all the same instead of pumping a window that is gone.
TEST_F(ScreenLoopTest, TheWindowGoingEndsTheScreen) {
  ProbeScreen s;
  Play({{Later(5), [this] { pl::DestroyWindow(window); }}});
  EXPECT_EQ(RunProbe(s), -1);
  EXPECT_EQ(s.m_bClosed, 1);
  EXPECT_EQ(s.m_bLoop, 0);
}

TEST_F(ScreenLoopTest, KeyReleaseWaitPumpsUntilTheKeyIsUp) {
  ProbeScreen s;
  ASSERT_TRUE(s.BeginRun(window, DescribeScreen(GetPresentedScreen()), &keys, &hooks));
  // No Execute runs here, so the loop flag the wait watches is set by hand; when it is 0 the wait
  // stops at once, as the second half checks.
  s.m_bLoop = 1;
  fake.InjectKey(pl::DIK_UP, true);
  Play({{Later(0), [] {}}, {Later(20), [this] { fake.InjectKey(pl::DIK_UP, false); }}});
  const int before = fake.pumps;
  // This pump brings the key-down into keys before the wait begins.
  s.PumpAndPace();
  WaitKeyRelease(s, KEY_UP);
  // The release is scheduled 20 pumps on, so the wait pumped at least that often.
  EXPECT_GE(fake.pumps - before, 20);
  EXPECT_EQ(keys.CheckKey(KEY_UP), 0);
  // A loop that ended stops the wait at once, the key still down.
  fake.InjectKey(pl::DIK_DOWN, true);
  s.PumpAndPace();
  s.m_bLoop = 0;
  const int at = fake.pumps;
  WaitKeyRelease(s, KEY_DOWN);
  EXPECT_LE(fake.pumps - at, 1);
  s.LeaveHookList();
}

// ------------------------------------------------------------ pictures

class ScreenPictureTest : public ScreenHarness {
 protected:
  // Builds GRP.AOS from "name=path" members with the aospack tool, then opens it through its game
  // path.
  void Pack(const std::string& members) {
    ASSERT_EQ(kvtest::RunCommand(kvtest::ToolPath("aospack") + " " + dir / "GRP.AOS" + " " + members), 0);
    ASSERT_EQ(arc.Open("K:\\GRP.AOS"), 1);
  }
  // Writes the bytes under src/ and returns the path, for use as a pack member or a tool input.
  std::string Put(const std::string& name, const std::string& bytes) {
    const std::string p = dir / ("src/" + name);
    EXPECT_TRUE(kvtest::WriteFile(p, bytes));
    return p;
  }
  CArc arc;
};

TEST_F(ScreenPictureTest, LooseFileArchiveAndPackedForm) {
  const std::string packedSrc = Put("d.raw", "EXPANDED-PICTURE-BYTES");
  // The archive holds only d.dat, an encoded form of d.raw; asking for d.abm must find it and
  // expand it.
  ASSERT_EQ(kvtest::RunCommand(kvtest::ToolPath("hufpack") + " encode " + packedSrc + " " + dir / "src/d.dat"), 0);
  Pack("a.abm=" + Put("a1", "ARCH-A") + " b.abm=" + Put("b1", "ARCH-B") + " c.abm=" + Put("c1", "ARCH-C") +
       " d.dat=" + dir / "src/d.dat" + " g.bmp=" + Put("g1", "ARCH-G"));
  ASSERT_TRUE(kvtest::WriteFile(dir / "grp/a.abm", "LOOSE-A"));
  ASSERT_TRUE(kvtest::WriteFile(dir / "grp/b.abm", ""));
  ASSERT_TRUE(kvtest::WriteFile(dir / "grp/e.abm", "LOOSE-E"));
  // A loose packed file comes before the archive's picture of the name.
  const std::string loosePackedSrc = Put("g.raw", "LOOSE-PACKED-BYTES");
  ASSERT_EQ(kvtest::RunCommand(kvtest::ToolPath("hufpack") + " encode " + loosePackedSrc + " " + dir / "grp/g.dat"), 0);
  struct Case {
    const char* name;
    bool found;
    const char* bytes;
  };
  const Case cases[] = {
      {"a.abm", true, "LOOSE-A"},                 // the loose file wins
      {"A.ABM", true, "LOOSE-A"},                 // names without regard to case
      {"b.abm", false, ""},                       // a loose file of 0 bytes gives nothing
      {"c.abm", true, "ARCH-C"},                  // the archive
      {"d.abm", true, "EXPANDED-PICTURE-BYTES"},  // its packed form, expanded
      {"e.abm", true, "LOOSE-E"},
      {"g.bmp", true, "LOOSE-PACKED-BYTES"},      // a loose packed form before the archive
      {"f.abm", false, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out;
    EXPECT_EQ(LoadGraphicData(c.name, &arc, &out), c.found) << c.name;
    EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes) << c.name;
  }
  std::vector<std::uint8_t> out;
  // Without an archive, c.abm is not found, because it exists only in the archive.
  EXPECT_FALSE(LoadGraphicData("c.abm", nullptr, &out));
}

TEST_F(ScreenPictureTest, BitmapsOfBothDepthsArriveTopDownKeepingTheFourthByte) {
  MakePicture("p24.bmp", Bands(24, 3, {{1, 0xFF102030}, {1, 0xFF405060}}));
  MakePicture("p8.bmp", "variant 8\nsize 3 2\npalette 1 10 20 30\npalette 2 40 50 60\n"
                        "idx 1:255 2:255 1:255 2:255 2:255 0:255\n");
  struct Case {
    const char* name;
    std::uint32_t expect[6];  // the 3 x 2 pixels, fourth byte 0xAB kept
  };
  const Case cases[] = {
      {"p24.bmp", {0xAB102030, 0xAB102030, 0xAB102030, 0xAB405060, 0xAB405060, 0xAB405060}},
      {"p8.bmp", {0xAB1E140A, 0xAB3C3228, 0xAB1E140A, 0xAB3C3228, 0xAB3C3228, 0xAB000000}},
  };
  for (const Case& c : cases) {
    CBuffer target;
    // The target is 4 x 3, wider and taller than the 3 x 2 picture. It is filled with 0xABFFFFFF
    // so that the untouched column 3 and row 2, and the kept fourth byte, show.
    ASSERT_EQ(target.Create(1, 4, 3, nullptr), 0);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) *target.Pixel32(x, y) = 0xABFFFFFF;
    ASSERT_EQ(LoadBitmapToBuffer(c.name, nullptr, target), 1) << c.name;
    // Pixel i sits at (i % 3, i / 3): i = 4 is (1, 1). For p8, palette 1 "10 20 30" arrives as
    // 0x1E140A, with 30 in the upper byte, and index 0 gives black.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(*target.Pixel32(i % 3, i / 3), c.expect[i]) << c.name << " " << i;
    // Beyond the picture nothing changes.
    EXPECT_EQ(*target.Pixel32(3, 0), 0xABFFFFFFu);
    EXPECT_EQ(*target.Pixel32(0, 2), 0xABFFFFFFu);
  }
  CBuffer target;
  ASSERT_EQ(target.Create(1, 4, 4, nullptr), 0);
  EXPECT_EQ(LoadBitmapToBuffer("none.bmp", nullptr, target), 0);
  EXPECT_EQ(LoadAbmToBuffer("none.abm", nullptr, target), 0);
}

TEST_F(ScreenPictureTest, ABitmapShorterThanItsRowsIsReadAsFarAsItGoes) {
  MakePicture("cut.bmp", Bands(24, 2, {{2, 0xFF112233}}) + "cut 60\n");
  CBuffer target;
  ASSERT_EQ(target.Create(1, 2, 2, nullptr), 0);
  // A short file still counts as loaded; only the rows it holds are written.
  EXPECT_EQ(LoadBitmapToBuffer("cut.bmp", nullptr, target), 1);
  // Rows are stored bottom-up: the 6 bytes after the headers are the
  // bottom row, the top row is missing.
  EXPECT_EQ(*target.Pixel32(0, 1), 0x00112233u);
  EXPECT_EQ(*target.Pixel32(1, 1), 0x00112233u);
  EXPECT_EQ(*target.Pixel32(0, 0), 0u);
}

// ------------------------------------------------------------ voice cues

std::vector<std::string>& Played() {
  // Collects every play across cases; each case clears it first.
  static std::vector<std::string> played;
  return played;
}
// Records the arguments as "mode:name:kind:index" and reports success to the caller.
int RecordPlay(int mode, const char* name, const char* kind, int index) {
  Played().push_back(std::to_string(mode) + ":" + name + ":" + kind + ":" + std::to_string(index));
  return 1;
}

TEST_F(ScreenLoopTest, VoiceCuesPlayOnlyWhenTheyMay) {
  SetScreenSoundPlayer(&RecordPlay);
  ProbeScreen s;
  ASSERT_TRUE(s.BeginRun(window, DescribeScreen(GetPresentedScreen()), &keys, &hooks));
  struct Case {
    const char* name;
    bool ctrl;
    int loop;
    bool plays;
  };
  // A cue plays only for the first name, with control up and the loop running. The name in either
  // letter case gives nothing, and so do a held control key and a stopped loop.
  const Case cases[] = {
      {"aa3949", false, 1, true}, {"NONFILE", false, 1, false}, {"nonfile", false, 1, false},
      {"aa3949", true, 1, false}, {"aa3949", false, 0, false},
  };
  for (const Case& c : cases) {
    Played().clear();
    fake.InjectKey(pl::DIK_LCONTROL, c.ctrl);
    s.m_bLoop = 1;
    // The pump runs with the loop on so that the control key's state reaches keys; then the loop
    // flag takes the case's value.
    s.PumpAndPace();
    s.m_bLoop = c.loop;
    EXPECT_EQ(PlayVoiceCue(s, c.name), c.plays ? 1 : 0) << c.name;
    if (c.plays) {
      // The cue goes out as mode 0, kind "se", index 0.
      EXPECT_EQ(Played(), std::vector<std::string>{std::string("0:") + c.name + ":se:0"});
    } else {
      EXPECT_TRUE(Played().empty()) << c.name;
    }
  }
  // Clearing the player stops later tests from recording into Played.
  SetScreenSoundPlayer(nullptr);
  s.LeaveHookList();
}

}  // namespace
