// The script's sound commands through the interpreter, on the manual sound
// device: the variable "bgm" and the same-music rule of bgmon, the fade-out
// of bgmoff / envoff with its wait, the waited effect, seoff's range, the
// voice rule while skipping, the mouths, and the memos through a saved slot.
#include <gtest/gtest.h>

#include "engine/read_mark_file.h"
#include "engine/save_slot.h"
#include "engine/save_slot_format.h"
#include "engine/settings_record.h"
#include "app/slot_scene.h"
#include "platform/sound_device.h"
#include "scene/presentation.h"
#include "graphics/layer_draw.h"
#include "scene/sound_commands.h"
#include "sound/mouth_timing.h"
#include "sound/sound_system.h"
#include "tests/scene/scene_harness.h"

namespace {

using Strings = std::vector<std::string>;

// Fixture for the sound commands: it builds the asset folders, points the presentation, object
// tables and sound system at its own objects and installs the sound commands into the interpreter,
// so every `Run` call below goes through the real command table.
class SoundCommandsTest : public kvtest::SceneScriptTest {
 protected:
  void SetUp() override {
    SceneScriptTest::SetUp();
    // `Sound` writes its files into these three folders, so they must exist before any test asks
    // for a sound.
    ASSERT_EQ(kvtest::RunCommand("mkdir -p " + dir / "bgm" + " " + dir / "se" + " " + dir / "cv"), 0);
    // All three sound kinds start enabled with every volume 0; tests that need a fade with a
    // visible start raise the volumes themselves.
    settings.m_bBgm = settings.m_bVoice = settings.m_bSe = 1;
    settings.m_nBgmVolume = settings.m_nVoiceVolume = settings.m_nSeVolume = 0;
    settings.m_bSoundFade = 1;
    settings.m_bDuckBgm = 0;
    settings.m_nVoiceGroups = 3;
    settings.m_nTextSpeed = 1;
    settings.m_bSkipReadOnly = 0;
    for (auto& v : settings.m_bSpeakerVoice) v = 1;
    for (auto& v : settings.m_nSpeakerVolume) v = 0;
    Presentation().m_pSettings = &settings;
    SetObjectTables(&tables);
    // With the manual sound device this init takes no window and must report 1, or no channel
    // would ever play.
    ASSERT_EQ(sound.InitDirectSound(nullptr), 1);
    SetSoundSystem(&sound);
    // Clears the memos and fades kept by the request layer, so nothing carries over from an
    // earlier test.
    ResetSoundRequests();
    // Registers bgmon, bgmoff, envon, envoff, seon, seoff, cvon and cvoff; a script that calls
    // them before this would not find them.
    InstallSoundCommands(eng);
  }
  void TearDown() override {
    // Undoes SetUp: the request host and requests are cleared before the device is shut down, and
    // the sound system is unset only after that.
    SetSoundRequestHost(nullptr);
    ResetSoundRequests();
    sound.ShutdownDirectSound();
    SetSoundSystem(nullptr);
    ResetPresentation();
    SceneScriptTest::TearDown();
  }
  // Generates a half-second WAV for the folder: music is 44100 Hz stereo, voices 44100 Hz mono,
  // and anything else 22050 Hz stereo.
  void Sound(const std::string& folder, const std::string& file) {
    const std::string format = folder == "bgm"  ? "--rate 44100 --channels 2"
                               : folder == "cv" ? "--rate 44100 --channels 1"
                                                : "--rate 22050 --channels 2";
    const std::string cmd = kvtest::ToolPath("gensound") + " wav " + dir / (folder + "/" + file) + " --seconds 0.5 " + format;
    ASSERT_EQ(kvtest::RunCommand(cmd), 0) << cmd;
  }
  // A channel's file name; an empty name is how these tests tell that the channel is free.
  std::string Name(int ch) { return sound.Channel(ch).m_szName; }
  // Indexes of all channels with a name, in ascending order, so a test can compare the whole set
  // with one vector.
  std::vector<int> Busy() {
    std::vector<int> b;
    for (int ch = 0; ch < kSoundChannelCount; ++ch)
      if (!Name(ch).empty()) b.push_back(ch);
    return b;
  }
  // The script variable "bgm", or null if no command has set it yet.
  const ValueNode* Bgm() { return eng.m_Root.m_Vars.Find("bgm"); }
  void Advance(std::uint32_t ms) { fake.manualClock().Advance(ms); }

