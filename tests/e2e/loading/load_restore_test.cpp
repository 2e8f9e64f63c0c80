// Loading a game on the fake backend, through the message window's own
// quick-save and quick-load buttons: the picture saved comes back after the
// load's dissolve (the background or fill colour, both characters, the
// colour tone, the script button with its caption and the gauge), the
// engine words the slot keeps (raster, fill colour, right-click value, the
// weather and overlay layers, the tone) return to what they were, the
// dissolve already shows the loaded scene, the saved page comes back into
// the backlog with its line's voice (the next line takes none, as without
// the load),
// a music fade of the story being left does not outlive the load, and a
// shown gauge with a direction the bars do not know is told about. Each
// case is played as steps: to the page, quick save, a click on, quick load.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/kiv_base.h"
#include "engine/save_slot.h"
#include "engine/save_slot_format.h"
#include "engine/settings_record.h"
#include "engine/system_file.h"
#include "framework/globals.h"
#include "graphics/weather.h"
#include "platform/input.h"
#include "platform/text.h"
#include "platform/window.h"
#include "scene/effect_commands.h"
#include "scene/message_text.h"
#include "scene/pending.h"
#include "scene/presentation.h"
#include "scene/transition_stepper.h"
#include "sound/sound_request.h"
#include "sound/sound_system.h"
#include "tests/e2e/picture.h"
#include "tests/e2e/play_driver.h"
#include "tests/e2e/sample_window.h"

namespace {

using kvtest::Texts;

constexpr int kW = 1024, kH = 600;

// The window, where the sample's stands.
constexpr int kWinX = kvtest::SampleWindow::kX, kWinY = kvtest::SampleWindow::kY;

using kvtest::Picture;

using kvtest::ChannelOf;

// Every script starts this way: reading on by clicks, saving and loading
// allowed, one window with the two buttons, four sprites (1 and 2 centred
// on their x), one script button and one gauge.
// Read text keeps its first colour (readal(0)): the page was read before
// the load and would come back in the read colour, which is not what the
// picture compare is about.
const std::string kPrologue =
    "::START\r\n\r\n"
    "saveenable()\r\nloadenable()\r\nmode(1)\r\nreadal(0)\r\n"
    "wnd(1)\r\n" +
    kvtest::SampleWindow::Place() + "wnd(0,4,36,40,8,1,5,34)\r\n"
    "wnd(0,9,\"wqs\",\"quicksave\",800,6)\r\nwnd(0,9,\"wql\",\"quickload\",860,6)\r\n"
    "spr(4)\r\nch(1,6,1)\r\nch(2,6,1)\r\nbtn(1)\r\n"
    "gg(1)\r\ngg(0,1,300,12)\r\ngg(0,2,40,40)\r\ngg(0,3,50)\r\ngg(0,4,100)\r\ngg(0,6,0xC83214)\r\n";

// The words a slot keeps beside the sprites, read from the running engine.
struct Words {
  std::int32_t tone = 0;
  std::uint32_t fill = 0;
  std::int32_t rightClick = 0;
  std::int32_t rasterOn = 0, rasterKind = 0;
  std::int32_t weatherState = 0, weatherKind = 0;
  std::int32_t overlayState = 0, overlayDx = 0, overlayDy = 0;
  std::string overlayName;
};

Words LiveWords() {
  Words w;
  w.tone = GetSpriteTone();
  const ScenePresentation& p = Presentation();
  w.fill = p.m_dwFillColor;
  w.rightClick = p.m_nRightClickValue;
  w.rasterOn = p.m_bRasterOn;
  w.rasterKind = p.m_nRasterKind;
  if (const CWeather* weather = GetWeather()) {
    w.weatherState = weather->m_nState;
    w.weatherKind = weather->m_nKind;
  }
  if (const COverlay* o = GetOverlay()) {
    w.overlayState = o->m_nState;
    w.overlayDx = o->m_nDx;
    w.overlayDy = o->m_nDy;
    w.overlayName = o->m_nState != 0 ? o->m_strName : std::string();
  }
  return w;
}

std::string Describe(const Words& w) {
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "tone %d fill %06X rbtn %d raster %d/%d weather %d/%d overlay %d '%s' %d,%d", w.tone, w.fill,
                w.rightClick, w.rasterOn, w.rasterKind, w.weatherState, w.weatherKind, w.overlayState,
                w.overlayName.c_str(), w.overlayDx, w.overlayDy);
  return buf;
}

