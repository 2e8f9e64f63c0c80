// The `raster` screen effects on the presented picture. The background's
// every pixel names its own column and row, so each presented row tells
// where it came from:
//   ripple (raster 1): every row is its source row moved sideways, by an
//     amount of the sine table at the row's phase and the amplitude, the
//     vacated pixels black; the amplitude grows by 2 a tick up to 64 and
//     the phase index by one a tick; after raster(0) the picture comes back
//     unmoved;
//   wave bands (raster 2): the picture is cut into 60 bands of 10 rows, each
//     drawn 10 - step rows high (step from the sine table at the band's
//     index, counted from the band counter), runs of bands of one step
//     stretched together from row 0 down; the counter moves one a tick;
//     after raster(0) the picture is the scene as it stands again.
// The oracle is worked out here from the sine table and those rules alone,
// and a presented frame must match it for some amplitude and phase (or
// band counter).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/scene_script_fixture.h"

namespace {

using kvtest::ScreenPicture;
using kvtest::Texts;

constexpr int kW = ScreenPicture::kW, kH = ScreenPicture::kH;

// Pixel (x, y) of the background: red the row's low byte, blue the column's,
// green 16 + 4 x (row's high bits) + (column's high bits); never black.
std::uint32_t Source(int x, int y) {
  const std::uint32_t r = static_cast<std::uint32_t>(y & 0xFF), b = static_cast<std::uint32_t>(x & 0xFF);
  const std::uint32_t g = 16u + 4u * static_cast<std::uint32_t>(y >> 8) + static_cast<std::uint32_t>(x >> 8);
  return (r << 16) | (g << 8) | b;
}
struct Where {
  int x = -1, y = -1;
};
Where Decode(std::uint32_t p) {
  const int r = ScreenPicture::R(p), g = ScreenPicture::G(p), b = ScreenPicture::B(p);
  if (g < 16) return {};
  const int x = ((g - 16) & 3) * 256 + b, y = ((g - 16) >> 2) * 256 + r;
  if (y >= kH) return {};
  return {x, y};
}
std::string Recipe() {
  std::string r = "variant 24\nsize 1024 600\n";
  r.reserve(600 * (4 + 1024 * 9) + 64);
  char buf[16];
  for (int y = 0; y < kH; ++y) {
    r += "px";
    for (int x = 0; x < kW; ++x) {
      std::snprintf(buf, sizeof buf, " FF%06X", static_cast<unsigned>(Source(x, y)));
      r += buf;
    }
    r += "\n";
  }
  return r;
}

// 32 + 32 sin(2 pi i / 64), rounded.
std::vector<int> SineTable() {
  std::vector<int> t(65);
  for (int i = 0; i <= 64; ++i) t[i] = static_cast<int>(std::lround(32.0 + 32.0 * std::sin(2.0 * std::numbers::pi * i / 64.0)));
  return t;
}

// ---------------------------------------------------------------- ripple

// The sideways move of each row (+ right, - left) for an amplitude, a phase
// index and which row of a pair the phase first grows after.
std::vector<int> RippleShifts(const std::vector<int>& sine, int amp, int phase, bool growFirst) {
  std::vector<int> out(kH);
  int g = phase;
  bool grow = growFirst;
  for (int y = 0; y < kH; ++y) {
    out[y] = g > 31 ? (32 - sine[g]) * amp / 128 : -(amp * (sine[g] - 32) / 128);
    if (g == 63) {
      g = 0;
      grow = growFirst;
    } else {
      if (grow) ++g;
      grow = !grow;
    }
  }
  return out;
}

// The presented rows' moves, when every row is its own source row moved
// sideways with black where it left; nothing otherwise.
std::optional<std::vector<int>> MeasuredShifts(const ScreenPicture& pic, std::string* why) {
  std::vector<int> out(kH);
  for (int y = 0; y < kH; ++y) {
    const Where mid = Decode(pic.Rgb(kW / 2, y));
    if (mid.y != y) {
      *why = "row " + std::to_string(y) + " shows row " + std::to_string(mid.y);
      return std::nullopt;
    }
    const int s = kW / 2 - mid.x;
    for (int x = 0; x < kW; ++x) {
      const int sx = x - s;
      const std::uint32_t want = sx >= 0 && sx < kW ? Source(sx, y) : 0;
      if (pic.Rgb(x, y) != want) {
        *why = "row " + std::to_string(y) + " moved by " + std::to_string(s) + " differs at x " + std::to_string(x);
        return std::nullopt;
      }
    }
    out[y] = s;
  }
  return out;
}

struct Ripple {
  int amp, phase;
};

struct RasterEffect : kvtest::SceneScript {
  // Runs the script of `effect` between %on and %off, handing each newly
  // presented frame in between to `frame`, and the picture a while after
  // the effect's end to `after`.
  void RunEffect(const std::string& start, const std::function<void(const ScreenPicture&)>& frame, ScreenPicture* after) {
    MakePicture("grid.bmp", Recipe());
    startScript = Script({"var(%on)", "var(%off)", "spr(2)", "bgon(\"grid\",0,0)", "ud(0)", "wait(200)", start, "%on=1",
                          "wait(2000)", "raster(0)", "%off=1"});
    int offAt = -1;
    onPump = [&](int count) {
      const bool fresh = NewFramePresented();
      if (offAt < 0 && Var("off") == 1) offAt = count;
      if (offAt < 0 && Var("on") == 1 && fresh) {
        const ScreenPicture pic = Presented();
        if (!pic.Empty()) frame(pic);
      }
      if (offAt >= 0 && count == offAt + 30) {
        *after = Presented();
        QuitYes();
      }
    };
    Run();
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(OtherBoxes().empty()) << Texts(fake.boxes);
  }
};

TEST_F(RasterEffect, TheRippleMovesEachRowBySineAndAmplitudeAndEndsUnmoved) {
  const std::vector<int> sine = SineTable();
  ASSERT_EQ(sine[1], 35);
  ASSERT_EQ(sine[47], 0);
  int frames = 0, unexplained = 0, notRows = 0;
  std::string firstNotRows, firstUnexplained;
  std::vector<std::vector<Ripple>> fits;
  ScreenPicture after;
  RunEffect(
      "raster(1)",
      [&](const ScreenPicture& pic) {
        ++frames;
        std::string why;
        const std::optional<std::vector<int>> shifts = MeasuredShifts(pic, &why);
        if (!shifts) {
          if (notRows++ == 0) firstNotRows = why;
          return;
        }
        std::vector<Ripple> fit;
        for (int amp = -2; amp <= 64; ++amp)
          for (int phase = 0; phase < 64; ++phase)
            for (bool growFirst : {false, true})
              if (RippleShifts(sine, amp, phase, growFirst) == *shifts) fit.push_back({amp, phase});
        if (fit.empty() && unexplained++ == 0) {
          firstUnexplained = "moves of rows 0..9:";
          for (int y = 0; y < 10; ++y) firstUnexplained += " " + std::to_string((*shifts)[y]);
        }
        if (!fit.empty()) fits.push_back(fit);
      },
      &after);
  EXPECT_GT(frames, 20) << "the effect ran over many frames";
  EXPECT_EQ(notRows, 0) << "frames that were not rows moved sideways; the first: " << firstNotRows;
  EXPECT_EQ(unexplained, 0) << "frames no amplitude and phase explain; the first " << firstUnexplained;
  // The amplitude grows to its full 64 and the rows wave: the largest
  // amplitude that explains a frame.
  int most = -3;
  std::set<int> phasesAtFull;
  for (const std::vector<Ripple>& fit : fits) {
    int best = -3;
    for (const Ripple& r : fit) best = std::max(best, r.amp);
    most = std::max(most, best);
    if (fit.size() <= 2 && best == 64)
      for (const Ripple& r : fit) phasesAtFull.insert(r.phase);
  }
  EXPECT_EQ(most, 64) << "the ripple reached its full amplitude";
  EXPECT_GT(phasesAtFull.size(), 10u) << "the wave moves on from frame to frame";
  // After raster(0) the amplitude falls back to nothing: the picture as it is.
  ASSERT_FALSE(after.Empty());
  long long off = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) off += after.Rgb(x, y) != Source(x, y);
  EXPECT_EQ(off, 0) << "pixels still moved after the ripple ended";
}

