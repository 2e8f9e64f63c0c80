// A character's bounce and stretch (`ef` 20 to 28 on one sprite), over a
// background of horizontal bands of many colours and a character picture
// with clear columns at its sides. On every frame of the effect the
// background (tiles of many colours) stays where it is, everywhere, also
// inside the character's rectangle where the character does not cover it:
// no black band, no box of moved background around her. Inside her
// rectangle each point shows either the background's own colour there or
// hers (her picture has clear rows at its top and clear columns at its
// sides); while the effect runs some frame shows her squeezed or stretched
// (her colour missing from a place it covers at rest, or present where it
// does not).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "scene/pending.h"
#include "tests/e2e/scene_script_fixture.h"

namespace {

using kvtest::Picture;

constexpr int kBand = 8;                       // rows of one background band
constexpr int kSprX = 400, kSprY = 100;        // where she stands
constexpr int kSprW = 200, kSprH = 300;        // her picture
constexpr int kClear = 50;                     // clear columns on each side
constexpr std::uint32_t kBody = 0x30C030;

constexpr int kColumn = 64;                    // columns of one background tile
constexpr int kClearTop = 40;                  // clear rows at her top

std::uint32_t BandColour(int x, int y) {
  const std::uint32_t i = static_cast<std::uint32_t>(y / kBand), j = static_cast<std::uint32_t>(x / kColumn);
  return ((40 + i * 2) << 16) | ((200 - i) << 8) | (20 + j * 12);
}

struct BounceCase {
  const char* what;
  int kind;
};
void PrintTo(const BounceCase& c, std::ostream* os) { *os << c.what; }

const BounceCase kCases[] = {
    {"band at the top", 20}, {"band at the bottom", 21}, {"band at the right", 22}, {"band at the left", 23},
    {"stretch of the middle rows", 24}, {"stretch of the top rows", 25}, {"stretch of the left columns", 26},
    {"stretch of the middle columns", 27}, {"rows pulled apart", 28},
};

struct SpriteBounce : kvtest::SceneScript, ::testing::WithParamInterface<BounceCase> {};

TEST_P(SpriteBounce, TheBackgroundStaysAndOnlySheMoves) {
  std::string bg = "variant 24\nsize 1024 600\n";
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 1024; x += kColumn) {
      char line[64];
      std::snprintf(line, sizeof line, "fill %d FF%06X\n", kColumn, static_cast<unsigned>(BandColour(x, y)));
      bg += line;
    }
  MakePicture("bands.bmp", bg);
  std::string ch = "variant 32\nsize " + std::to_string(kSprW) + " " + std::to_string(kSprH) + "\n";
  ch += "fill " + std::to_string(kSprW * kClearTop) + " 00000000\n";
  for (int y = kClearTop; y < kSprH; ++y)
    ch += "fill " + std::to_string(kClear) + " 00000000\nfill " + std::to_string(kSprW - 2 * kClear) + " FF30C030\nfill " +
          std::to_string(kClear) + " 00000000\n";
  MakePicture("ch.abm", ch);
  startScript = Script({"var(%on)", "var(%off)", "spr(3)", "bgon(\"bands\",0,0)",
                        "chon(1,\"ch\"," + std::to_string(kSprX) + "," + std::to_string(kSprY) + ",0,0)", "ud(0)",
                        "wait(300)", "%on=1", "ef(1," + std::to_string(GetParam().kind) + ")", "%off=1"});
  int frames = 0, wrongOutside = 0, wrongInside = 0, changed = 0;
  std::string firstWrong;
  auto note = [&](int& counter, int x, int y, std::uint32_t got) {
    if (counter++ == 0 && firstWrong.empty())
      firstWrong = "(" + std::to_string(x) + ", " + std::to_string(y) + ") shows " + std::to_string(got);
  };
  int offAt = -1;
  onPump = [&](int n) {
    if (!Engine()) return;
    const bool fresh = NewFramePresented();
    if (offAt < 0 && Var("off") == 1) offAt = n;
    if (offAt >= 0 && n > offAt + 30) {
      QuitYes();
      return;
    }
    if (!fresh || Var("on") != 1 || offAt >= 0) return;
    const Picture pic = Presented();
    if (pic.Empty()) return;
    ++frames;
    bool differs = false;
    for (int y = 0; y < 600; y += 2)
      for (int x = 0; x < 1024; x += 3) {
        const std::uint32_t got = pic.Rgb(x, y), back = BandColour(x, y);
        const bool inRect = x >= kSprX && x < kSprX + kSprW && y >= kSprY && y < kSprY + kSprH;
        const bool body = inRect && x >= kSprX + kClear && x < kSprX + kSprW - kClear && y >= kSprY + kClearTop;
        if (!inRect) {
          if (got != back) note(wrongOutside, x, y, got);
          continue;
        }
        if (got != back && !kvtest::NearColour(got, kBody)) note(wrongInside, x, y, got);
        if (kvtest::NearColour(got, kBody) != body) differs = true;
      }
    changed += differs ? 1 : 0;
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(OtherBoxes().empty()) << kvtest::Texts(OtherBoxes());
  EXPECT_GT(frames, 8) << "frames of the effect seen";
  EXPECT_EQ(wrongOutside, 0) << "points outside her rectangle off the background; first " << firstWrong;
  EXPECT_EQ(wrongInside, 0) << "points in her rectangle neither background nor her; first " << firstWrong;
  EXPECT_GT(changed, 3) << "frames where she was seen squeezed or stretched";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpriteBounce, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return kvtest::CaseName(info.param.what); });