  CSettings settings;
  CSoundSystem sound;
};

TEST_F(SoundCommandsTest, BgmonKeepsTheSameMusicAndTheVariable) {
  Sound("bgm", "m1.wav");
  Run({"::START", "bgmon(\"m1\",0)"});
  ASSERT_EQ(Busy(), std::vector<int>{0});
  EXPECT_EQ(sound.m_nBgmMode.load(), 2);
  ASSERT_NE(Bgm(), nullptr);
  EXPECT_EQ(Bgm()->type, VT_TEXT);
  EXPECT_EQ(Bgm()->text, "m1");
  // The generation changes when a channel is started again, so this value tells a restart apart
  // from music that simply goes on.
  const std::uint16_t playing = sound.Channel(0).m_nGeneration.load();

  // Named without its extension the music goes on; with it, it restarts.
  Run({"::START", "bgmon(\"m1\",1)"});
  // "m1" matches the text already held in the variable, so the channel keeps its generation and
  // stays in mode 2, even though the second argument asked for 1.
  EXPECT_EQ(sound.Channel(0).m_nGeneration.load(), playing);
  EXPECT_EQ(sound.m_nBgmMode.load(), 2);
  // "m1.wav" does not equal the stored "m1", so the music restarts and takes mode 1 from the
  // second argument.
  Run({"::START", "bgmon(\"m1.wav\",1)"});
  EXPECT_NE(sound.Channel(0).m_nGeneration.load(), playing);
  EXPECT_EQ(sound.m_nBgmMode.load(), 1);
  EXPECT_EQ(Bgm()->text, "m1.wav");

  // A number only sets the variable.
  Run({"::START", "bgmon(7)"});
  EXPECT_EQ(Bgm()->type, VT_INT);
  EXPECT_EQ(Bgm()->nValue, 7);
  EXPECT_EQ(Name(0), "m1.wav");
  // A first argument of 1 stops the music at once, with no fade; the variable goes back to the
  // integer 0.
  Run({"::START", "bgmoff(1,0)"});
  EXPECT_EQ(Bgm()->nValue, 0);
  EXPECT_TRUE(Busy().empty());
  EXPECT_TRUE(TakeBoxes().empty());
}

// One bgmoff or envoff case: the command line to run, the fade setting and run mode it runs under,
// and whether it should fade and for how many milliseconds.
struct OffCase {
  const char* what;
  const char* kind;  // "bgm" or "env"
  const char* line;
  std::int32_t soundFade;
  std::int32_t runMode;
  bool fades;
  std::int32_t duration;
};
// Lets gtest name each parameter by its description instead of dumping the bytes of the struct.
void PrintTo(const OffCase& c, std::ostream* os) { *os << c.what; }

class SoundOff : public SoundCommandsTest, public ::testing::WithParamInterface<OffCase> {};

TEST_P(SoundOff, FadesOrStopsAtOnce) {
  const OffCase& c = GetParam();
  const bool music = std::string(c.kind) == "bgm";
  // Music always plays on channel 0 and ambience on channel 1 here, so the fade slot is indexed
  // the same way.
  const int ch = music ? 0 : 1;
  Sound(music ? "bgm" : "se", "s.wav");
  settings.m_bSoundFade = c.soundFade;
  // These volumes become the channel's starting attenuation, and the fade climbs from there to
  // 100. Music gets a delta of 100-40 = 60 and ambience 100-20 = 80.
  settings.m_nBgmVolume = 40;
  settings.m_nSeVolume = 20;
  Run({"::START", music ? "bgmon(\"s\",0)" : "envon(\"s\",0)"});
  ASSERT_EQ(Busy(), std::vector<int>{ch});
  // The run mode is set only after the sound has started, so that only the off command sees the
  // skip mode.
  Scene().m_nRunMode = c.runMode;
  Run({"::START", c.line});
  const SoundRequestState& st = SoundRequests();
  const std::string& memo = music ? st.bgmMemo : st.envMemo;
  // An immediate stop frees the channel, empties the memo, sets the mode to 0 and never enters the
  // fade wait.
  if (!c.fades) {
    EXPECT_TRUE(Busy().empty());
    EXPECT_EQ(memo, "");
    EXPECT_EQ(music ? sound.m_nBgmMode.load() : sound.m_nEnvMode.load(), 0);
    EXPECT_NE(Scene().m_nPendingState, PND_FADE);
    return;
  }
  EXPECT_EQ(Scene().m_nPendingState, PND_FADE);
  // A second argument of 0 gives the default length of 1200 ms; any other value is used as it is.
  EXPECT_EQ(st.fades[ch].duration, c.duration);
  EXPECT_EQ(st.fades[ch].delta, music ? 60 : 80);
  // Halfway through, the attenuation is start plus half the delta: 40+30 = 70 for music and 20+40
  // = 60 for ambience. The channel is still busy.
  Advance(static_cast<std::uint32_t>(c.duration) / 2);
  UpdateSoundFades();
  EXPECT_EQ(sound.Channel(ch).m_nAttenuation, music ? 70 : 60);
  EXPECT_EQ(Busy(), std::vector<int>{ch});
  // The remainder, not another half, so that an odd duration still adds up to the full length.
  Advance(static_cast<std::uint32_t>(c.duration) - static_cast<std::uint32_t>(c.duration) / 2);
  UpdateSoundFades();
  EXPECT_TRUE(Busy().empty());
  EXPECT_EQ(memo, "");
  // The end of the fade frees the channel, empties the memo and releases the PND_FADE wait.
  EXPECT_EQ(Scene().m_nPendingState, 0u);
}

// The fade happens only when it was not asked to stop at once, fades are enabled and the script is
// not skipping; both RUN_SKIP and RUN_SKIPHELD count as skipping.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoundOff,
    ::testing::Values(OffCase{"music fades over the default length", "bgm", "bgmoff(0,0)", 1, RUN_NORMAL, true, 1200},
                      OffCase{"music fades over its length", "bgm", "bgmoff(0,500)", 1, RUN_NORMAL, true, 500},
                      OffCase{"music stops at once when asked", "bgm", "bgmoff(1,500)", 1, RUN_NORMAL, false, 0},
                      OffCase{"music stops at once while skipping", "bgm", "bgmoff(0,0)", 1, RUN_SKIP, false, 0},
                      OffCase{"music stops at once without fades", "bgm", "bgmoff(0,0)", 0, RUN_NORMAL, false, 0},
                      OffCase{"ambience fades", "env", "envoff(0,0)", 1, RUN_NORMAL, true, 1200},
                      OffCase{"ambience stops at once while skipping", "env", "envoff(0,0)", 1, RUN_SKIPHELD, false, 0}));

