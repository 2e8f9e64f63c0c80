// The script's movie commands through the interpreter: `movie` hands the
// movie screen its path (the "mpg" rule) and the picture's place and the
// script goes on after it; `avi` plays over the main window while the
// script waits, also when the file cannot be played.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/globals.h"
#include "scene/pending.h"
#include "scene/presentation.h"
#include "scene/sound_commands.h"
#include "sound/movie_player.h"
#include "tests/scene/fake_scene_host.h"
#include "tests/scene/scene_harness.h"

namespace {

struct Launch {
  std::string path;
  std::int32_t x, y;
};

// The engine object's movie screen, recorded.
class MovieHost : public kvtest::FakeSceneHost {
 public:
  bool PlayMovie(const std::string& path, std::int32_t x, std::int32_t y) override {
    launches.push_back({path, x, y});
    // The movie screen blocks while it plays: the script must not have run
    // on meanwhile.
    EXPECT_EQ(Scene().m_nPendingState, 0u);
    return true;
  }
  std::vector<Launch> launches;
};

class MovieCommandsTest : public kvtest::SceneScriptTest {
 protected:
  void SetUp() override {
    SceneScriptTest::SetUp();
    InstallSoundCommands(eng);
    Presentation().m_pEngine = &movies;
  }
  void TearDown() override {
    StopAvi();
    Presentation().m_pEngine = nullptr;
    SetSoundRequestHost(nullptr);
    SceneScriptTest::TearDown();
  }
  MovieHost movies;
};

TEST_F(MovieCommandsTest, MovieNamesItsFileUnderMovieAndTheScriptGoesOn) {
  struct Case {
    const char* line;
    const char* path;
    std::int32_t x, y;
  };
  const Case cases[] = {
      {"movie(\"op\",100,50)", "K:\\movie\\op.mpg", 100, 50},   // no extension: mpg
      {"movie(\"ed.avi\",0,0)", "K:\\movie\\ed.avi", 0, 0},     // its own is kept
      {"movie(\"v1.2/op\",-8,600)", "K:\\movie\\v1.2/op.mpg", -8, 600},  // a dot in a folder is no extension
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    movies.launches.clear();
    // The line after the movie runs too: the second launch shows it.
    Run({"::START", c.line, "movie(\"next\",1,2)"});
    ASSERT_EQ(movies.launches.size(), 2u);
    EXPECT_EQ(movies.launches[0].path, c.path);
    EXPECT_EQ(movies.launches[0].x, c.x);
    EXPECT_EQ(movies.launches[0].y, c.y);
    EXPECT_EQ(movies.launches[1].path, "K:\\movie\\next.mpg");
  }
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(MovieCommandsTest, AviMakesTheScriptWaitWhileItPlaysAndReportsOneThatCannotBeOpened) {
  pl::WindowDesc d;
  d.className = "KIV";
  pl::Window* window = pl::CreateWindow(d, &pl::DefWindowProc);
  ASSERT_NE(window, nullptr);
  SetMainWindowHandle(window);
  ASSERT_EQ(kvtest::RunCommand(kvtest::ToolPath("movie_gen") + " '" + dir / "op.avi" +
                               "' --codec png --size 64x48 --fps 10 --frames 5"),
            0);
  struct Case {
    const char* name;
    bool plays;
  };
  for (const Case& c : {Case{"op", true}, Case{"missing", false}}) {
    SCOPED_TRACE(c.name);
    StopAvi();
    Run({"::START", std::string("avi(\"") + c.name + "\")", "movie(\"after\",0,0)"});
    EXPECT_EQ(AviDeviceId() != 0, c.plays);
    const std::vector<std::string> boxes = TakeBoxes();
    if (c.plays) {
      EXPECT_EQ(Scene().m_nPendingState, static_cast<std::uint32_t>(PND_MOVIE));
      EXPECT_TRUE(movies.launches.empty()) << "the script waits at the avi line";
      EXPECT_TRUE(boxes.empty()) << boxes[0];
    } else {
      EXPECT_NE(Scene().m_nPendingState, static_cast<std::uint32_t>(PND_MOVIE));
      EXPECT_EQ(movies.launches.size(), 1u) << "the script went on";
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find("missing.avi"), std::string::npos) << boxes[0];
      movies.launches.clear();
    }
  }
  StopAvi();
  SetMainWindowHandle(nullptr);
  pl::FreeWindow(window);
}

}  // namespace