// Another animated sprite keeps its own pace while she bounces again and
// again: its sequence holds a blue frame for five positions and a red one
// for one, so it flashes red for one render tick every six ticks, during
// the bounces as before them. Beside her, and over her (inside her
// rectangle, drawn above her), where it stands still while she moves: on
// every frame of the bounces its place shows its own blue or red.
struct AnimPlace {
  const char* what;
  int x, y;
};
void PrintTo(const AnimPlace& a, std::ostream* os) { *os << a.what; }

struct SpriteBounceBeside : kvtest::SceneScript, ::testing::WithParamInterface<AnimPlace> {};

TEST_P(SpriteBounceBeside, AnotherAnimationKeepsItsPace) {
  constexpr std::uint32_t kTickMs = 33;
  constexpr int kHold = 6;
  const int kAnimX = GetParam().x, kAnimY = GetParam().y;
  MakeBackground("bg.bmp", "FF646464");
  MakePicture("ch.abm", "variant 32\nsize 200 300\nfill 60000 FF30C030\n");
  MakePicture("anim.abm",
              "variant 3\nsize 32 32\nframe\nfill 1024 FF0000FF\nframe\nfill 1024 FFFF0000\nseq 0 0 0 0 0 0 1\n");
  startScript = Script(
      {"var(%on)", "var(%n)", "spr(3)", "bgon(\"bg\",0,0)", "chon(1,\"ch\",400,100,0,0)",
       "chon(2,\"anim\"," + std::to_string(kAnimX) + "," + std::to_string(kAnimY) + ",0,0)", "ud(0)", "wait(300)",
       "%on=1", "^wh(%n<12)", "ef(1,20)", "%n+=1", "^endw"});
  std::vector<std::uint32_t> flashes;
  bool lastRed = false;
  int bounceFrames = 0, strayFrames = 0;
  bool quitting = false;
  onPump = [&](int) {
    if (quitting || Var("on") != 1 || !NewFramePresented()) return;
    if (Var("n") >= 12) {
      quitting = true;
      QuitYes();
      return;
    }
    const bool bouncing = Scene().m_Ops[0].code == 54;
    const Picture pic = Presented();
    if (pic.Empty()) return;
    const std::uint32_t p = pic.Rgb(kAnimX + 16, kAnimY + 16);
    const bool red = Picture::R(p) > 200 && Picture::B(p) < 60;
    const bool blue = Picture::B(p) > 200 && Picture::R(p) < 60 && Picture::G(p) < 60;
    if (bouncing) {
      ++bounceFrames;
      if (!red && !blue) ++strayFrames;
      if (red && !lastRed) flashes.push_back(fake.manualClock().TickMs());
    }
    lastRed = red;
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  EXPECT_GT(bounceFrames, 60) << "frames of the bounces seen";
  EXPECT_EQ(strayFrames, 0) << "frames of the bounces where the animation's place showed something else";
  ASSERT_GE(flashes.size(), 4u);
  // Flashes that came in one stretch of bounces stand six ticks apart, or
  // a multiple of it across the ticks between two bounces.
  for (std::size_t i = 1; i < flashes.size(); ++i) {
    const std::uint32_t gap = flashes[i] - flashes[i - 1];
    EXPECT_GE(gap, (kHold - 1) * kTickMs + kTickMs / 2) << "flash " << i << " came " << gap << " ms after the one before";
  }
}

INSTANTIATE_TEST_SUITE_P(Places, SpriteBounceBeside,
                         ::testing::Values(AnimPlace{"beside her", 760, 150}, AnimPlace{"over her", 480, 200}),
                         [](const ::testing::TestParamInfo<AnimPlace>& info) {
                           return info.index == 0 ? std::string("BesideHer") : std::string("OverHer");
                         });

}  // namespace
