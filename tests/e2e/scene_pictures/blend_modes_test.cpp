// What a sprite's blend mode and a message-window part's opacity make of
// the presented picture. Each picture here is one colour in three bands of
// alpha (opaque, half, none) over a plain background, so every presented
// pixel has one value worked out by hand from the two colours:
//   alpha blend    d + ((s - d) x a >> 8)
//   additive       min(255, d + s), whatever the alpha
//   black / white  d + (a x (0 - d) >> 8) / d + (a x (255 - d) >> 8)
//   window parts   the alpha blend at the opacity percent x 255 / 100:
//                  v = opacity x a >> 8, d + ((s - d) x v >> 8)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/settings_record.h"
#include "engine/system_file.h"
#include "platform/text.h"
#include "tests/e2e/scene_script_fixture.h"

namespace {

using kvtest::Picture;
using kvtest::Texts;

struct Rgb {
  int r, g, b;
};

// The background and the picture's colour: channels that add past 255 and
// channels that do not, channels above and below the background's.
constexpr Rgb kBack{100, 60, 180};
constexpr Rgb kInk{200, 30, 100};
constexpr char kBackArgb[] = "FF643CB4";

// A picture w x h: its top third opaque ink, its middle third ink at alpha
// 0x80, its bottom third nothing (alpha 0). Variant 3 plays two such frames;
// variant 2 holds it as its one base part.
constexpr int kHalfAlpha = 0x80;
std::string BandsRecipe(int variant, int w, int h) {
  const int third = h / 3;
  std::string r = "variant " + std::to_string(variant) + "\nsize " + std::to_string(w) + " " + std::to_string(h) + "\n";
  std::string bands = "fill " + std::to_string(w * third) + " FFC81E64\n";
  bands += "fill " + std::to_string(w * third) + " 80C81E64\n";
  bands += "fill " + std::to_string(w * (h - 2 * third)) + " 00000000\n";
  // An animated picture plays two equal frames.
  if (variant == 3) return r + "frame\n" + bands + "frame\n" + bands + "seq 0 0 1\n";
  // A picture of parts: its base part alone, the whole picture.
  if (variant == 2) return r + "part 0 0 " + std::to_string(w) + " " + std::to_string(h) + " 0\n" + bands + "seq 0 0\n";
  return r + bands;
}
int AlphaAtRow(int row, int h) {
  const int third = h / 3;
  return row < third ? 255 : row < 2 * third ? kHalfAlpha : 0;
}
// The ink's colour as the picture holds it at that alpha (nothing is kept
// under alpha 0).
Rgb InkAt(int alpha) { return alpha ? kInk : Rgb{0, 0, 0}; }

int AlphaBlend(int d, int s, int a) { return d + (((s - d) * a) >> 8); }
int Expected(int mode, int d, int s, int a) {
  switch (mode) {
    case 0:
      return AlphaBlend(d, s, a);
    case 1:
      return std::min(255, d + s);
    case 2:
      return d + ((a * (0 - d)) >> 8);
    default:
      return d + ((a * (255 - d)) >> 8);
  }
}

// The rectangle's pixels that differ from `want` (x, y inside the
// rectangle): how many, and the first one described.
struct Misses {
  long long count = 0;
  std::string first;
};
template <typename Want>
Misses Compare(const Picture& pic, int x0, int y0, int w, int h, Want want) {
  Misses m;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = pic.Rgb(x0 + x, y0 + y);
      const Rgb e = want(x, y);
      if (Picture::R(p) == e.r && Picture::G(p) == e.g && Picture::B(p) == e.b) continue;
      if (m.count++ == 0) {
        m.first = "at (" + std::to_string(x0 + x) + "," + std::to_string(y0 + y) + ") shown " +
                  std::to_string(Picture::R(p)) + "," + std::to_string(Picture::G(p)) + "," +
                  std::to_string(Picture::B(p)) + ", expected " + std::to_string(e.r) + "," +
                  std::to_string(e.g) + "," + std::to_string(e.b);
      }
    }
  }
  return m;
}

