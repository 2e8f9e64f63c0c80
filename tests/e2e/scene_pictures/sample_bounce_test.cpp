// ミナ's bounce in the sample's chapter 3 (`ef(1,20)` after ソラ's first
// line), over the snowy hill, the falling snow and the mist, with ソラ and
// the star beside her. The bounce squeezes her downward within her own
// rectangle, so a point of the rectangle above the top of her picture in
// its column never shows her: on every frame of the bounce it shows the
// scene behind her as it stood before (the snow and the mist move on, so
// the colours are compared loosely, as they are in a strip of the scene
// far from her), not a box of stretched scenery around her.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/chapter_start.h"
#include "tests/e2e/play_driver.h"

namespace {

using kvtest::Picture;

struct SampleBounce : kvtest::PlayDriver {
  // The first row of her base picture that is not clear, for each column
  // (its height where the column is clear).
  std::vector<int> TopOfColumns(const char* name, int* w, int* h) {
    CLayerImage img;
    std::vector<int> top;
    if (LoadLayerImage(img, name, 0, &Grp(), 0, 0) != 1 || img.m_Parts.parts.empty()) return top;
    const auto& base = img.m_Parts.parts[0];
    *w = base.rect.w;
    *h = base.rect.h;
    top.assign(static_cast<std::size_t>(*w), *h);
    for (int y = 0; y < *h; ++y)
      for (int x = 0; x < *w; ++x)
        if ((base.pixels[static_cast<std::size_t>(y) * *w + x] >> 24) != 0 && top[static_cast<std::size_t>(x)] == *h)
          top[static_cast<std::size_t>(x)] = y;
    return top;
  }
};

TEST_F(SampleBounce, TheSceneAroundHerStaysAsItStood) {
  ASSERT_TRUE(kvtest::StartAtChapter(folder, "CH3"));
  int w = 0, h = 0;
  const std::vector<int> top = TopOfColumns("T1mina", &w, &h);
  ASSERT_FALSE(top.empty());
  Picture before;
  std::vector<Picture> frames;
  int sx = 0, sy = 0;
  ReadToPage("ソラ's first line", "冬の丘は");
  DoSettled("at rest before the bounce", [this] { return ClickWait(); },
            [&] {
              before = Presented();
              const CLayerImage* mina = Engine()->Tables().SpriteAt(1);
              sx = mina->m_nX;
              sy = mina->m_nY;
              Click(kTextArea);
            },
            30);
  std::size_t seen = 0;
  Do("the bounce's frames",
     [&] {
       const bool bouncing = Scene().m_Ops[0].code == 54;
       if (!bouncing) return !frames.empty();
       if (fake.presents.size() != seen) frames.push_back(Presented());
       seen = fake.presents.size();
       return false;
     },
     {}, 3000);
  Play();
  EXPECT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  ASSERT_FALSE(before.Empty());
  EXPECT_GE(frames.size(), 6u) << "frames of the bounce seen";
  // The share of points alike in the frame and before: above her picture
  // in her rectangle, and in a strip of sky at the screen's middle.
  auto alike = [&](const Picture& pic, bool aroundHer) {
    int same = 0, all = 0;
    if (aroundHer) {
      for (int x = 0; x < w; x += 3)
        for (int y = 0; y + 3 < top[static_cast<std::size_t>(x)]; y += 3) {
          const int px = sx + x, py = sy + y;
          if (px < 0 || px >= 1024 || py < 0 || py >= 400) continue;
          ++all;
          same += kvtest::NearColour(pic.At(px, py), before.At(px, py), 10) ? 1 : 0;
        }
    } else {
      for (int y = 20; y < 380; y += 3)
        for (int x = 450; x < 570; x += 3, ++all) same += kvtest::NearColour(pic.At(x, y), before.At(x, y), 10) ? 1 : 0;
    }
    return all ? static_cast<double>(same) / all : 1.0;
  };
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const double around = alike(frames[i], true), far = alike(frames[i], false);
    EXPECT_GT(around, far - 0.05) << "frame " << i << ": around her " << around << ", far from her " << far;
  }
}

}  // namespace