TEST_F(SoundCommandsTest, OffWithoutMusicOnlyEmptiesTheVariable) {
  // With no music or ambience playing, the off commands only zero the variable. They start no
  // fade, so the script runs on without waiting.
  Run({"::START", "bgmon(3)", "bgmoff(0,0)", "envoff(0,0)"});
  EXPECT_EQ(Bgm()->nValue, 0);
  EXPECT_EQ(Scene().m_nPendingState, PND_TIMER);  // the script ran on to its last wait
  EXPECT_FALSE(SoundRequests().fades[0].active || SoundRequests().fades[1].active);
}

TEST_F(SoundCommandsTest, WaitedEffectHoldsTheScriptUntilSeoff) {
  Sound("se", "bell.wav");
  // An effect that is not waited plays on channel (third argument + 3), so 4 gives 7 and 6 gives
  // 9.
  Run({"::START", "seon(\"bell\",0,4)", "seon(\"bell\",2,6)"});
  EXPECT_EQ(Busy(), (std::vector<int>{7, 9}));
  // A second argument of 1 means waited: the effect goes to channel 3 whatever its third argument,
  // and the script waits in PND_OPERATION.
  Run({"::START", "seon(\"bell\",1,6)"});
  EXPECT_EQ(Busy(), std::vector<int>{3});
  EXPECT_EQ(Scene().m_nPendingState, PND_OPERATION);
  // seoff(0) stops channel 3, and that ends the wait, so the script runs on to its final timer
  // wait.
  Run({"::START", "seoff(0)"});
  EXPECT_TRUE(Busy().empty());
  EXPECT_EQ(Scene().m_nPendingState, PND_TIMER);
}