// A player of a story of the test's own: each case is a row of steps
// (to the page, a quick save by the window's button, a click on to the
// next page, a quick load there, its question answered yes) that looks at
// the screen and the engine's words on the way.
struct LoadRestore : kvtest::PlayDriver {
  LoadRestore() { stagedGame = false; }

  // The pictures of the scenes, made by the project's picture tool.
  void MakePictures() {
    struct Pic {
      const char* name;
      std::string recipe;
    };
    const std::string screen = std::to_string(kW * kH);
    const Pic pics[] = {
        {"bg1.abm", "variant 24\nsize 1024 600\npattern " + screen + " 11\n"},
        {"bg2.abm", "variant 24\nsize 1024 600\npattern " + screen + " 12\n"},
        // Characters: one with every kind of alpha, one opaque.
        {"ch1.abm", "variant 32\nsize 160 360\npattern 57600 21\n"},
        {"ch2.abm", "variant 32\nsize 120 300\nfill 36000 FF4080C0\n"},
        // The script button: three looks of 120 x 30 stacked.
        {"sbtn.abm", "variant 32\nsize 120 90\nfill 3600 FF20A020\nfill 3600 FF40C040\nfill 3600 FF108010\n"},
        // The window's buttons: three looks of 48 x 24.
        {"wqs.abm", "variant 32\nsize 48 72\nfill 1152 FFE0E0E0\nfill 1152 FFFFFFFF\nfill 1152 FFA0A0A0\n"},
        {"wql.abm", "variant 32\nsize 48 72\nfill 1152 FF8080E0\nfill 1152 FFA0A0FF\nfill 1152 FF6060C0\n"},
        // Overlays as large as the screen.
        {"fog.abm", "variant 32\nsize 1024 600\nfill " + screen + " 40FFFFFF\n"},
        {"fog2.abm", "variant 32\nsize 1024 600\nfill " + screen + " 60FF8080\n"},
        // The name cell as large as the name window: every redraw of the
        // name plate then restores all it blends over.
        {"namecell1.bmp", "variant 24\nsize 8 4\nfill 32 FF404040\n"},
    };
    for (const Pic& p : pics) {
      const std::string out = folder / (std::string("grp/") + p.name);
      ASSERT_TRUE(kvtest::WriteFile(out + ".recipe", p.recipe));
      ASSERT_EQ(kvtest::RunCommand(kvtest::ToolPath("abmpack") + " " + out + " " + out + ".recipe"), 0) << p.name;
      std::remove((out + ".recipe").c_str());
    }
  }

  // The player's settings as "system.dat" holds them: the whole page at
  // once, and the switches a case needs.
  void WriteSettings(bool effectsOff, bool music = false) {
    CSettings s;
    s.m_nTextSpeed = 3;
    s.m_bNoEffect = effectsOff ? 1 : 0;
    s.m_bBgm = music ? 1 : 0;
    s.m_bSoundFade = 1;
    Process::WriteSettings(s);
  }

  void Story(const std::string& script) { ASSERT_TRUE(kvtest::WriteFile(folder / "txt/START.TXT", script)); }

  // The phases every case goes through: the quick save at the page
  // `ready` waits for (`atSaved` looks first), then, the save over, the
  // click that reads on.
  void QuickSave(const std::string& what, std::function<bool()> ready, std::function<void()> atSaved = {}) {
    QuickSaveAt(what, std::move(ready), std::move(atSaved));
    ClickOn("saved", [this] { return ClickWait(); }, 12);
  }
  // The quick load at the page `ready` waits for (`atPage` looks first).
  void QuickLoad(const std::string& what, std::function<bool()> ready, std::function<void()> atPage = {}) {
    QuickLoadAt(what, std::move(ready), std::move(atPage));
  }
  // One run of the story as the steps play it.
  void PlayCase() {
    Play();
    EXPECT_EQ(exitCode, 0);
  }

