// The sample game's media as a player meets them in the running game: the
// ending movie's tone is heard about as loud as the music before it, and
// the twinkling star leaves the scene under it untouched around its rays.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "app/kiv_base.h"
#include "framework/arc.h"
#include "framework/globals.h"
#include "graphics/layer_image.h"
#include "platform/file.h"
#include "platform/sound_device.h"
#include "platform/text.h"
#include "scene/pending.h"
#include "sound/movie_player.h"
#include "sound/sound_system.h"
#include "tests/e2e/demo_stage.h"
#include "tests/e2e/process_fixture.h"

namespace {

struct DemoMedia : kvtest::Process {
  CKivBase* Engine() { return globals.m_App.m_pKivBase; }
  void TearDown() override { StopAvi(); }

  // The root mean square (0..1 of full scale) of the next tenth of a second
  // of the device's mix.
  double MixRms() {
    CSoundSystem* snd = GetSoundSystem();
    if (!snd || !snd->Device()) return -1;
    std::vector<std::int16_t> out(4410 * 2);
    snd->Device()->Render(out.data(), 4410);
    double sum = 0;
    for (std::int16_t v : out) sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(out.size())) / 32768.0;
  }
};

using kvtest::WaitReal;

// The ending's music (as the ending plays it, at the settings a new game
// starts with), then the ending movie as `avi` plays it: the mix of each,
// a tenth of a second at a time.
TEST_F(DemoMedia, TheEndingMoviesToneIsAboutAsLoudAsTheMusic) {
  kvtest::CopyStagedGame(folder.path());
  startScript = pl::Utf8ToCp932(
      "::START\r\n\r\nmode(1)\r\nvar(%phase)\r\nbgmon(\"bgm06\",0)\r\nwait(4000)\r\nbgmoff(0)\r\n"
      "%phase=1\r\navi(\"ed\")\r\nwait(100000)\r\n::END\r\n");
  std::vector<double> music, movie;
  bool movieDrew = false, done = false;
  kvtest::ClockedSoundDevice device;
  onPump = [&](int) {
    if (done) return;
    CKivBase* e = Engine();
    CSoundSystem* snd = GetSoundSystem();
    if (!e || !snd) return;
    ValueNode* phase = e->Script().FindVariable(e->Script().m_Root, "phase");
    if (!phase || phase->nValue == 0) {
      // A tenth of a second of the music every tenth of a second of the
      // virtual clock, once it has begun.
      if (snd->Channel(0).m_szName[0] && fake.pumps % 6 == 0 && music.size() < 30) {
        music.push_back(MixRms());
        snd->WaitQuiescent();
      } else {
        device.Play(fake);
      }
      return;
    }
    if (Scene().m_nPendingState != PND_MOVIE) return;
    movieDrew = WaitReal([] { return AviFramesDrawn() >= 1; });
    for (int i = 0; i < 12; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      movie.push_back(MixRms());
    }
    done = true;
    QuitYes();
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(movieDrew) << "the ending movie did not play";
  ASSERT_GE(music.size(), 20u) << "the music was not heard";
  ASSERT_FALSE(movie.empty());
  // The music's level over its stretch; the movie's tone is steady, its
  // loudest tenths are the tone at full.
  double sum = 0;
  for (double v : music) sum += v * v;
  const double musicLevel = std::sqrt(sum / static_cast<double>(music.size()));
  const double movieLevel = *std::max_element(movie.begin(), movie.end());
  ASSERT_GT(musicLevel, 0.01) << "the music is silent";
  // Within a factor of two either way.
  EXPECT_GT(movieLevel, musicLevel * 0.5) << "movie " << movieLevel << ", music " << musicLevel;
  EXPECT_LT(movieLevel, musicLevel * 2.0) << "movie " << movieLevel << ", music " << musicLevel;
}

// The star as the engine loads it from the staged pictures: each frame's
// translucent pixels are only the soft edge of its solid body, never a
// veil that would tint the sky, the cloud or the moon around the rays.
TEST(DemoPictures, TheStarHasNoVeilAroundItsRays) {
  kvtest::TempDir folder;
  kvtest::CopyStagedGame(folder.path());
  pl::SetProgramFolder(folder.path());
  CArc grp;
  ASSERT_TRUE(grp.Open("K:\\GRP.AOS"));
  CLayerImage star;
  ASSERT_EQ(LoadLayerImage(star, "star", 0, &grp, 0, 0), 1);
  const int w = star.m_nWidth, h = static_cast<int>(star.m_Pixels.size()) / std::max(1, w);
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  auto alpha = [&](int x, int y) { return static_cast<int>(star.m_Pixels[static_cast<std::size_t>(y) * w + x] >> 24); };
  // A pixel with any cover lies within two pixels of a solid one.
  int veiled = 0, solid = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int a = alpha(x, y);
      solid += a == 255 ? 1 : 0;
      if (a == 0 || a == 255) continue;
      bool nearSolid = false;
      for (int dy = -2; dy <= 2 && !nearSolid; ++dy)
        for (int dx = -2; dx <= 2 && !nearSolid; ++dx) {
          const int nx = x + dx, ny = y + dy;
          nearSolid = nx >= 0 && ny >= 0 && nx < w && ny < h && alpha(nx, ny) == 255;
        }
      if (!nearSolid) {
        if (veiled++ == 0) {
          firstX = x;
          firstY = y;
        }
      }
    }
  EXPECT_GT(solid, 4 * 100) << "the star has no solid body";
  EXPECT_EQ(veiled, 0) << "translucent pixels away from the star, the first at " << firstX << "," << firstY;
}

}  // namespace