// The sound layer only tells that a waited effect or a fade is over; the
// scene ends the wait by its own rule: the backlog view over the wait
// stays, and a fade's end leaves a wait that began since.
TEST_F(SoundCommandsTest, EndsOfWaitedSoundsKeepTheBacklogViewAndLaterWaits) {
  // StopChannel(3) stands in for the waited effect reaching its end. Its wait ends only if the
  // scene is still in PND_OPERATION.
  Sound("se", "bell.wav");
  Run({"::START", "seon(\"bell\",1,0)"});
  ASSERT_EQ(Scene().m_nPendingState, PND_OPERATION);
  Scene().m_nPendingState = PND_BACKLOG;
  StopChannel(3);
  EXPECT_EQ(Scene().m_nPendingState, PND_BACKLOG);
  Scene().m_nPendingState = 0;
  Run({"::START", "seon(\"bell\",1,0)"});
  ASSERT_EQ(Scene().m_nPendingState, PND_OPERATION);
  StopChannel(3);
  EXPECT_EQ(Scene().m_nPendingState, 0u);

  Sound("bgm", "m.wav");
  // For both waits, a fade that ends while some other wait is in place leaves that wait alone.
  for (const std::uint32_t over : {PND_BACKLOG, PND_TIMER}) {
    SCOPED_TRACE(over);
    Scene().m_nPendingState = 0;
    Run({"::START", "bgmon(\"m\",0)", "bgmoff(0,300)"});
    ASSERT_EQ(Scene().m_nPendingState, PND_FADE);
    Scene().m_nPendingState = over;
    Advance(300);
    UpdateSoundFades();
    EXPECT_TRUE(Busy().empty());
    EXPECT_EQ(Scene().m_nPendingState, over);
  }
}

TEST_F(SoundCommandsTest, SeoffOutsideTheEffectsIsRefused) {
  Sound("se", "bell.wav");
  // The effect numbers run from 0 to 15, shown here on channels 3 to 18. Both 16 and -2 are
  // refused with a debug box and stop nothing.
  Run({"::START", "seon(\"bell\",2,15)", "seon(\"bell\",0,0)", "seoff(16)", "seoff(-2)"});
  EXPECT_EQ(TakeBoxes(), (Strings{"デバッグ:seoff コマンドの値 16 は範囲外です。",
                                  "デバッグ:seoff コマンドの値 -2 は範囲外です。"}));
  EXPECT_EQ(Busy(), (std::vector<int>{3, 18}));
  Run({"::START", "seoff(15)"});
  EXPECT_EQ(Busy(), std::vector<int>{3});
  // -1 is the one negative value accepted, and it stops every effect channel.
  Run({"::START", "seoff(-1)"});
  EXPECT_TRUE(Busy().empty());
  EXPECT_TRUE(TakeBoxes().empty());
}

// One voice case: the run mode, the skip-unread-only setting and the section's read mark (1000
// lies past every line of this short script; 0 means nothing is read), and whether cvon should
// play.
struct VoiceCase {
  const char* what;
  std::int32_t runMode;
  std::int32_t skipReadOnly;
  std::int32_t mark;  // the read mark of the section; -1 none yet
  bool plays;
};
void PrintTo(const VoiceCase& c, std::ostream* os) { *os << c.what; }

class VoiceRule : public SoundCommandsTest, public ::testing::WithParamInterface<VoiceCase> {};