// ---------------------------------------------------------------- wave bands

// The source row of every presented row for a band counter, -1 past the
// bands' end.
std::vector<int> BandRows(const std::vector<int>& sine, int counter) {
  constexpr int kBands = 60, kL = kH / 60;
  std::vector<int> step(kBands);
  int d = counter;
  for (int b = 0; b < kBands; ++b) {
    step[b] = d <= 15 ? (sine[2 * d] - 32) / 16 : -((32 - sine[2 * d]) / 16);
    d = d == 32 ? 0 : d + 1;
  }
  std::vector<int> out(kH, -1);
  int row = 0;
  for (int b = 0; b < kBands && row < kH;) {
    int e = b;
    while (e < kBands && step[e] == step[b]) ++e;
    const int m = (e - b) * kL, n = (e - b) * (kL - step[b]);
    for (int i = 0; i < n && row < kH; ++i, ++row)
      out[row] = b * kL + static_cast<int>(0.5f + static_cast<float>(m) * static_cast<float>(i) / static_cast<float>(n));
    b = e;
  }
  return out;
}

TEST_F(RasterEffect, TheWaveBandsStretchAndSqueezeBandsBySineAndMoveOnEachTick) {
  const std::vector<int> sine = SineTable();
  int frames = 0, notRows = 0, unexplained = 0;
  std::string firstNotRows, firstUnexplained;
  std::vector<int> counters;
  ScreenPicture after;
  RunEffect(
      "raster(2)",
      [&](const ScreenPicture& pic) {
        ++frames;
        // Each presented row: one source row across the full width.
        std::vector<int> rows(kH);
        for (int y = 0; y < kH; ++y) {
          const Where w0 = Decode(pic.Rgb(0, y));
          rows[y] = w0.y;
          for (int x = 0; x < kW; x += 7) {
            const Where w = Decode(pic.Rgb(x, y));
            if (w.x != x || w.y != w0.y) {
              if (notRows++ == 0) firstNotRows = "row " + std::to_string(y) + " at x " + std::to_string(x);
              return;
            }
          }
        }
        int found = -1;
        for (int c = 0; c <= 32 && found < 0; ++c) {
          const std::vector<int> want = BandRows(sine, c);
          bool same = true;
          for (int y = 0; y < kH && same; ++y) same = want[y] < 0 || want[y] == rows[y];
          if (same) found = c;
        }
        if (found < 0 && unexplained++ == 0) {
          firstUnexplained = "source rows of 0..29:";
          for (int y = 0; y < 30; ++y) firstUnexplained += " " + std::to_string(rows[y]);
        }
        if (found >= 0) counters.push_back(found);
      },
      &after);
  EXPECT_GT(frames, 20) << "the effect ran over many frames";
  EXPECT_EQ(notRows, 0) << "frames whose rows were not whole source rows; the first: " << firstNotRows;
  EXPECT_EQ(unexplained, 0) << "frames no band counter explains; the first " << firstUnexplained;
  // The bands move on: the counter steps one a tick (a frame may be
  // presented twice between ticks), through all its values.
  const std::set<int> seen(counters.begin(), counters.end());
  EXPECT_EQ(seen.size(), 33u) << "band counters seen";
  int jumps = 0;
  for (std::size_t i = 1; i < counters.size(); ++i) {
    const int step = (counters[i] - counters[i - 1] + 33) % 33;
    jumps += step > 1;
  }
  EXPECT_EQ(jumps, 0) << "the bands skipped a step between two presented frames";
  ASSERT_FALSE(after.Empty());
  long long off = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) off += after.Rgb(x, y) != Source(x, y);
  EXPECT_EQ(off, 0) << "pixels still banded after the effect ended";
}

