// The spin effect (`ef` 30) turns the sprite about its own centre where it
// stands, moved by the command's x and y (0, 0 spins it in place, as the
// sample game's ソラ spins beside ミナ); it turns one way for a direction of
// 0 and the other way for any other value; at its end the sprite is gone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "scene/pending.h"
#include "tests/e2e/demo_stage.h"
#include "tests/e2e/scene_script_fixture.h"

namespace {

using kvtest::ScreenPicture;
using kvtest::Texts;

bool Red(std::uint32_t p) { return ScreenPicture::R(p) > 150 && ScreenPicture::G(p) < 80 && ScreenPicture::B(p) < 80; }
bool Blue(std::uint32_t p) { return ScreenPicture::B(p) > 150 && ScreenPicture::R(p) < 80 && ScreenPicture::G(p) < 80; }
bool Green(std::uint32_t p) { return ScreenPicture::G(p) > 150 && ScreenPicture::R(p) < 80 && ScreenPicture::B(p) < 80; }

// The 60 x 100 picture: its left half red, its right half blue.
constexpr int kW = 60, kH = 100;

// The box of the picture's pixels (red or blue) on the screen, and how many.
struct Ink {
  int x0 = ScreenPicture::kW, y0 = ScreenPicture::kH, x1 = -1, y1 = -1;
  long long count = 0, reds = 0, blues = 0, redY = 0;
  // Twice the box's centre, so that an odd size keeps its half pixel.
  int Cx2() const { return x0 + x1; }
  int Cy2() const { return y0 + y1; }
};
Ink InkOf(const ScreenPicture& pic) {
  Ink ink;
  for (int y = 0; y < ScreenPicture::kH; ++y) {
    for (int x = 0; x < ScreenPicture::kW; ++x) {
      const std::uint32_t p = pic.Rgb(x, y);
      const bool red = Red(p), blue = Blue(p);
      if (!red && !blue) continue;
      ink.x0 = std::min(ink.x0, x), ink.x1 = std::max(ink.x1, x);
      ink.y0 = std::min(ink.y0, y), ink.y1 = std::max(ink.y1, y);
      ++ink.count;
      if (red) ++ink.reds, ink.redY += y;
      if (blue) ++ink.blues;
    }
  }
  return ink;
}
int GreenIn(const ScreenPicture& pic) {
  int n = 0;
  for (int y = 0; y < ScreenPicture::kH; ++y)
    for (int x = 0; x < ScreenPicture::kW; ++x) n += Green(pic.Rgb(x, y)) ? 1 : 0;
  return n;
}

struct Case {
  const char* what;
  int align;
  const char* x;       // the sprite's x as `chon` takes it
  int y;               // its y
  int stillCx, stillCy;  // where the still sprite's centre stands, from the above
  const char* line;    // the spin
  int dx, dy;          // the spin's move from where the sprite stands
  int side;            // -1: the red half turns up, +1: down
};
const Case kCases[] = {
    {"placed by its centre at RIGHT and spun in place as in the sample game", 1, "RIGHT", 80, 767, 130,
     "ef(1,30,0,0,0,800)", 0, 0, -1},
    {"placed by its centre at x 400 and spun the other way", 1, "400", 200, 400, 250, "ef(1,30,0,0,0,0)", 0, 0, +1},
    {"placed by its left edge and moved by the command", 0, "100", 100, 130, 150, "ef(1,30,500,200,0,900)", 500,
     200, -1},
    {"placed by its centre at x 400 and sent to CENTER, where it spins", 1, "400", 200, 400, 250,
     "ef(1,30,CENTER,0,0,900)", 112, 0, -1},
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

struct Spin : kvtest::SceneScript, ::testing::WithParamInterface<Case> {};

TEST_P(Spin, TheSpriteTurnsAboutItsOwnCentre) {
  const Case& c = GetParam();
  MakeBackground("bg.bmp", "FF646464");
  std::string halves;
  for (int y = 0; y < kH; ++y) halves += "fill 30 FFFF0000\nfill 30 FF0000FF\n";
  MakePicture("sq.abm", "variant 32\nsize 60 100\n" + halves);
  // A second character, all green, on the other side of the screen.
  MakePicture("other.abm", "variant 32\nsize 60 100\nfill 6000 FF00FF00\n");
  startScript = Script({"var(%still)", "var(%done)", "spr(3)", "ch(1,6," + std::to_string(c.align) + ")", "ch(2,6,1)",
                        "bgon(\"bg\",0,0)", "chon(1,\"sq\"," + std::string(c.x) + "," + std::to_string(c.y) + ",0,0)",
                        "chon(2,\"other\",LEFT,80,0,0)", "ud(0)", "%still=1", "wait(300)", c.line, "%done=1"});
  bool stillSeen = false;
  Ink still;
  int greenStill = 0;
  int frames = 0, turnedFrames = 0, offCentre = 0, outside = 0, greenCovered = 0, widest = 0;
  long long sideSum = 0;
  int stillAt = -1, doneAt = -1, endInk = -1;
  std::string firstOff;
  onPump = [&](int count) {
    if (doneAt < 0 && Var("done") == 1) doneAt = count;
    const bool newFrame = NewFramePresented();
    const PendingOp& op = Scene().m_Ops[0];
    if (stillAt < 0 && Var("still") == 1) stillAt = count;
    // A few pumps into the wait before the spin: the still scene is shown.
    if (!stillSeen && stillAt >= 0 && count >= stillAt + 3 && op.code != 64) {
      const ScreenPicture pic = Presented();
      if (pic.Empty()) return;
      still = InkOf(pic);
      greenStill = GreenIn(pic);
      stillSeen = true;
      return;
    }
    // From the second render tick of the spin on (the first may not have
    // been presented yet).
    if (stillSeen && doneAt < 0 && newFrame && op.code == 64 &&
        fake.manualClock().TickMs() - static_cast<std::uint32_t>(op.p[4]) > 70) {
      const ScreenPicture pic = Presented();
      if (pic.Empty()) return;
      ++frames;
      const Ink ink = InkOf(pic);
      if (ink.count == 0) return;
      // The turning picture's box keeps the still sprite's centre (moved
      // by the command), within a pixel or two of rounding.
      const int wantCx2 = still.Cx2() + 2 * c.dx, wantCy2 = still.Cy2() + 2 * c.dy;
      if (std::abs(ink.Cx2() - wantCx2) > 4 || std::abs(ink.Cy2() - wantCy2) > 4) {
        if (offCentre++ == 0) {
          firstOff = "box (" + std::to_string(ink.x0) + "," + std::to_string(ink.y0) + ")-(" + std::to_string(ink.x1) +
                     "," + std::to_string(ink.y1) + ")";
        }
      }
      // Nothing of it beyond the circle its corners sweep about that centre
      // (the box of that circle); its box wider than the picture stands
      // once it has turned far enough.
      const int half = static_cast<int>(std::ceil(std::sqrt(kW * kW + kH * kH) / 2.0)) + 2;
      widest = std::max(widest, ink.x1 - ink.x0 + 1);
      if (ink.x0 * 2 < wantCx2 - 2 * half || ink.x1 * 2 > wantCx2 + 2 * half || ink.y0 * 2 < wantCy2 - 2 * half ||
          ink.y1 * 2 > wantCy2 + 2 * half)
        ++outside;
      // The other character stays as it was.
      if (GreenIn(pic) < greenStill) ++greenCovered;
      if (ink.reds > 200 && ink.blues > 200) {
        ++turnedFrames;
        sideSum += ink.redY / ink.reds * 2 - wantCy2;
      }
    }
    if (doneAt >= 0 && count == doneAt + 10) {
      endInk = static_cast<int>(InkOf(Presented()).count);
      QuitYes();
    }
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(OtherBoxes().empty()) << Texts(fake.boxes);
  ASSERT_TRUE(stillSeen) << "the still sprite was never presented";
  // The still sprite stands where the script put it: its centre at the
  // named place for a sprite placed by its centre.
  EXPECT_NEAR(still.Cx2(), 2 * c.stillCx, 2) << "the still sprite's box " << still.x0 << ".." << still.x1;
  EXPECT_NEAR(still.Cy2(), 2 * c.stillCy, 2) << "the still sprite's box " << still.y0 << ".." << still.y1;
  EXPECT_GT(greenStill, 5000) << "the other character is shown";
  EXPECT_GT(frames, 5) << "the spin ran over several frames";
  EXPECT_GT(turnedFrames, 3) << "the turning picture showed";
  EXPECT_EQ(offCentre, 0) << "frames whose turning picture left the sprite's centre; the first: " << firstOff;
  EXPECT_EQ(outside, 0) << "frames with the turning picture outside its own area";
  EXPECT_GT(widest, kW + 25) << "the turning picture was cut to its own rectangle";
  EXPECT_EQ(greenCovered, 0) << "frames in which the spin covered the other character";
  EXPECT_EQ(sideSum > 0 ? 1 : sideSum < 0 ? -1 : 0, c.side) << "the red half's offset, summed: " << sideSum;
  EXPECT_EQ(endInk, 0) << "the sprite is gone at the end";
}

// The sample game's own pictures, placed as its chapter 3 places them:
// ミナ at LEFT and ソラ at RIGHT, both by their centres; ソラ spins away with
// the chapter's own line. Her ink is what differs from the scene after the
// spin (ミナ and the background alone).
struct StagedSpin : kvtest::SceneScript {
  kvtest::TitleStart sound;
};

struct Box {
  int x0 = ScreenPicture::kW, y0 = ScreenPicture::kH, x1 = -1, y1 = -1;
  long long count = 0;
  void Add(int x, int y) {
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    ++count;
  }
};
Box Differing(const ScreenPicture& a, const ScreenPicture& b) {
  Box box;
  for (int y = 0; y < ScreenPicture::kH; ++y) {
    for (int x = 0; x < ScreenPicture::kW; ++x) {
      const std::uint32_t p = a.Rgb(x, y), q = b.Rgb(x, y);
      const int d = std::abs(ScreenPicture::R(p) - ScreenPicture::R(q)) + std::abs(ScreenPicture::G(p) - ScreenPicture::G(q)) +
                    std::abs(ScreenPicture::B(p) - ScreenPicture::B(q));
      if (d > 24) box.Add(x, y);
    }
  }
  return box;
}

TEST_F(StagedSpin, SorasSpinInChapterThreeStaysAboutHerOwnCentre) {
  kvtest::CopyStagedGame(folder.path());
  startScript = pl::Utf8ToCp932(Script({"var(%still)", "var(%done)", "spr(5)", "ch(1,6,1)", "ch(2,6,1)",
                                        "bgon(\"bg04\",0,0)", "chon(1,\"T1mina\",LEFT,80,0,0)",
                                        "chon(2,\"ch_sora\",RIGHT,80,0,0)", "ud(0)", "%still=1", "wait(300)",
                                        "ef(2,30,0,0,0,800)", "%done=1"}));
  ScreenPicture still;
  std::vector<ScreenPicture> spin;
  ScreenPicture after;
  int stillAt = -1, doneAt = -1;
  onPump = [&](int count) {
    sound.PlayDevice(fake);
    if (stillAt < 0 && Var("still") == 1) stillAt = count;
    if (doneAt < 0 && Var("done") == 1) doneAt = count;
    const bool newFrame = NewFramePresented();
    const PendingOp& op = Scene().m_Ops[0];
    if (still.Empty() && stillAt >= 0 && count >= stillAt + 3 && op.code != 64) still = Presented();
    if (!still.Empty() && doneAt < 0 && newFrame && op.code == 64 &&
        fake.manualClock().TickMs() - static_cast<std::uint32_t>(op.p[4]) > 70)
      spin.push_back(Presented());
    if (doneAt >= 0 && count == doneAt + 10) {
      after = Presented();
      QuitYes();
    }
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(OtherBoxes().empty()) << Texts(fake.boxes);
  ASSERT_FALSE(still.Empty());
  ASSERT_FALSE(after.Empty()) << "the spin never ended";
  ASSERT_GT(spin.size(), 5u) << "the spin ran over several frames";
  const Box sora = Differing(still, after);
  ASSERT_GT(sora.count, 5000) << "ソラ stood on the screen before the spin";
  // Placed by her centre at RIGHT: her picture's middle is at x 767.
  EXPECT_NEAR(sora.x0 + sora.x1, 2 * 767, 4) << sora.x0 << ".." << sora.x1;
  // The circle her corners sweep about her middle: its diameter.
  const int w = sora.x1 - sora.x0 + 1, h = sora.y1 - sora.y0 + 1;
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h)));
  int k = 0;
  for (const ScreenPicture& frame : spin) {
    SCOPED_TRACE("spin frame " + std::to_string(k++));
    const Box turning = Differing(frame, after);
    if (turning.count == 0) continue;
    // Her figure is not symmetric in its picture, and its feet are below
    // the screen's edge: as it turns, its box's middle moves a little, but
    // stays within a quarter of her width of where she stood.
    EXPECT_NEAR(turning.x0 + turning.x1, sora.x0 + sora.x1, (sora.x1 - sora.x0) / 2)
        << "her box " << turning.x0 << ".." << turning.x1;
    // Within the box of that circle, give or take the quarter of her width
    // her figure lies off her picture's middle: never over ミナ, to her left.
    EXPECT_GE(turning.x0 * 2, sora.x0 + sora.x1 - side - w / 2);
    EXPECT_LE(turning.x1 * 2, sora.x0 + sora.x1 + side + w / 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Spin, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return kvtest::CaseName(i.param.what); });

}  // namespace