TEST_P(VoiceRule, CvonPlaysByRunModeAndReadMark) {
  const VoiceCase& c = GetParam();
  // The voice file is aa01.wav; when it plays, it plays on channel 2.
  Sound("cv", "aa01.wav");
  settings.m_bSkipReadOnly = c.skipReadOnly;
  Scene().m_nRunMode = c.runMode;
  // The script's line numbers are small; the mark, read from the read-mark
  // file of an earlier run, says how far the player has read this section.
  if (c.mark >= 0) {
    ValueList marks;
    // The key names the section this script runs in. The mark is encoded with the same writer the
    // engine uses, then loaded through the "K:" prefix, which must report 1.
    marks.AddInt("START,START,", c.mark);
    const std::vector<std::uint8_t> bytes = EncodeReadMarkFile(marks);
    ASSERT_TRUE(kvtest::WriteFile(dir / ("save/" + std::string(kReadMarkFileName)),
                                  std::string(bytes.begin(), bytes.end())));
    ASSERT_EQ(eng.m_ReadMarks.Load(eng, "K:"), 1);
  }
  Run({"::START", "cvon(\"aa01\")"});
  // Skipping silences voices unless the setting skips only unread lines and the current line lies
  // past the mark, or there is no mark yet.
  EXPECT_EQ(!Busy().empty(), c.plays);
  if (c.plays) {
    EXPECT_EQ(Name(2), "aa01.wav");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceRule,
    ::testing::Values(VoiceCase{"normal run", RUN_NORMAL, 0, 1000, true},
                      VoiceCase{"page at once", RUN_PAGE, 0, -1, true},
                      VoiceCase{"skipping plays nothing", RUN_SKIP, 0, -1, false},
                      VoiceCase{"skipping unread lines only: not read", RUN_SKIP, 1, 0, true},
                      VoiceCase{"skipping unread lines only: no mark yet", RUN_SKIPHELD, 1, -1, true},
                      VoiceCase{"skipping unread lines only: read before", RUN_SKIP, 1, 1000, false}));

TEST_F(SoundCommandsTest, CvoffStopsTheVoiceAndPutsTheMouthsBack) {
  Sound("cv", "mwd01.wav");
  // Three sprites of kind 2, each with a mouth group (mode 2) and a blink group (mode 1), both at
  // frame 3, so the test can check which groups a voice touches.
  tables.CreateSprites(3);
  const char* names[] = {"T1a", "T10", "X1a"};
  for (int i = 0; i < 3; ++i) {
    CLayerImage& s = *tables.SpriteAt(i);
    std::snprintf(s.m_szName, sizeof s.m_szName, "%s", names[i]);
    s.m_nKind = 2;
    s.m_Groups.resize(2);
    s.m_Groups[0].m_nMode = 2;  // a voice-driven mouth
    s.m_Groups[1].m_nMode = 1;  // blinking
    s.m_Groups[0].m_nPosition = s.m_Groups[1].m_nPosition = 3;
  }
  ASSERT_TRUE(HasVoiceSprite());
  // "aa01" starts no mouth. "MWD01" starts only the first sprite's mouth group, and every blink
  // group stays stopped.
  MarkVoiceMouths("aa01");
  EXPECT_EQ(tables.SpriteAt(0)->m_Groups[0].m_bRunning, 0);
  MarkVoiceMouths("MWD01");
  std::vector<int> running;
  for (int i = 0; i < 3; ++i)
    for (int g = 0; g < 2; ++g) running.push_back(tables.SpriteAt(i)->m_Groups[g].m_bRunning);
  EXPECT_EQ(running, (std::vector<int>{1, 0, 0, 0, 0, 0}));

  // The voice's timing file marks the mouths again.
  MarkVoiceMouths("aa01");
  ResetVoiceAnimations();
  // A timing file with a zeroed header followed by four little-endian 32-bit words: 500, 800 and
  // two end marks.
  std::string cog(CMouthTiming::kHeaderBytes, '\0');
  for (std::uint32_t w : {500u, 800u, CMouthTiming::kEndMark, CMouthTiming::kEndMark})
    for (int k = 0; k < 4; ++k) cog.push_back(static_cast<char>((w >> (8 * k)) & 0xFF));
  ASSERT_TRUE(kvtest::WriteFile(dir / "cv/mwd01.cog", cog));
  // cvon finds mwd01.cog next to the voice, loads it as the mouth table and marks the mouth again.
  Run({"::START", "cvon(\"mwd01\")"});
  ASSERT_EQ(Name(2), "mwd01.wav");
  EXPECT_EQ(tables.SpriteAt(0)->m_Groups[0].m_bRunning, 1);
  ASSERT_TRUE(MouthTiming().HasTable());
  ASSERT_TRUE(GetLayerDrawHooks().mouthRests);
  // With the table loaded, the draw hook reports the mouth as moving at 400 ms and at rest by 600
  // ms.
  Advance(400);
  EXPECT_FALSE(GetLayerDrawHooks().mouthRests());
  Advance(200);
  EXPECT_TRUE(GetLayerDrawHooks().mouthRests());
  // cvoff frees the voice channel and puts the voice-driven mouth back to frame 0, stopped. The
  // blink group keeps its frame 3.
  Run({"::START", "cvoff()"});
  EXPECT_TRUE(Busy().empty());
  const ImageGroupRecord& mouth = tables.SpriteAt(0)->m_Groups[0];
  EXPECT_EQ(mouth.m_nPosition, 0);
  EXPECT_EQ(mouth.m_bRunning, 0);
  EXPECT_EQ(tables.SpriteAt(0)->m_Groups[1].m_nPosition, 3);
}

TEST_F(SoundCommandsTest, MemosGoThroughASavedSlotAndRestartTheMusic) {
  Sound("bgm", "m1.wav");
  Sound("se", "rain.wav");
  Sound("se", "bell.wav");
  // An effect started with a second argument of 2 on effect number 0 lands on channel 3, next to
  // the music on 0 and the ambience on 1.
  Run({"::START", "bgmon(\"m1\",0)", "envon(\"rain\",0)", "seon(\"bell\",2,0)"});
  ASSERT_EQ(Busy(), (std::vector<int>{0, 1, 3}));

  CMessageText text(eng, tables);
  CSlotScene slotScene(tables, text);
  SlotData saved;
  // The script state and the slot scene's state are both captured into one SlotData, then go
  // through a full encode and parse round trip, so the check covers the stored format.
  CaptureScriptState(eng, &saved);
  slotScene.CaptureSlot(&saved);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(EncodeSlot(saved, &bytes));
  SlotData slot;
  ASSERT_EQ(ParseSlot(bytes, &slot), SlotParse::kOk);
  // Each stored sound keeps its mode, 2 here, and its full file name with the extension.
  EXPECT_EQ(slot.music, (SlotSound{2, "m1.wav"}));
  EXPECT_EQ(slot.ambience, (SlotSound{2, "rain.wav"}));
  EXPECT_EQ(slot.effect, (SlotSound{2, "bell.wav"}));

  // Another story plays when the slot is loaded.
  Run({"::START", "bgmoff(1,0)", "envoff(1,0)", "seoff(-1)"});
  // Clears the memos left by the stopped sounds, so that whatever shows up after the restore comes
  // only from the slot.
  ResetSoundRequests();
  ASSERT_TRUE(Busy().empty());
  ASSERT_TRUE(slotScene.CanRestoreSlot(slot));
  // A restore runs in order: BeginRestore, then RestoreSlot, then FinishRestore.
  slotScene.BeginRestore();
  slotScene.RestoreSlot(slot);
  slotScene.FinishRestore(slot, false);
  // Music and the looping ambience come back; an effect does not.
  EXPECT_EQ(Busy(), (std::vector<int>{0, 1}));
  EXPECT_EQ(Name(0), "m1.wav");
  EXPECT_EQ(Name(1), "rain.wav");
  EXPECT_EQ(sound.m_nBgmMode.load(), 2);
  // The effect does not play again, but its memo and mode come back, so a later save still records
  // it.
  EXPECT_EQ(sound.m_nSeMode.load(), 2);
  EXPECT_EQ(SoundRequests().seMemo, "bell.wav");

  // Saved while the ambience played once: only the music comes back.
  slot.ambience.mode = 1;
  slotScene.BeginRestore();
  // BeginRestore stops everything that was playing before the slot is applied.
  EXPECT_TRUE(Busy().empty());
  slotScene.RestoreSlot(slot);
  slotScene.FinishRestore(slot, false);
  // An ambience stored with mode 1 does not restart, though its memo still names the file.
  EXPECT_EQ(Busy(), std::vector<int>{0});
  EXPECT_EQ(SoundRequests().envMemo, "rain.wav");
}

}  // namespace
