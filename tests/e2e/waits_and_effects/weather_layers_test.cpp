// The weather and overlay layers in the running game, read back from the
// presented picture: snow moves from one second to the next (over an
// animated sprite too), `fall(0)` fades the layer out and ends it, a kind
// asked for while it fades starts after the fade, `filter` fades its
// picture in and scrolls it, and with the screen effects switched off
// neither layer moves nor shows; the overlay moves one step a render tick
// through fades and rebuilds of the scene, and so does the `raster` wave
// while the player hides and shows the windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "app/kiv_base.h"
#include "engine/settings_record.h"
#include "engine/system_file.h"
#include "framework/globals.h"
#include "graphics/weather.h"
#include "platform/input.h"
#include "platform/text.h"
#include "platform/window.h"
#include "tests/e2e/picture.h"
#include "tests/e2e/process_fixture.h"

namespace {

using kvtest::Texts;

constexpr int kW = 1024, kH = 600;
constexpr std::uint32_t kFill = 0x000050;  // fill(0,0,80)

using kvtest::Picture;

// Pixels that are not the fill colour: what the layers put there.
int NotFill(const Picture& s) {
  int n = 0;
  for (std::uint32_t p : s.px) n += (p & 0xFFFFFF) != kFill ? 1 : 0;
  return n;
}

int Blue(std::uint32_t p) { return static_cast<int>(p & 0xFF); }

// A scene of the fill colour brought up by a transition; `%p` marks the
// script's moments for the test.
std::string Script(const std::string& body) {
  return "::START\r\n\r\nvar(%p)\r\nfill(0,0,80)\r\nud(1,100)\r\n" + body + "wait(100000)\r\n::END\r\n";
}

struct WeatherLayers : kvtest::Process {
  CKivBase* Engine() { return globals.m_App.m_pKivBase; }
  std::int32_t Var(const char* name) {
    CScriptEngine& s = Engine()->Script();
    ValueNode* v = s.FindVariable(s.m_Root, name);
    return v ? v->nValue : -999;
  }
  std::uint32_t Now() { return fake.manualClock().TickMs(); }
  Picture Presented() { return kvtest::PresentedPicture(); }
  void MakePicture(const std::string& file, const std::string& recipe) {
    const std::string out = folder / ("grp/" + file);
    ASSERT_TRUE(kvtest::WriteFile(out + ".recipe", recipe));
    ASSERT_EQ(kvtest::RunCommand(kvtest::ToolPath("abmpack") + " " + out + " " + out + ".recipe"), 0) << file;
  }
  // The overlay picture: a red top half over a green bottom half, so that
  // its scroll shows.
  void MakeFog() {
    MakePicture("fog.abm", "variant 32\nsize 1024 600\nfill 307200 FFFF0000\nfill 307200 FF00FF00\n");
  }
  // Runs the script; `at(p, ms)` is called at every pump with the script's
  // mark and the milliseconds since the mark was first seen, and returns
  // true when the run may end.
  void RunScript(const std::string& body, const std::function<bool(std::int32_t, std::uint32_t)>& at) {
    startScript = Script(body);
    std::int32_t mark = -1;
    std::uint32_t since = 0;
    bool done = false;
    onPump = [&](int) {
      if (done || !Engine()) return;
      const std::int32_t p = Var("p");
      if (p != mark) {
        mark = p;
        since = Now();
      }
      if (p >= 0 && at(p, Now() - since)) {
        done = true;
        QuitYes();
      }
    };
    Run();
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(done) << "the run reached its last moment";
    EXPECT_TRUE(OtherBoxes().empty()) << Texts(OtherBoxes());
  }
  // The screen one and two seconds after the script set %p to 1.
  void ShotsOneSecondApart(const std::string& body, Picture* first, Picture* second) {
    RunScript(body, [&](std::int32_t p, std::uint32_t ms) {
      if (p != 1) return false;
      if (ms >= 1000 && first->px.empty()) *first = Presented();
      if (ms >= 2000 && second->px.empty()) *second = Presented();
      return !second->px.empty();
    });
  }
};

TEST_F(WeatherLayers, SnowFallsFromOneSecondToTheNext) {
  Picture first, second;
  ShotsOneSecondApart("fall(1)\r\n%p=1\r\n", &first, &second);
  ASSERT_EQ(first.px.size(), static_cast<std::size_t>(kW * kH));
  ASSERT_EQ(second.px.size(), first.px.size());
  EXPECT_GT(NotFill(first), 0) << "snow on the screen after a second";
  EXPECT_GT(NotFill(second), 0);
  EXPECT_FALSE(first.SameColours(second)) << "the flakes moved";
}

// The button's normal look, as the opaque blend leaves it (within 2 a channel).
bool NearGreen(std::uint32_t p) { return kvtest::NearColour(p, 0x20A020, 2); }

// Rain goes on under a script button: every tick redraws the scene with the
// drops, and the button, three looks of one green each, stays whole on top.
TEST_F(WeatherLayers, ScriptButtonStaysOverTheRain) {
  MakePicture("sbtn.abm", "variant 32\nsize 120 90\nfill 3600 FF20A020\nfill 3600 FF40C040\nfill 3600 FF108010\n");
  Picture first, second;
  ShotsOneSecondApart("btn(1)\r\nfall(2)\r\nwait(500)\r\nbtnset(0,\"sbtn\",300,200)\r\nbtnon(-1)\r\nud(0)\r\n%p=1\r\nbtnenable(0)\r\n",
                      &first, &second);
  ASSERT_EQ(first.px.size(), static_cast<std::size_t>(kW * kH));
  ASSERT_EQ(second.px.size(), first.px.size());
  EXPECT_FALSE(first.SameColours(second)) << "the rain moved";
  int off = 0;
  for (const Picture* s : {&first, &second})
    for (int y = 200; y < 230; ++y)
      for (int x = 300; x < 420; ++x) off += NearGreen(s->At(x, y)) ? 0 : 1;
  EXPECT_EQ(off, 0) << "button pixels drawn over";
}

// An animated sprite makes the recomposition draw every sprite again each
// tick; the snow comes up with the last one and moves all the same.
TEST_F(WeatherLayers, SnowFallsOverAnAnimatedSprite) {
  MakePicture("anim.abm", "variant 3\nsize 8 8\nframe\nfill 64 FFFF0000\nframe\nfill 64 FF00FF00\nseq 0 0 1\n");
  Picture first, second;
  RunScript("spr(2)\r\nchon(1,\"anim\",1000,580,0,1)\r\nud(1,100)\r\nfall(1)\r\n%p=1\r\n", [&](std::int32_t p, std::uint32_t ms) {
    if (p != 1) return false;
    if (ms >= 1000 && first.px.empty()) first = Presented();
    if (ms >= 2000 && second.px.empty()) second = Presented();
    return !second.px.empty();
  });
  ASSERT_EQ(first.px.size(), static_cast<std::size_t>(kW * kH));
  ASSERT_EQ(second.px.size(), first.px.size());
  // Away from the sprite in the bottom right corner.
  int snow = 0, moved = 0;
  for (int y = 0; y < 560; ++y) {
    for (int x = 0; x < 980; ++x) {
      snow += first.Rgb(x, y) != kFill ? 1 : 0;
      moved += first.Rgb(x, y) != second.Rgb(x, y) ? 1 : 0;
    }
  }
  EXPECT_GT(snow, 0) << "snow on the screen";
  EXPECT_GT(moved, 0) << "the flakes moved";
  EXPECT_NE(first.Rgb(1003, 583), kFill) << "the sprite is shown";
}

// While the screen fades to black both the recomposition and the fade draw
// the layers each tick; the flakes still take one step a tick, falling as
// fast as they did before the fade. (The script goes on while the fade
// runs: the second measure is taken a second into a fade of two.)
TEST_F(WeatherLayers, FlakesFallAtOneSpeedThroughAFadeToBlack) {
  std::size_t flake = 0;
  std::int32_t y[3] = {0, 0, 0};
  std::uint32_t at[3] = {0, 0, 0};
  int seen = 0;
  RunScript("fall(1)\r\n%p=1\r\nwait(1000)\r\n%p=2\r\nbout(2000)\r\nwait(1000)\r\n%p=3\r\n", [&](std::int32_t p, std::uint32_t) {
    if (p < 1 || p > 3 || p <= seen) return p == 3;
    const auto& particles = Engine()->m_Weather.m_Particles;
    if (p == 1) {
      // The highest small flake: it stays on its way down for the whole run.
      for (std::size_t i = CWeather::kLarge; i < particles.size(); ++i)
        if (particles[i].y < particles[flake].y || flake < CWeather::kLarge) flake = i;
    }
    y[p - 1] = particles[flake].y;
    at[p - 1] = Now();
    seen = p;
    return p == 3;
  });
  ASSERT_EQ(seen, 3);
  const double before = static_cast<double>(y[1] - y[0]) / (at[1] - at[0]);
  const double during = static_cast<double>(y[2] - y[1]) / (at[2] - at[1]);
  EXPECT_GT(before, 0.04) << "the flake fell before the fade (pixels a millisecond)";
  EXPECT_GT(during, before * 0.8) << "and during it";
  EXPECT_LT(during, before * 1.25) << "no faster during the fade";
}

// The fades to and from black darken the scene only: the snow stays at its
// own strength over the darkening picture, is drawn over the black when
// the black is reached, and is there at full strength from the first
// frames of the fade back in.
TEST_F(WeatherLayers, TheFadesToAndFromBlackLeaveTheSnowAtItsStrength) {
  // The brightest red channel (snow is white; the scene has no red) and
  // the pixels still of the scene's full colour.
  auto brightest = [](const Picture& s) {
    int m = 0;
    for (std::uint32_t p : s.px) m = std::max(m, static_cast<int>((p >> 16) & 0xFF));
    return m;
  };
  Picture before, during, black, back;
  RunScript("fall(1)\r\nwait(1000)\r\n%p=1\r\nbout(1000)\r\n%p=2\r\nwait(2000)\r\n%p=3\r\nbin(1000)\r\n%p=4\r\n"
            "wait(2000)\r\n",
            [&](std::int32_t p, std::uint32_t ms) {
              if (p == 1 && before.px.empty()) before = Presented();
              if (p == 2 && ms >= 500 && during.px.empty()) during = Presented();
              if (p == 3 && black.px.empty()) black = Presented();
              if (p == 4 && ms >= 200 && back.px.empty()) back = Presented();
              return !back.px.empty();
            });
  for (const Picture* s : {&before, &during, &black, &back}) ASSERT_EQ(s->px.size(), static_cast<std::size_t>(kW * kH));
  const int full = brightest(before);
  EXPECT_GT(full, 200) << "white snow before the fade";
  EXPECT_EQ(NotFill(during), kW * kH) << "the scene darkened";
  // (A flake's soft edge takes a little of what lies under it.)
  EXPECT_GE(brightest(during), full - 20) << "the snow at its strength over the darkening scene";
  int scene = 0, lit = 0;
  for (std::uint32_t px : black.px) {
    scene += Blue(px) > 0 && (px & 0xFFFF00) == 0 ? 1 : 0;
    lit += (px & 0xFFFFFF) != 0 ? 1 : 0;
  }
  EXPECT_EQ(scene, 0) << "no scene left at the black";
  EXPECT_GT(lit, 0) << "the snow over the black";
  EXPECT_GE(brightest(back), full - 20) << "the snow at its strength as the scene comes back";
}

TEST_F(WeatherLayers, FallZeroFadesTheLayerOutAndEndsIt) {
  Picture before, after;
  std::int32_t stateBefore = -1, stateAfter = -1;
  RunScript("fall(1)\r\nwait(1500)\r\n%p=1\r\nwait(200)\r\nfall(0)\r\n%p=2\r\n", [&](std::int32_t p, std::uint32_t ms) {
    if (p == 1 && before.px.empty()) {
      before = Presented();
      stateBefore = Engine()->m_Weather.m_nState;
    }
    if (p == 2 && ms >= 1000) {
      after = Presented();
      stateAfter = Engine()->m_Weather.m_nState;
      return true;
    }
    return false;
  });
  EXPECT_EQ(stateBefore, 1);
  EXPECT_GT(NotFill(before), 0) << "snow before the stop";
  EXPECT_EQ(stateAfter, 0) << "the fade ended the layer";
  ASSERT_EQ(after.px.size(), static_cast<std::size_t>(kW * kH));
  EXPECT_EQ(NotFill(after), 0) << "no snow left on the screen";
}

TEST_F(WeatherLayers, AKindAskedForDuringTheFadeStartsAfterIt) {
  std::int32_t stateFading = -1, pendingFading = -1;
  std::int32_t state = -1, kind = -1;
  Picture first, second;
  RunScript("fall(1)\r\nwait(1000)\r\nfall(0)\r\nfall(2)\r\n%p=1\r\n", [&](std::int32_t p, std::uint32_t ms) {
    if (p != 1) return false;
    if (stateFading < 0) {
      stateFading = Engine()->m_Weather.m_nState;
      pendingFading = Engine()->m_Weather.m_nPending;
    }
    if (ms >= 1500 && first.px.empty()) {
      first = Presented();
      state = Engine()->m_Weather.m_nState;
      kind = Engine()->m_Weather.m_nKind;
    }
    if (ms >= 2000) {
      second = Presented();
      return true;
    }
    return false;
  });
  EXPECT_EQ(stateFading, 2) << "fading out";
  EXPECT_EQ(pendingFading, 1) << "rain waits for the fade";
  EXPECT_EQ(state, 1) << "the layer runs again";
  EXPECT_EQ(kind, 1) << "with rain";
  EXPECT_GT(NotFill(first), 0) << "rain on the screen";
  EXPECT_FALSE(first.SameColours(second)) << "the drops move";
}

TEST_F(WeatherLayers, FilterFadesItsPictureInAndScrollsIt) {
  MakeFog();
  // The blue of the screen's centre at each moment the picture changed
  // there: the fill's 80 giving way to the picture's 0.
  std::vector<int> blues;
  Picture first, second;
  RunScript("filter(1,\"fog\",0,2)\r\n%p=1\r\n", [&](std::int32_t p, std::uint32_t ms) {
    if (p != 1) return false;
    const Picture now = Presented();
    if (now.px.empty()) return false;
    const int b = Blue(now.Rgb(kW / 2, kH / 2));
    if (blues.empty() || blues.back() != b) blues.push_back(b);
    if (ms >= 1000 && first.px.empty()) first = now;
    if (ms >= 2000) {
      second = now;
      return true;
    }
    return false;
  });
  ASSERT_GE(blues.size(), 4u);
  for (std::size_t i = 1; i < blues.size(); ++i) EXPECT_LT(blues[i], blues[i - 1]) << "step " << i;
  EXPECT_GE(blues.front(), 40) << "the picture starts faint";
  EXPECT_LE(blues.back(), 2) << "and settles nearly opaque";
  ASSERT_EQ(first.px.size(), static_cast<std::size_t>(kW * kH));
  EXPECT_FALSE(first.SameColours(second)) << "the picture scrolls";
}

// The overlay's speed is in rows a render tick. A picture 1024 x 1200 whose
// row r has a colour of its own (three 16-wide bands: r mod 16 in red,
// r / 16 mod 16 in green, r / 256 in blue, each in the middle of its band)
// shows in every presented frame which of its rows is at the top of the
// screen, through any dimming of the scene under it. Between two frames
// the picture has moved by its speed times the render ticks that passed,
// whatever else draws the scene in that time.
constexpr int kStripesH = 1200;
constexpr int kStripesDy = 2;

std::string StripesRecipe() {
  std::string recipe = "variant 32\nsize 1024 " + std::to_string(kStripesH) + "\n";
  char line[40];
  for (int r = 0; r < kStripesH; ++r) {
    std::snprintf(line, sizeof line, "fill 1024 FF%02X%02X%02X\n", (r % 16) * 16 + 8, (r / 16 % 16) * 16 + 8,
                  (r / 256) * 16 + 8);
    recipe += line;
  }
  return recipe;
}

// The picture's row at the top of the screen, -1 when the screen does not
// show the picture whole (read at six rows of two columns).
int StripesTop(const Picture& s) {
  int top = -1;
  for (int y = 0; y < kH; y += 100) {
    for (int x : {10, 700}) {
      const std::uint32_t p = s.Rgb(x, y);
      const int row = static_cast<int>((p >> 16) & 0xFF) / 16 + 16 * (static_cast<int>((p >> 8) & 0xFF) / 16) +
                      256 * (Blue(p) / 16);
      const int at = ((row - y) % kStripesH + kStripesH) % kStripesH;
      if (row >= kStripesH || (top >= 0 && at != top)) return -1;
      top = at;
    }
  }
  return top;
}

struct OverlaySpeed {
  const char* name;
  const char* body;  // runs after %p=1; sets %p=2 when its time is over
};

const OverlaySpeed kOverlaySpeeds[] = {
    {"Plain", "wait(1000)\r\n%p=2\r\n"},
    {"FadeToBlack", "bout(2000)\r\nwait(1000)\r\n%p=2\r\n"},
    {"FadeToWhite", "wout(2000)\r\nwait(1000)\r\n%p=2\r\n"},
    {"Rebuilds", "var(%i)\r\n^wh(%i<40)\r\nud(0)\r\nwait(20)\r\n%i+=1\r\n^endw\r\n%p=2\r\n"},
};

void PrintTo(const OverlaySpeed& c, std::ostream* os) { *os << c.name; }

struct OverlayScroll : WeatherLayers, ::testing::WithParamInterface<OverlaySpeed> {};

TEST_P(OverlayScroll, OneStepARenderTick) {
  MakePicture("stripes.abm", StripesRecipe());
  // The fade-in settles in about twenty ticks.
  const std::string body = "filter(1,\"stripes\",0," + std::to_string(kStripesDy) + ")\r\nwait(1500)\r\n%p=1\r\n" +
                           GetParam().body;
  std::uint32_t lastTick = 0;
  int ticks = 0, frames = 0, unread = 0, wrong = 0;
  int prevTop = -1, prevTicks = 0;
  std::string firstWrong;
  RunScript(body, [&](std::int32_t p, std::uint32_t ms) {
    if (Engine()->m_dwLastTick != lastTick) {
      lastTick = Engine()->m_dwLastTick;
      ++ticks;
    }
    // From the third tick of the moment on, when whatever runs in it runs.
    if (p != 1 || ms < 100) return p == 2;
    const int top = StripesTop(Presented());
    if (top < 0) {
      ++unread;
      return false;
    }
    ++frames;
    if (prevTop >= 0) {
      const int expected = (prevTop + kStripesDy * (ticks - prevTicks)) % kStripesH;
      if (top != expected) {
        ++wrong;
        if (firstWrong.empty())
          firstWrong = "row " + std::to_string(top) + " at the top after " + std::to_string(ticks - prevTicks) +
                       " ticks from row " + std::to_string(prevTop) + ", not " + std::to_string(expected);
      }
    }
    prevTop = top;
    prevTicks = ticks;
    return false;
  });
  EXPECT_GT(frames, 100) << "frames read (" << unread << " unreadable)";
  EXPECT_LT(unread, 5) << "frames that did not show the picture whole";
  EXPECT_EQ(wrong, 0) << firstWrong;
}

INSTANTIATE_TEST_SUITE_P(Scenes, OverlayScroll, ::testing::ValuesIn(kOverlaySpeeds),
                         [](const ::testing::TestParamInfo<OverlaySpeed>& info) { return std::string(info.param.name); });

// The ripple of `raster(1)` shifts each row of the scene sideways by an
// amount that follows the row's place in a wave; the wave moves on one step
// a render tick and comes back to where it was after 64 steps. A background
// whose columns carry their number in red (mod 256) shows every row's shift
// in the presented frame: frames a multiple of 64 ticks apart, once the
// ripple has grown to its full height, are the same picture, whatever
// rebuilds the scene in between.
struct RippleSpeed {
  const char* name;
  const char* body;  // UTF-8, runs after %p=1 for longer than the test looks
  bool rightClicks;  // the player hides and shows the windows again and again
};

void PrintTo(const RippleSpeed& c, std::ostream* os) { *os << c.name; }

const RippleSpeed kRippleSpeeds[] = {
    {"Plain", "wait(10000)\r\n", false},
    {"Rebuilds", "var(%i)\r\n^wh(%i<300)\r\nud(0)\r\nwait(20)\r\n%i+=1\r\n^endw\r\n", false},
    // The window lies below the rows the test reads.
    {"WindowsHiddenAndShown",
     "fnt(24,0xFFFFFF,0,0)\r\nwnd(1)\r\nwnd(0,2,100,400)\r\nwnd(0,1,600,150)\r\nwnd(0,4,10,8,4,0,3,20)\r\n"
     "[]一ページ目の文\\f\r\n",
     true},
};

struct RippleScroll : WeatherLayers, ::testing::WithParamInterface<RippleSpeed> {};

TEST_P(RippleScroll, TheWaveComesBackEvery64RenderTicks) {
  std::string recipe = "variant 24\nsize 1024 600\n";
  std::string row = "px";
  char pixel[12];
  for (int x = 0; x < kW; ++x) {
    std::snprintf(pixel, sizeof pixel, " FF%02X4080", x % 256);
    row += pixel;
  }
  for (int y = 0; y < kH; ++y) recipe += row + "\n";
  MakePicture("cols.abm", recipe);
  constexpr int kRows = 300;
  std::uint32_t lastTick = 0;
  int ticks = 0, startTick = -1, clickedAt = 0, clicks = 0;
  struct Sample {
    int tick;
    std::vector<int> shifts;
  };
  std::vector<Sample> samples;
  RunScript(std::string("spr(1)\r\nbgon(\"cols\",0,0)\r\nud(0)\r\nraster(1)\r\n%p=1\r\n") +
                pl::Utf8ToCp932(GetParam().body),
            [&](std::int32_t p, std::uint32_t) {
              if (Engine()->m_dwLastTick != lastTick) {
                lastTick = Engine()->m_dwLastTick;
                ++ticks;
              }
              if (p != 1) return false;
              if (startTick < 0) startTick = ticks;
              // The ripple reaches its full height in 32 ticks.
              if (ticks - startTick < 40) return false;
              if (ticks - startTick >= 200) return true;
              if (GetParam().rightClicks && ticks - clickedAt >= 5) {
                clickedAt = ticks;
                ++clicks;
                fake.InjectMouseButton(pl::MOUSE_RIGHT, true, {512, 100});
                At(2, [this] { fake.InjectMouseButton(pl::MOUSE_RIGHT, false, {512, 100}); });
              }
              const Picture shot = Presented();
              if (shot.px.empty()) return false;
              Sample s{ticks, {}};
              for (int y = 0; y < kRows; ++y) {
                const int column = static_cast<int>((shot.Rgb(512, y) >> 16) & 0xFF);
                s.shifts.push_back(((512 - column) % 256 + 384) % 256 - 128);
              }
              if (samples.empty() || samples.back().tick != s.tick || samples.back().shifts != s.shifts)
                samples.push_back(std::move(s));
              return false;
            });
  if (GetParam().rightClicks) {
    EXPECT_GT(clicks, 20);
  }
  int periods = 0, same = 0, wrong = 0;
  std::string firstWrong;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    for (std::size_t j = i + 1; j < samples.size(); ++j) {
      const int apart = samples[j].tick - samples[i].tick;
      if (apart % 64 != 0) continue;
      (apart == 0 ? same : periods) += 1;
      if (samples[j].shifts != samples[i].shifts) {
        ++wrong;
        if (firstWrong.empty())
          firstWrong = "the frames at ticks " + std::to_string(samples[i].tick - startTick) + " and " +
                       std::to_string(samples[j].tick - startTick) + " of the ripple differ";
      }
    }
  }
  int moving = 0;
  for (const Sample& s : samples)
    for (int k : s.shifts) moving += k != 0 ? 1 : 0;
  EXPECT_GT(moving, 0) << "the rows were shifted";
  EXPECT_GE(periods, 50) << "pairs of frames 64 ticks apart";
  EXPECT_EQ(wrong, 0) << firstWrong << " (" << same << " pairs within a tick, " << periods << " a period apart)";
}