// ---------------------------------------------------------------- sprites

constexpr int kSprX = 200, kSprY = 120, kSprW = 64, kSprH = 48;

struct SpriteCase {
  const char* what;
  int variant;  // the picture's variant as abmpack writes it
  int mode;     // ch(1,5,mode)
};
const SpriteCase kSpriteCases[] = {
    {"a 32 bit sprite blended by its alpha", 32, 0},
    {"a 32 bit sprite added to the background", 32, 1},
    {"a 32 bit sprite as a black silhouette", 32, 2},
    {"a 32 bit sprite as a white silhouette", 32, 3},
    {"an animated sprite blended by its alpha", 3, 0},
    {"an animated sprite added to the background", 3, 1},
    {"an animated sprite as a black silhouette", 3, 2},
    {"an animated sprite as a white silhouette", 3, 3},
    {"a sprite of parts blended by its alpha", 2, 0},
    {"a sprite of parts added to the background", 2, 1},
    {"a sprite of parts as a black silhouette", 2, 2},
    {"a sprite of parts as a white silhouette", 2, 3},
};
void PrintTo(const SpriteCase& c, std::ostream* os) { *os << c.what; }

struct SpriteBlend : kvtest::SceneScript, ::testing::WithParamInterface<SpriteCase> {};

TEST_P(SpriteBlend, ThePresentedSpriteIsItsPictureCombinedWithTheBackgroundByTheMode) {
  const SpriteCase& c = GetParam();
  MakeBackground("bg.bmp", kBackArgb);
  MakePicture("ink.abm", BandsRecipe(c.variant, kSprW, kSprH));
  startScript = Script({"var(%shown)", "spr(3)", "ch(1,5," + std::to_string(c.mode) + ")", "bgon(\"bg\",0,0)",
                        "chon(1,\"ink\"," + std::to_string(kSprX) + "," + std::to_string(kSprY) + ",0,0)", "ud(0)",
                        "%shown=1"});
  Picture pic;
  int shownAt = -1;
  onPump = [&](int count) {
    if (shownAt < 0 && Var("shown") == 1) shownAt = count;
    if (shownAt >= 0 && count == shownAt + 20) {
      pic = Presented();
      QuitYes();
    }
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(OtherBoxes().empty()) << Texts(fake.boxes);
  ASSERT_FALSE(pic.Empty()) << "the scene was never presented";
  const Misses inSprite = Compare(pic, kSprX, kSprY, kSprW, kSprH, [&](int, int y) {
    const int a = AlphaAtRow(y, kSprH);
    const Rgb s = InkAt(a);
    return Rgb{Expected(c.mode, kBack.r, s.r, a), Expected(c.mode, kBack.g, s.g, a), Expected(c.mode, kBack.b, s.b, a)};
  });
  EXPECT_EQ(inSprite.count, 0) << "sprite pixels off the formula; the first " << inSprite.first;
  // Around it the background as it is.
  const Misses around = Compare(pic, kSprX - 20, kSprY - 20, kSprW + 40, 20, [](int, int) { return kBack; });
  const Misses below = Compare(pic, kSprX - 20, kSprY + kSprH, kSprW + 40, 20, [](int, int) { return kBack; });
  EXPECT_EQ(around.count + below.count, 0) << around.first << below.first;
}

INSTANTIATE_TEST_SUITE_P(Modes, SpriteBlend, ::testing::ValuesIn(kSpriteCases),
                         [](const auto& info) { return kvtest::CaseName(info.param.what); });

// ---------------------------------------------------------------- window parts

// Window 0 at (300, 330), its frame picture 320 x 90 at the window's corner.
constexpr int kWinX = 300, kWinY = 330, kWinW = 320, kWinH = 90;

struct OpacityCase {
  const char* what;
  int percent;  // the window opacity the player set (kept in system.dat)
  bool window;  // the message window's frame; else a sprite of class 2
};
const OpacityCase kOpacityCases[] = {
    {"a window frame at 70 percent", 70, true},
    {"a window frame at 30 percent", 30, true},
    {"a window frame at 100 percent", 100, true},
    {"a window frame at 0 percent", 0, true},
    {"a sprite of the window class at 45 percent", 45, false},
    {"a sprite of the window class at 100 percent", 100, false},
};
void PrintTo(const OpacityCase& c, std::ostream* os) { *os << c.what; }

struct WindowOpacity : kvtest::SceneScript, ::testing::WithParamInterface<OpacityCase> {};

TEST_P(WindowOpacity, AWindowPartIsBlendedAtThePlayersWindowOpacity) {
  const OpacityCase& c = GetParam();
  CSettings settings = FactorySettings();
  settings.m_nWindowOpacity = c.percent;
  WriteSettings(settings);
  MakeBackground("bg.bmp", kBackArgb);
  MakePicture("frame.abm", BandsRecipe(32, kWinW, kWinH));
  std::vector<std::string> lines = {"var(%shown)", "spr(3)", "bgon(\"bg\",0,0)"};
  if (c.window) {
    lines.insert(lines.end(), {"wnd(1)", "wnd(0,2," + std::to_string(kWinX) + "," + std::to_string(kWinY) + ")",
                               "wnd(0,1," + std::to_string(kWinW) + "," + std::to_string(kWinH) + ")",
                               "wnd(0,6,\"frame\",0,0)", "ud(0)", "wndon(0)"});
  } else {
    // Sprites of the window classes are drawn while a window is shown: an
    // empty one, far from the sprite.
    lines.insert(lines.end(), {"wnd(1)", "wnd(0,2,40,40)", "wnd(0,1,100,40)", "wndon(0)", "ch(1,4,2)",
                               "chon(1,\"frame\"," + std::to_string(kWinX) + "," + std::to_string(kWinY) + ",0,0)",
                               "ud(0)"});
  }
  lines.push_back("%shown=1");
  startScript = Script(lines);
  Picture pic;
  int shownAt = -1;
  onPump = [&](int count) {
    if (shownAt < 0 && Var("shown") == 1) shownAt = count;
    if (shownAt >= 0 && count == shownAt + 20) {
      pic = Presented();
      QuitYes();
    }
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(OtherBoxes().empty()) << Texts(fake.boxes);
  ASSERT_FALSE(pic.Empty()) << "the scene was never presented";
  const int opacity = c.percent * 255 / 100;
  auto blend = [&](int d, int s, int a) {
    if (opacity >= 255) return AlphaBlend(d, s, a);
    return AlphaBlend(d, s, (opacity * a) >> 8);
  };
  const Misses frame = Compare(pic, kWinX, kWinY, kWinW, kWinH, [&](int, int y) {
    const int a = AlphaAtRow(y, kWinH);
    const Rgb s = InkAt(a);
    return Rgb{blend(kBack.r, s.r, a), blend(kBack.g, s.g, a), blend(kBack.b, s.b, a)};
  });
  EXPECT_EQ(frame.count, 0) << "frame pixels off the blend at " << c.percent << " percent; the first " << frame.first;
  // Beside and below it the background as it is.
  const Misses beside = Compare(pic, kWinX + kWinW, kWinY, 40, kWinH, [](int, int) { return kBack; });
  const Misses below = Compare(pic, kWinX, kWinY + kWinH, kWinW, 30, [](int, int) { return kBack; });
  EXPECT_EQ(beside.count + below.count, 0) << beside.first << below.first;
}

INSTANTIATE_TEST_SUITE_P(Settings, WindowOpacity, ::testing::ValuesIn(kOpacityCases),
                         [](const auto& info) { return kvtest::CaseName(info.param.what); });

}  // namespace