  std::string QuickSlotPath() { return folder / ("save/" + SlotFileName(kQuickSlot)); }
  bool ReadQuickSlot(SlotData* out) {
    const std::string bytes = kvtest::ReadFile(QuickSlotPath());
    const std::vector<std::uint8_t> v(bytes.begin(), bytes.end());
    return !v.empty() && ParseSlot(v, out) == SlotParse::kOk;
  }

  // Boxes other than the quit and load questions.
  std::vector<pl::RecordedBox> UnexpectedBoxes() const {
    std::vector<pl::RecordedBox> out;
    for (const pl::RecordedBox& b : OtherBoxes()) {
      if (kvtest::Utf8(b.text) != "ロードします。よろしいですか？") out.push_back(b);
    }
    return out;
  }

};

// ---------------------------------------------------------------- the scene

struct SceneCase {
  const char* what;
  bool effectsOff;     // the screen-effects setting (weather and overlay then stand still, undrawn)
  bool comparePixels;  // whether the loaded picture must equal the saved one
  const char* saved;   // the scene the game is saved in
  const char* changed; // what the story changes before the load
  // Checks of the saved scene's words, so that a case is what it says.
  std::function<void(const Words&)> expectSaved;
};

TEST_F(LoadRestore, TheLoadedSceneComesBackWithItsPictureAndWords) {
  // The pictures are compared with the weather and the overlay off: while
  // either runs, the scene is composed again on every tick from the
  // sprites alone. Their words are checked in the cases of their own.
  const SceneCase cases[] = {
      {"a sepia background with two characters and a gauge", false, true,
       "bgon(\"bg1\",0,0)\r\nchon(1,\"ch1\",-16,120,0,0)\r\nchon(2,\"ch2\",-14,160,0,0)\r\nmono(1)\r\n"
       "gg(0,7,60)\r\nrbtn(5)\r\n",
       "mono(-1)\r\nbgon(\"bg2\",0,0)\r\nchon(1,\"ch2\",100,60,0,0)\r\nchon(2,\"ch1\",900,100,0,0)\r\n"
       "gg(0,7,20)\r\nfall(2)\r\nfilter(1,\"fog2\",-3,0)\r\nrbtn(7)\r\nraster(1)\r\n",
       [](const Words& w) {
         EXPECT_EQ(w.tone, 2);
         EXPECT_EQ(w.weatherState, 0);
         EXPECT_EQ(w.overlayState, 0);
         EXPECT_EQ(w.rightClick, 5);
       }},
      {"a fill colour with two characters, a captioned script button and a gauge, in the normal tone", true, true,
       "fill(32,64,96)\r\nchon(1,\"ch1\",-16,120,0,0)\r\nchon(2,\"ch2\",-14,160,0,0)\r\n"
       "btnset(0,\"sbtn\",700,120,\"ボタン\",10,4)\r\ngg(0,7,75)\r\n",
       "bgon(\"bg2\",0,0)\r\nchon(1,\"ch2\",100,60,0,0)\r\nchon(2,\"ch1\",900,100,0,0)\r\nmono(1)\r\n"
       "btnoff(0)\r\ngg(0,7,10)\r\nfall(1)\r\nrbtn(3)\r\n",
       [](const Words& w) {
         EXPECT_EQ(w.tone, 0);
         EXPECT_EQ(w.fill, 0x204060u);
         EXPECT_EQ(w.weatherState, 0);
       }},
      {"snow and a scrolling overlay", false, false,
       "bgon(\"bg1\",0,0)\r\nchon(1,\"ch1\",-15,120,0,0)\r\nfall(1)\r\nfilter(1,\"fog\",2,1)\r\n",
       "fall(2)\r\nfilter(1,\"fog2\",-3,0)\r\n",
       [](const Words& w) {
         EXPECT_EQ(w.weatherState, 1);
         EXPECT_EQ(w.weatherKind, 0);
         EXPECT_EQ(w.overlayState, 1);
         EXPECT_EQ(w.overlayName, "fog");
         EXPECT_EQ(w.overlayDx, 2);
         EXPECT_EQ(w.overlayDy, 1);
       }},
      {"wave bands and rain without an overlay", false, false,
       "bgon(\"bg1\",0,0)\r\nchon(1,\"ch1\",-15,120,0,0)\r\nraster(2)\r\nfall(2)\r\n",
       "raster(1)\r\nfall(3)\r\nfilter(1,\"fog\",3,3)\r\n",
       [](const Words& w) {
         EXPECT_NE(w.rasterOn, 0);
         EXPECT_EQ(w.rasterKind, 1);
         EXPECT_EQ(w.weatherState, 1);
         EXPECT_EQ(w.weatherKind, 1);
         EXPECT_EQ(w.overlayState, 0);
       }},
  };
  MakePictures();
  MakeScenePictures();
  for (const SceneCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSettings(c.effectsOff);
    std::remove(QuickSlotPath().c_str());
    const std::string script = std::string(kPrologue) + c.saved +
                               "wndon(0)\r\nud(0)\r\ncls(0)\r\nggon(0)\r\n保存する頁です。\r\n" + c.changed +
                               "ud(0)\r\ncls(0)\r\nggon(0)\r\n変わった頁です。\r\nwait(100000)\r\n::END\r\n";
    Story(pl::Utf8ToCp932(script));

    Picture saved, changed, midway, loaded;
    Words savedWords, changedWords, loadedWords;
    std::uint32_t savedState = 0, loadedState = 0;
    bool sawDissolve = false;
    steps.clear();
    QuickSave("the saved page", WaitOn("保存する頁"), [&] {
      saved = Presented();
      savedWords = LiveWords();
      savedState = State();
    });
    QuickLoad("the changed page", WaitOn("変わった頁"), [&] {
      changed = Presented();
      changedWords = LiveWords();
    });
    // (With the effects off the dissolve ends on its first tick.)
    DoSettled(
        "the loaded page",
        [&] {
          if (Scene().m_Ops[0].code == OP_LOAD_DISSOLVE) {
            sawDissolve = true;
            const std::int32_t c = TransitionProgress();
            if (midway.px.empty() && c >= 64 && c <= 192) midway = Presented();
          }
          return WaitOn("保存する頁", "変わった頁")();
        },
        [&] {
          loaded = Presented();
          loadedWords = LiveWords();
          loadedState = State();
        },
        20);
    PlayCase();
    ASSERT_TRUE(AllStepsDone()) << "the run stopped before the load was over, at \"" << failedStep << "\"";
    EXPECT_TRUE(UnexpectedBoxes().empty()) << Texts(UnexpectedBoxes());
    c.expectSaved(savedWords);
    if (!c.effectsOff) {
      EXPECT_TRUE(sawDissolve) << "the load did not dissolve";
    }
    EXPECT_EQ(loadedState, savedState) << "the wait the game was saved in";

    // The slot holds the words of the running scene.
    SlotData slot;
    ASSERT_TRUE(ReadQuickSlot(&slot));
    EXPECT_EQ(slot.tone, savedWords.tone);
    EXPECT_EQ(static_cast<std::uint32_t>(slot.engine.background), savedWords.fill);
    EXPECT_EQ(slot.engine.rightButton, savedWords.rightClick);
    EXPECT_EQ(slot.engine.raster[0], savedWords.rasterOn);
    EXPECT_EQ(slot.engine.raster[1], savedWords.rasterKind);
    EXPECT_EQ(slot.engine.weatherState, savedWords.weatherState);
    EXPECT_EQ(slot.engine.weatherKind, savedWords.weatherKind);
    EXPECT_EQ(slot.engine.overlayState, savedWords.overlayState);
    EXPECT_EQ(slot.engine.overlayName, savedWords.overlayName);
    EXPECT_EQ(slot.engine.overlayWords[0], savedWords.overlayDx);
    EXPECT_EQ(slot.engine.overlayWords[1], savedWords.overlayDy);

    // The story really changed them, and the load put them back.
    EXPECT_NE(Describe(changedWords), Describe(savedWords));
    EXPECT_EQ(loadedWords.tone, savedWords.tone);
    EXPECT_EQ(loadedWords.fill, savedWords.fill);
    EXPECT_EQ(loadedWords.rightClick, savedWords.rightClick);
    EXPECT_EQ(loadedWords.rasterOn != 0, savedWords.rasterOn != 0) << Describe(loadedWords);
    EXPECT_EQ(loadedWords.rasterKind, savedWords.rasterKind);
    EXPECT_EQ(loadedWords.weatherState, savedWords.weatherState);
    if (savedWords.weatherState != 0) {
      EXPECT_EQ(loadedWords.weatherKind, savedWords.weatherKind);
    }
    EXPECT_EQ(loadedWords.overlayState, savedWords.overlayState) << Describe(loadedWords);
    EXPECT_EQ(loadedWords.overlayName, savedWords.overlayName);
    EXPECT_EQ(loadedWords.overlayDx, savedWords.overlayDx);
    EXPECT_EQ(loadedWords.overlayDy, savedWords.overlayDy);

    if (!c.comparePixels) continue;
    ASSERT_EQ(saved.px.size(), static_cast<std::size_t>(kW) * kH);
    ASSERT_EQ(changed.px.size(), saved.px.size());
    ASSERT_EQ(loaded.px.size(), saved.px.size());
    int differ = 0, wrong = 0;
    std::string first;
    for (std::size_t i = 0; i < saved.px.size(); ++i) {
      if ((changed.px[i] & 0xFFFFFF) != (saved.px[i] & 0xFFFFFF)) ++differ;
      if ((loaded.px[i] & 0xFFFFFF) != (saved.px[i] & 0xFFFFFF) && wrong++ == 0) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "first at %zu,%zu: %06X for %06X", i % kW, i / kW, loaded.px[i] & 0xFFFFFF,
                      saved.px[i] & 0xFFFFFF);
        first = buf;
      }
    }
    EXPECT_GT(differ, kW * kH / 2) << "the story did not change the picture";
    EXPECT_EQ(wrong, 0) << wrong << " pixels differ from the saved picture; " << first;

    // With the effects on, the dissolve ran over time, and midway it mixed
    // the picture left with the loaded one: where the two differ much, the
    // mix has moved away from the picture left.
    if (c.effectsOff) continue;
    ASSERT_EQ(midway.px.size(), saved.px.size()) << "no picture was taken during the dissolve";
    int far = 0, moved = 0;
    for (std::size_t i = 0; i < saved.px.size(); i += 7) {
      const int d = ChannelOf(saved.px[i], 0) - ChannelOf(changed.px[i], 0);
      if (std::abs(d) < 80) continue;
      ++far;
      const int m = ChannelOf(midway.px[i], 0) - ChannelOf(changed.px[i], 0);
      if ((d > 0 && m > 20) || (d < 0 && m < -20)) ++moved;
    }
    EXPECT_GT(far, 1000);
    EXPECT_GT(moved, far * 9 / 10) << moved << " of " << far << " pixels show the loaded scene midway";
  }
}

