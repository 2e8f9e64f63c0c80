// Every script fault (a line the engine cannot take, a picture the script
// names that is not there) is also written to the standard error as
// "SCRIPT:LINE: [caption] text", LINE being the physical line of the
// script's source file as an editor counts it (comment lines, macro
// definitions and message text joined over several lines count as the
// lines they are); the boxes keep their own texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file.h"
#include "scene/wait_word.h"
#include "screens/bgm_mode.h"
#include "platform/text.h"
#include "tests/e2e/sample_window.h"
#include "tests/e2e/scene_script_fixture.h"

namespace {

using kvtest::Texts;

std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return pl::Utf8ToCp932(s);
}

// The lines of the standard error that name one of the scripts.
std::vector<std::string> PlacedLines(const std::string& err) {
  std::vector<std::string> out;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("START:", 0) == 0 || line.rfind("SUB:", 0) == 0) out.push_back(line);
  }
  return out;
}

struct ScriptFaultPlace : kvtest::SceneScript {};

TEST_F(ScriptFaultPlace, EachFaultIsWrittenWithItsScriptAndPhysicalLine) {
  startScript = Lines({
      "::START",                         // 1
      "",                                // 2
      "# a comment line takes no number",  // 3
      "var(%done)",                      // 4
      "^macro(\"broken\")",              // 5
      "# the macro's own lines",         // 6
      "%done=0",                         // 7
      "boom(1)",                         // 8
      "^endm",                           // 9
      "chonn(1)",                        // 10
      "broken",                          // 11
      "^gsb(SUB)",                       // 12
      "%done=1",                         // 13
      "^wh(1==1)",                       // 14
      "wait(1000)",                      // 15
      "^endw",                           // 16
      "「長い文が",                      // 17
      "　二行目に続く。」",              // 18
      "[]ここに半角3の数字。",           // 19
      "[ミナ",                           // 20
      "「やあ」",                        // 21
      "::END",                           // 22
  });
  ASSERT_TRUE(kvtest::WriteFile(folder / "txt/SUB.TXT",
                                Lines({"::START", "", "# sub", "nope(2)", "%done==1", "spr(1)", "bgon(\"nothere\",0,0)",
                                       "seon(\"nosound\",0,0)", "avi(\"nomovie\")", "movie(\"nofilm\",0,0)",
                                       "movie(\"badfilm\",0,0)", "^ret", "::END"})));
  // A movie that is there but is no movie.
  std::filesystem::create_directories(folder / "movie");
  ASSERT_TRUE(kvtest::WriteFile(folder / "movie/badfilm.mpg", std::string(4096, 'x')));
  // The game's effects archive, which holds another sound than the one named.
  const std::string wav = folder / "other.wav";
  ASSERT_EQ(kvtest::RunCommand(kvtest::ToolPath("gensound") + " wav '" + wav + "' --seconds 0.1"), 0);
  ASSERT_EQ(kvtest::RunCommand(kvtest::ToolPath("aospack") + " '" + (folder / "SE.AOS") + "' 'other.wav=" + wav + "'"), 0);
  onPump = [&](int count) {
    if (Var("done") == 1 || count == 3000) {
      onPump = nullptr;
      QuitYes();
    }
  };
  testing::internal::CaptureStderr();
  Run();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(Var("done"), -999) << "(the engine is gone after the run)";
  const std::vector<std::string> expected = {
      "START:19: [表示文字列が不正です。] []ここに半角3",
      "START:20: [デバッグ] 名前表示指定が不正です。",
      "START:10: [デバッグ] chonn は命令でもマクロでもありません。",
      "START:8: [デバッグ] boom は命令でもマクロでもありません。",
      "SUB:4: [デバッグ] nope は命令でもマクロでもありません。",
      // A fault the engine shows as a warning has no caption of its own.
      "SUB:5: 不正なオペレータ【==】が指定されています。",
      // A picture the script names that is not there.
      "SUB:7: [ファイルオープンエラー] 不正なグラフィック指定：nothere",
      // A sound the script names that its archive does not hold, and
      // movies that are not there or cannot be played, named as the script
      // names them (in the game's folder), under their box's caption.
      "SUB:8: [警告] 「 nosound 」　サウンドファイルオープンに失敗しました。",
      "SUB:9: [KIV] ムービーの読み込みエラーです。 nomovie.avi",
      "SUB:10: [KIV] ムービーの読み込みエラーです。 movie/nofilm.mpg",
      "SUB:11: [KIV] ムービーの読み込みエラーです。 movie/badfilm.mpg",
      // The return from SUB loads START again, and its reading meets them again.
      "START:19: [表示文字列が不正です。] []ここに半角3",
      "START:20: [デバッグ] 名前表示指定が不正です。",
  };
  EXPECT_EQ(PlacedLines(err), expected) << err;
  // The boxes say what they always said.
  const auto boxes = OtherBoxes();
  ASSERT_EQ(boxes.size(), expected.size()) << Texts(fake.boxes);
  EXPECT_EQ(kvtest::Utf8(boxes[2].text), "chonn は命令でもマクロでもありません。");
  EXPECT_EQ(kvtest::Utf8(boxes[2].caption), "デバッグ");
  EXPECT_EQ(kvtest::Utf8(boxes[0].text), "[]ここに半角3");
  EXPECT_EQ(kvtest::Utf8(boxes[0].caption), "表示文字列が不正です。");
}

