// Mina's mouth while her voice speaks, over a story of the test's own in
// the staged sample game, with a voice and a mouth timing of the test's
// own: sixteen rests in the voice's first third of a second. After them the
// timing says nothing more: without an end mark the mouth moves on with the
// voice; with the end mark (the voice is over) it rests for good. What is
// looked at is the presented picture against the one before the voice.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "tests/e2e/play_driver.h"
#include "tests/e2e/scene_script_fixture.h"
#include "platform/time.h"

namespace {

using kvtest::Picture;

constexpr pl::Point kRest{1000, 590};

struct MouthCase {
  const char* what;
  bool endMark;  // the timing ends with the end mark after its 16 pairs
  bool moves;    // the mouth moves after the last pair
};
void PrintTo(const MouthCase& c, std::ostream* os) { *os << c.what; }

const MouthCase kCases[] = {
    {"sixteen rests without an end mark", false, true},
    {"fifteen rests and the end mark", true, false},
};

struct VoiceMouth : kvtest::PlayDriver, ::testing::WithParamInterface<MouthCase> {
  void WriteStory() {
    const std::string story =
        "::START\r\n\r\nvar(%shown)\r\nvar(%spoke)\r\nspr(3)\r\nbgon(\"bg01\",0,0)\r\n"
        "chon(1,\"T1mina\",CENTER,80,0,0)\r\n%shown=1\r\nwait(3000)\r\ncvon(\"mwd901\")\r\n%spoke=1\r\n"
        "var(%idle)\r\n^wh(%idle==0)\r\nwait(1000)\r\n^endw\r\n::END\r\n";
    ASSERT_TRUE(kvtest::WriteFile(folder / "txt/START.TXT", story));
    // A long line of Mina's, loose: without the voice archive (the story
    // speaks no other line) its timing is read beside it.
    kvtest::play_fs::remove(folder / "CV.AOS");
    ASSERT_TRUE(kvtest::WriteFile(folder / "cv/mwd901.wav", ""));
    ASSERT_EQ(kvtest::RunCommand(kvtest::ToolPath("gensound") + " wav " + (folder / "cv/mwd901.wav") +
                                 " --syllables 14 --freq 250 --seed 7 --rate 16000 --channels 1"),
              0);
    // 20 header bytes, then {start, end} pairs of milliseconds.
    std::string cog(20, '\0');
    auto word = [&cog](std::uint32_t w) {
      for (int k = 0; k < 4; ++k) cog.push_back(static_cast<char>((w >> (8 * k)) & 0xFF));
    };
    const int pairs = GetParam().endMark ? 15 : 16;
    for (int i = 0; i < pairs; ++i) {
      word(static_cast<std::uint32_t>(20 * i));
      word(static_cast<std::uint32_t>(20 * i + 10));
    }
    if (GetParam().endMark) {
      word(0xFFFFFFFFu);
      word(0xFFFFFFFFu);
    }
    ASSERT_TRUE(kvtest::WriteFile(folder / "cv/mwd901.cog", cog));
  }
};

TEST_P(VoiceMouth, AfterTheLastRest) {
  WriteStory();
  Picture before;
  int unlikeBefore = 0, samples = 0;
  std::string voice;
  Do("the story", [this] { return Engine() && !ScreenOpen() && Var("shown") == 1; }, [this] { Move(kRest); }, 60000);
  DoSettled("the story at rest", [this] { return Var("shown") == 1; }, [&] { before = Presented(); }, 30);
  auto since = std::make_shared<std::uint32_t>(0);
  Do("the voice", [this] { return Var("spoke") == 1; }, [&, since] {
    voice = ChannelName(2);
    *since = pl::TickMs();
  });
  // From half a second into the voice, ten frames 50 ms apart (the voice
  // runs on meanwhile).
  auto last = std::make_shared<std::uint32_t>(0);
  Do("watch", [&, since, last] {
    const std::uint32_t now = pl::TickMs();
    if (now - *since < 500 || now - *last < 50) return false;
    *last = now;
    if (ChannelName(2).empty()) return true;
    unlikeBefore += Presented().Differs(before, kvtest::kWholeScreen) > 0 ? 1 : 0;
    return ++samples == 10;
  });
  Play();
  EXPECT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  ASSERT_FALSE(before.Empty());
  EXPECT_EQ(voice.rfind("mwd901", 0), 0u) << "the voice did not speak: " << voice;
  EXPECT_EQ(samples, 10) << "the voice ended before the frames were seen";
  if (GetParam().moves)
    EXPECT_GT(unlikeBefore, 0) << "the mouth stood at rest while the voice went on";
  else
    EXPECT_EQ(unlikeBefore, 0) << "the mouth moved after the end of its timing";
}

INSTANTIATE_TEST_SUITE_P(Timings, VoiceMouth, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return kvtest::CaseName(info.param.what); });

}  // namespace