// ---------------------------------------------------------------- the voice

// The newest backlog record's voice name (empty without a record).
std::string NewestVoice(CMessageText& text) {
  const ValueNode* last = text.Backlog().Last();
  if (!last || last->type != VT_BACKLOG) return {};
  std::string out;
  for (std::size_t k = 0; k < kVoiceNameSize / 4; ++k) {
    const auto word = static_cast<std::uint32_t>(last->header[BL_VOICE + k]);
    for (int b = 0; b < 4; ++b) {
      const char ch = static_cast<char>((word >> (8 * b)) & 0xFF);
      if (ch == '\0') return out;
      out += ch;
    }
  }
  return out;
}

// The page a game is saved on comes back into the backlog with the voice
// of its line: the line's own cue, or the voice `cvon` gave it, which only
// the slot's newest voice keeps. The next line without a voice gets none,
// as it gets none without a load.
struct VoiceCase {
  const char* what;
  const char* line;   // the saved page's line, with what voices it
  const char* voice;  // the voice its record holds
};

TEST_F(LoadRestore, TheSavedPageKeepsItsVoiceInTheBacklog) {
  const VoiceCase cases[] = {
      {"a voice cue in the line", "\\C01声のある行です。\r\n", "vo01"},
      {"a voice played before the line", "cvon(\"vo02\")\r\n声を鳴らした行です。\r\n", "vo02"},
  };
  MakeScenePictures();
  MakePictures();
  WriteSettings(true);
  for (const VoiceCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(QuickSlotPath().c_str());
    const std::string script = std::string(kPrologue) + "cv(\"vo\")\r\n" + pl::Utf8ToCp932(c.line) +
                               "rbtn(-1)\r\n" + pl::Utf8ToCp932("声のない行です。\r\n") + "wait(100000)\r\n::END\r\n";
    Story(script);
    std::string savedVoice, nextVoice, loadedVoice = "(not reached)", nextVoiceAfterLoad = "(not reached)";
    int loadedRecords = -1;
    steps.clear();
    QuickSave("the voiced line", WaitOn("行です", "声のない行"), [&] { savedVoice = NewestVoice(Engine()->Text()); });
    QuickLoad("the line without a voice", WaitOn("声のない行"), [&] { nextVoice = NewestVoice(Engine()->Text()); });
    DoSettled(
        "the loaded line", WaitOn("行です", "声のない行"),
        [&] {
          loadedVoice = NewestVoice(Engine()->Text());
          loadedRecords = 0;
          for (const ValueNode* r = Engine()->Text().Backlog().Head(); r; r = r->next) ++loadedRecords;
          Click(kTextArea);
        },
        20);
    DoSettled("the line without a voice again", WaitOn("声のない行"),
              [&] { nextVoiceAfterLoad = NewestVoice(Engine()->Text()); }, 12);
    PlayCase();
    ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
    EXPECT_EQ(savedVoice, c.voice) << "the line's record before the save";
    SlotData slot;
    ASSERT_TRUE(ReadQuickSlot(&slot));
    EXPECT_EQ(slot.voice, c.voice) << "the slot keeps the voice of the saved line";
    // Without a load a line without a cue of its own has no voice.
    EXPECT_EQ(nextVoice, "");
    // After the load the backlog holds the saved page, its line with its
    // voice, and the next line again has none.
    EXPECT_EQ(loadedRecords, 1);
    EXPECT_EQ(loadedVoice, c.voice);
    EXPECT_EQ(nextVoiceAfterLoad, "");
  }
}