// Faults the script causes though the box comes from a layer that does not
// run it: a font size above the text renderer's limit, and a normal sprite
// above a system sprite (told when the scene is composed).
TEST_F(ScriptFaultPlace, FontAndSpriteOrderFaultsAreWrittenAtTheirLines) {
  startScript = Lines({
      "::START",                    // 1
      "",                           // 2
      "var(%done)",                 // 3
      "fnt(80,16777215,0,0)",       // 4
      "spr(5)",                     // 5
      "chon(1,\"a\",0,0,0,0)",      // 6
      "chon(2,\"a\",100,0,0,0)",    // 7
      "ch(2,4,1)",                  // 8
      "chon(3,\"a\",200,0,0,0)",    // 9
      "ud(1,100)",                  // 10
      "%done=1",                    // 11
      "wait(100000)",               // 12
      "::END",                      // 13
  });
  MakePicture("a.abm", "variant 32\nsize 8 8\nfill 64 FFFF0000\n");
  onPump = [&](int count) {
    if (Var("done") == 1 || count == 3000) {
      onPump = nullptr;
      QuitYes();
    }
  };
  testing::internal::CaptureStderr();
  Run();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(exitCode, 0);
  const std::vector<std::string> expected = {
      "START:4: [CAntiFontクラス] 設定するフォントのポイント数が文字描画バッファのサイズ以上のポイント数です。 "
      "ポイント数を強い策してください。",
      "START:10: スプライトナンバー 3 より後のスプライトで通常スプライトを使用しています。 "
      "システムスプライトを指定してください。",
  };
  EXPECT_EQ(PlacedLines(err), expected) << err;
  EXPECT_EQ(OtherBoxes().size(), expected.size()) << Texts(fake.boxes);
}

// The pictures of a loaded game are asked for by no line of the script:
// when one is gone, its box names no line (the line that ran last, before
// the load, has nothing to do with it).
TEST_F(ScriptFaultPlace, ALoadedGamesMissingPictureNamesNoLine) {
  startScript = Lines({
      "::START",              // 1
      "",                     // 2
      "var(%done)",           // 3
      "saveenable()",         // 4
      "spr(1)",               // 5
      "bgon(\"back\",0,0)",   // 6
      "float(7)",             // 7
      "%done+=1",             // 8
      "wait(100000)",         // 9
      "::END",                // 10
  });
  MakeBackground("back.abm", "FF204060");
  bool loaded = false;
  int after = 0;
  onPump = [&](int) {
    if (!loaded && Var("done") == 1) {
      loaded = true;
      std::remove((folder / "grp/back.abm").c_str());
      fake.QueueBoxAnswer(pl::IDOK);
      Engine()->QuickLoad();
    } else if (loaded && ++after == 50) {
      QuitYes();
    }
  };
  testing::internal::CaptureStderr();
  Run();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(exitCode, 0);
  ASSERT_TRUE(loaded);
  EXPECT_NE(err.find("back"), std::string::npos) << "the missing picture is told: " << err << Texts(fake.boxes);
  EXPECT_EQ(PlacedLines(err), std::vector<std::string>{}) << err;
}