// ---------------------------------------------------------------- stopped while skipping

// `raster(0)` reached with Ctrl held (the wait before it skipped): the
// effect stops at once, and the scene comes back as it stands, unmoved,
// not the last rippled or banded frame.
struct SkippedStop : RasterEffect, ::testing::WithParamInterface<const char*> {};

TEST_P(SkippedStop, TheSceneComesBackUnmoved) {
  MakePicture("grid.bmp", Recipe());
  startScript = Script({"var(%on)", "var(%off)", "spr(2)", "bgon(\"grid\",0,0)", "ud(0)", "wait(200)", GetParam(),
                        "%on=1", "wait(1000)", "wait(5000)", "raster(0)", "%off=1"});
  int onAt = -1, offAt = -1, movedFrames = 0;
  bool ctrl = false;
  ScreenPicture after;
  onPump = [&](int count) {
    const bool fresh = NewFramePresented();
    if (onAt < 0 && Var("on") == 1) onAt = count;
    // Well into the effect, Ctrl goes down and skips the long wait.
    if (onAt >= 0 && offAt < 0 && fresh && !ctrl) {
      const ScreenPicture pic = Presented();
      int moved = 0;
      for (int y = 0; y < kH; y += 3) moved += pic.Rgb(3, y) != Source(3, y);
      if (moved > 20 && ++movedFrames == 20) {
        ctrl = true;
        fake.InjectKey(pl::DIK_LCONTROL, true);
      }
    }
    if (offAt < 0 && Var("off") == 1) {
      offAt = count;
      fake.InjectKey(pl::DIK_LCONTROL, false);
    }
    if (offAt >= 0 && count == offAt + 60) {
      after = Presented();
      QuitYes();
    }
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(OtherBoxes().empty()) << Texts(fake.boxes);
  EXPECT_EQ(movedFrames, 20) << "the effect was seen moving the picture before the stop";
  ASSERT_FALSE(after.Empty());
  long long off = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) off += after.Rgb(x, y) != Source(x, y);
  EXPECT_EQ(off, 0) << "pixels still moved after the effect was stopped";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SkippedStop, ::testing::Values("raster(1)", "raster(2)"),
                         [](const auto& info) { return std::string(info.param[7] == '1' ? "Ripple" : "WaveBands"); });

}  // namespace