// ---------------------------------------------------------------- the fades

// A music fade runs while the game is loaded, and the loaded music cannot
// be played (its file is gone): the fade of the story left must not end on
// the loaded game, wiping its music memo and mode.
TEST_F(LoadRestore, AMusicFadeOfTheStoryLeftEndsWithTheLoad) {
  MakeScenePictures();
  MakePictures();
  WriteSettings(true, true);
  ASSERT_TRUE(kvtest::WriteFile(folder / "bgm/.keep", ""));
  ASSERT_EQ(kvtest::RunCommand(kvtest::ToolPath("gensound") + " wav " + (folder / "bgm/song.wav") +
                               " --seconds 4 --rate 44100 --channels 2"),
            0);
  Story(std::string(kPrologue) + "bgmon(\"song\")\r\n" + pl::Utf8ToCp932("音楽の頁です。\r\n") + "bgmoff(0,3000)\r\n" +
        pl::Utf8ToCp932("静かな頁です。\r\n") + "wait(100000)\r\n::END\r\n");
  std::string memoAtSave, memoAfter = "(not reached)";
  std::int32_t modeAfter = -1;
  std::uint32_t stateAfter = 0, loadedAt = 0;
  bool fadeSeen = false;
  QuickSave("the music page", WaitOn("音楽の頁"), [&] { memoAtSave = SoundRequests().bgmMemo; });
  DoSettled(
      "the fade", [this] { return State() == PND_FADE; },
      [&] {
        fadeSeen = SoundRequests().fades[0].active == 1;
        // The music is gone by the time the game comes back.
        std::remove((folder / "bgm/song.wav").c_str());
        fake.QueueBoxAnswer(pl::IDOK);
        // No window button answers during the fade's wait: the engine's
        // quick load is asked for directly, as its button would.
        At(1, [this] { Engine()->QuickLoad(); });
      },
      4);
  DoSettled("the loaded music page", WaitOn("音楽の頁"), [&] { loadedAt = fake.manualClock().TickMs(); }, 4);
  // Well past the end the fade would have had.
  Do(
      "well past the fade's end", [&] { return fake.manualClock().TickMs() - loadedAt >= 4000; },
      [&] {
        memoAfter = SoundRequests().bgmMemo;
        if (CSoundSystem* snd = GetSoundSystem()) modeAfter = snd->m_nBgmMode.load();
        stateAfter = State();
      },
      60000);
  PlayCase();
  ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  ASSERT_FALSE(memoAtSave.empty()) << "the music never played";
  EXPECT_TRUE(fadeSeen);
  EXPECT_EQ(memoAfter, memoAtSave) << "the loaded music memo";
  EXPECT_EQ(modeAfter, 2) << "the loaded music mode (looping)";
  EXPECT_EQ(stateAfter, PND_PROMPT_PAGE) << "the loaded click wait";
}

}  // namespace