// The music room plays its tracks of its own accord, asked by no line of
// the script: a track whose file is not there names no line (the line that
// opened the room has nothing to do with it), only the file.
TEST_F(ScriptFaultPlace, AMusicRoomTracksMissingFileNamesNoLine) {
  startScript = Lines({
      "::START",         // 1
      "",                // 2
      "var(%done)",      // 3
      "%done=1",         // 4
      "float(5)",        // 5
      "%done=2",         // 6
      "wait(100000)",    // 7
      "::END",           // 8
  });
  MakePicture("bgmm_bk.bmp", "variant 24\nsize 1024 600\nfill 614400 FF203040\n");
  MakePicture("bgmm_cp.abm", "variant 32\nsize 704 192\nfill 135168 FF808080\n");
  MakePicture("bgmm000.abm", "variant 32\nsize 672 1080\nfill 725760 FFA0A0A0\n");
  // The game's music archive, which holds another music than the track.
  const std::string wav = folder / "other.wav";
  ASSERT_EQ(kvtest::RunCommand(kvtest::ToolPath("gensound") + " wav '" + wav + "' --seconds 0.1"), 0);
  ASSERT_EQ(kvtest::RunCommand(kvtest::ToolPath("aospack") + " '" + (folder / "BGM.AOS") + "' 'other.wav=" + wav + "'"), 0);
  // The first track's button, on the left of the list's top row.
  static constexpr pl::Point kFirstTrack{344, 97};
  bool clicked = false;
  onPump = [&](int count) {
    const CBGMMode* room = Engine() ? &Engine()->m_BgmMode : nullptr;
    const bool roomOpen = room && Engine()->m_bScreenRunning != 0 && room->m_bLoop == 1 && Var("done") == 1;
    if (!clicked && roomOpen && room->m_nHovered != kBgmFirstTrack) {
      fake.InjectMouseMove(kFirstTrack);
    } else if (!clicked && roomOpen) {
      // The room has seen the pointer on the track: it is clicked, then
      // the room is left with a right click.
      clicked = true;
      fake.InjectMouseButton(pl::MOUSE_LEFT, true, kFirstTrack);
      At(3, [this] { fake.InjectMouseButton(pl::MOUSE_LEFT, false, kFirstTrack); });
      At(60, [this] { fake.InjectMouseButton(pl::MOUSE_RIGHT, true, kFirstTrack); });
      At(63, [this] { fake.InjectMouseButton(pl::MOUSE_RIGHT, false, kFirstTrack); });
    } else if (Var("done") == 2 || count == 5000) {
      onPump = nullptr;
      QuitYes();
    }
  };
  testing::internal::CaptureStderr();
  Run();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(exitCode, 0);
  ASSERT_TRUE(clicked) << "the music room did not open: " << err << Texts(fake.boxes);
  // Still told, with its caption and the file's name, at no line.
  EXPECT_NE(("\n" + err).find("\n[警告] 「 bgm01 」　サウンドファイルオープンに失敗しました。\n"), std::string::npos)
      << "the missing track is told: " << err << Texts(fake.boxes);
  EXPECT_EQ(PlacedLines(err), std::vector<std::string>{}) << err;
}

// A voice played again by a click on its backlog record was asked for by
// the player, not by a script line: its fault is told at no line, while
// the same voice missing at its own line is told there.
TEST_F(ScriptFaultPlace, ABacklogVoiceReplayedNamesNoLine) {
  std::vector<std::string> lines = {"::START", "", "mode(1)", "fnt(24,0xFFFFFF,0,0)", "wnd(1)"};
  for (const std::string& l : kvtest::SampleWindow::Lines(nullptr)) lines.push_back(l);
  lines.insert(lines.end(), {"wbl(1,1024,600)", "wbl(2,0,0)", "wbl(4,80,76,8,1,0,30)", "fill(0,0,0)", "ud(0)",
                             "wndon(0)", "cvon(\"nocv\")", "[ミナ]「こえのないこえ。」", "wait(100000)",
                             "::END"});
  // The line that plays the voice, counted from 1.
  const int voiceLine = static_cast<int>(std::find(lines.begin(), lines.end(), "cvon(\"nocv\")") - lines.begin()) + 1;
  startScript = Lines(lines);
  // The game's voice archive, which holds another voice than the line's.
  const std::string wav = folder / "other.wav";
  ASSERT_EQ(kvtest::RunCommand(kvtest::ToolPath("gensound") + " wav '" + wav + "' --seconds 0.1"), 0);
  ASSERT_EQ(kvtest::RunCommand(kvtest::ToolPath("aospack") + " '" + (folder / "CV.AOS") + "' 'other.wav=" + wav + "'"), 0);
  // The record's text row in the backlog: its name stands on the row above.
  static constexpr pl::Point kRecord{200, 76 + 32 + 12};
  int step = 0;
  bool replayed = false;
  onPump = [&](int count) {
    if (!Engine() || step == 4) return;
    if (step == 0 && AtClickWait()) {
      step = 1;
      fake.InjectWheel(1);
    } else if (step == 1 && BacklogOpen()) {
      step = 2;
      fake.InjectMouseMove(kRecord);
      At(40, [this] { fake.InjectMouseButton(pl::MOUSE_LEFT, true, kRecord); });
      At(43, [this] { fake.InjectMouseButton(pl::MOUSE_LEFT, false, kRecord); });
      At(120, [&step] { step = 3; });
    } else if (step == 3 || count == 5000) {
      replayed = step == 3;
      step = 4;
      QuitYes();
    }
  };
  testing::internal::CaptureStderr();
  Run();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(exitCode, 0);
  ASSERT_TRUE(replayed) << "the backlog did not open (step " << step << "): " << err << Texts(fake.boxes);
  const std::string told = "[警告] 「 nocv 」　サウンドファイルオープンに失敗しました。";
  std::vector<std::string> all;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    if (line.find(pl::Cp932ToUtf8(pl::Utf8ToCp932(told))) != std::string::npos) all.push_back(line);
  ASSERT_EQ(all.size(), 2u) << "the voice is told at its line and at its replay: " << err;
  EXPECT_EQ(all[0], "START:" + std::to_string(voiceLine) + ": " + told) << err;
  EXPECT_EQ(all[1], told) << "the replay names no line: " << err;
}

}  // namespace