INSTANTIATE_TEST_SUITE_P(Scenes, RippleScroll, ::testing::ValuesIn(kRippleSpeeds),
                         [](const ::testing::TestParamInfo<RippleSpeed>& info) { return std::string(info.param.name); });

TEST_F(WeatherLayers, WithScreenEffectsOffNeitherLayerMovesNorShows) {
  MakeFog();
  CSettings settings = FactorySettings();
  settings.m_bNoEffect = 1;
  WriteSettings(settings);
  Picture first, second;
  std::int32_t weather = -1, overlay = -1;
  RunScript("fall(1)\r\nfilter(1,\"fog\",0,2)\r\n%p=1\r\n", [&](std::int32_t p, std::uint32_t ms) {
    if (p != 1) return false;
    if (ms >= 1000 && first.px.empty()) {
      first = Presented();
      weather = Engine()->m_Weather.m_nState;
      overlay = Engine()->m_Overlay.m_nState;
    }
    if (ms >= 2000) {
      second = Presented();
      return true;
    }
    return false;
  });
  EXPECT_EQ(weather, 1) << "the weather is on";
  EXPECT_EQ(overlay, 1) << "and so is the overlay";
  ASSERT_EQ(first.px.size(), static_cast<std::size_t>(kW * kH));
  EXPECT_EQ(NotFill(first), 0) << "nothing of either layer shows";
  EXPECT_TRUE(first.SameColours(second)) << "nothing moves";
}

}  // namespace