// ---------------------------------------------------------------- gauges

namespace {

// A gauge shown and then given a direction the bars do not know is told
// about when the loaded scene is drawn; a known direction other than 0 is
// drawn as nothing, without a word.
TEST_F(LoadRestore, AShownGaugeWithABadDirectionIsToldAtTheLoad) {
  MakeScenePictures();
  MakePictures();
  WriteSettings(true);
  struct Case {
    int direction;
    int boxes;
  };
  for (const Case c : {Case{4, 1}, Case{2, 0}}) {
    SCOPED_TRACE(c.direction);
    std::remove(QuickSlotPath().c_str());
    const std::string script = std::string(kPrologue) + "gg(0,7,50)\r\nggon(0)\r\ngg(0,5," +
                               std::to_string(c.direction) + ")\r\n" + pl::Utf8ToCp932("保存する頁です。\r\n") +
                               "rbtn(-1)\r\n" + pl::Utf8ToCp932("次の頁です。\r\n") + "wait(100000)\r\n::END\r\n";
    Story(script);
    std::size_t boxesBeforeLoad = 0;
    steps.clear();
    QuickSave("the saved page", WaitOn("保存する頁"));
    QuickLoad("the next page", WaitOn("次の頁"), [&] { boxesBeforeLoad = fake.boxes.size(); });
    DoSettled("the loaded page", WaitOn("保存する頁", "次の頁"), {}, 12);
    PlayCase();
    ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
    int told = 0;
    for (std::size_t i = boxesBeforeLoad; i < fake.boxes.size(); ++i) {
      const pl::RecordedBox& b = fake.boxes[i];
      if (kvtest::Utf8(b.text) == "ゲージに設定された方向が不正です。" && kvtest::Utf8(b.caption) == "デバッグ") ++told;
    }
    EXPECT_EQ(told, c.boxes) << Texts(fake.boxes);
    SlotData slot;
    ASSERT_TRUE(ReadQuickSlot(&slot));
    ASSERT_EQ(slot.gauges.size(), 1u);
    EXPECT_EQ(slot.gauges[0].direction, c.direction);
    EXPECT_EQ(slot.gauges[0].shown, 1);
  }
}

}  // namespace

// ---------------------------------------------------------------- the backlog

namespace {

// Points of the picture where the green channel differs by more than 8:
// every colour of the backlog's text has full green.
struct Area {
  int x, y, w, h;
};
constexpr Area kScreen{0, 0, kW, kH};
constexpr Area kWindow{kWinX, kWinY, kvtest::SampleWindow::kW, kvtest::SampleWindow::kH};
int GreenDiffers(const Picture& a, const Picture& b, Area r = kScreen) {
  if (a.px.size() != static_cast<std::size_t>(kW) * kH || b.px.size() != a.px.size()) return r.w * r.h;
  int n = 0;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * kW + x;
      n += kvtest::NearColour(a.px[i], b.px[i], 8, kvtest::kGreenChannel) ? 0 : 1;
    }
  return n;
}
int GreenInk(const Picture& p) {
  int n = 0;
  for (std::uint32_t px : p.px) n += ChannelOf(px, 1) > 200 ? 1 : 0;
  return n;
}

struct PageCase {
  const char* what;
  const char* page;    // the lines of the page the game is saved on
  const char* marker;  // a text of its last line
};

// The page a game is saved on is what the backlog shows after the load, as
// it showed it before the save: a speaker's line and the narration joined
// to it, a line continued without a click, two speakers and a voiced
// line, the paragraphs of the novel mode.
TEST_F(LoadRestore, TheBacklogShowsTheLoadedPageAsBeforeTheSave) {
  const PageCase cases[] = {
      {"a speaker's line and a narration line under it", "[ミナ]「はい、そうです。」\r\n地の文の行です。\r\n", "地の文の行"},
      {"a line continued without a click", "[ソラ]続く行の前半、\\i\r\nrbtn(-1)\r\n後半です。\r\n", "後半です"},
      {"two speakers and a voiced narration line", "cv(\"vo\")\r\n[ミナ]「はい。」\r\n[ソラ]「うん。」\r\n\\C02声の地の文です。\r\n", "声の地の文"},
      {"two paragraphs of the novel mode", "mode(2)\r\n一つ目の段落です。\r\n\r\n二つ目の段落です。\r\n", "二つ目の段落"},
  };
  // The history window over the whole screen, as a game sets it, and the
  // text's font; a plain background.
  const char kHistory[] =
      "wbl(1,1024,600)\r\nwbl(2,0,0)\r\nwbl(4,80,76,8,1,0,30)\r\nfnt(24,0xFFFFFF,0,0)\r\nfill(32,64,96)\r\n";
  MakeScenePictures();
  MakePictures();
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each run starts from the settings of a first start.
    WriteSettings(true);
    std::remove(QuickSlotPath().c_str());
    const std::string script = std::string(kPrologue) + kHistory + "wndon(0)\r\n" +
                               pl::Utf8ToCp932(c.page) + "rbtn(-1)\r\n" + pl::Utf8ToCp932("次の頁です。\r\n") +
                               "wait(100000)\r\n::END\r\n";
    Story(script);
    Picture shown, logBefore, loaded, logAfter;
    int waitedForLog = 0;
    bool closing = false;
    auto openLog = [this] {
      Move(kTextArea);
      fake.InjectWheel(1);
    };
    steps.clear();
    ReadOnTo("the saved page", c.marker, [&] {
      shown = Presented();
      openLog();
    });
    DoSettled(
        "the backlog before the save", [this] { return State() == PND_BACKLOG; },
        [&] {
          logBefore = Presented();
          RightClick(kTextArea);
        },
        20);
    QuickSave("the page again", [this] { return ClickWait(); });
    ReadOnTo("the next page", "次の頁");
    QuickLoad("the next page", WaitOn("次の頁"));
    DoSettled(
        "the loaded page", WaitOn(c.marker, "次の頁"),
        [&] {
          loaded = Presented();
          openLog();
        },
        20);
    // A backlog that does not open is waited for a while only.
    auto logOpen = HeldFor([this] { return State() == PND_BACKLOG; }, 20);
    Do(
        "the backlog after the load", [&, logOpen] { return ++waitedForLog >= 300 || logOpen(); },
        [&] {
          logAfter = Presented();
          // (The view is left before the run ends: the next run starts
          // without it.)
          if (State() == PND_BACKLOG) {
            closing = true;
            RightClick(kTextArea);
          }
        },
        400);
    DoSettled("the view closed", [&] { return !closing || ClickWait(); }, {}, 12);
    PlayCase();
    ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
    ASSERT_GT(GreenInk(logBefore), 1000) << "the backlog showed nothing before the save";
    EXPECT_LT(waitedForLog, 300) << "the backlog did not open after the load";
    EXPECT_EQ(GreenDiffers(logAfter, logBefore), 0) << "the backlog after the load is not the one before the save";
    // The window shows the page as before (read text keeps its colour).
    EXPECT_EQ(GreenDiffers(loaded, shown, kWindow), 0) << "the window after the load";
  }
}

}  // namespace
