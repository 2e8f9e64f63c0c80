/*
 * Carries the script's sound and movie commands between the interpreter and the sound requests,
 * and installs the engine's side of those requests. The handlers keep the reserved "bgm" variable
 * and the music and ambience memos in step with what plays. They choose between an immediate halt
 * and a fade that the script waits on (PND_FADE). They decide from the text speed and the read
 * mark whether a voice plays. The voice helpers walk the shown sprites of kind 2 to start or rest
 * their mouth groups. InstallSoundCommands must run before any of these handlers or host callbacks
 * can be reached.
 */
#include "scene/sound_commands.h"

#include <algorithm>
#include <cstring>

#include "engine/command_table.h"
#include "scene/scene_host.h"
#include "engine/script_box.h"
#include "engine/script_engine.h"
#include "engine/settings_record.h"
#include "framework/app_base.h"
#include "framework/globals.h"
#include "framework/path_name.h"
#include "framework/script_fault.h"
#include "framework/sjis.h"
#include "graphics/layer_draw.h"
#include "platform/file.h"
#include "platform/text.h"
#include "scene/message_text.h"
#include "scene/object_tables.h"
#include "scene/pending.h"
#include "scene/presentation.h"
#include "scene/show_commands.h"
#include "sound/mouth_timing.h"
#include "sound/movie_player.h"
#include "sound/sound_system.h"

namespace {

// The engine's side of the sound requests.
class CEngineSoundHost final : public ISoundRequestHost {
 public:
  // Without a settings record `*out` keeps whatever the caller put there, so callers pass a
  // default-constructed record.
  void ReadSettings(SoundRequestSettings* out) override {
    if (const CSettings* s = Presentation().m_pSettings) *out = SoundSettingsOf(*s);
  }
  std::string ProgramFolder() override {
    const CScriptEngine* eng = Presentation().m_pScript;
    return eng ? eng->m_strProgramFolder : std::string("K:");
  }
  // Each archive is null while no engine object is presented.
  CArc* MusicArchive() override { return Engine() ? &Engine()->MusicArchive() : nullptr; }
  CArc* EffectArchive() override { return Engine() ? &Engine()->EffectArchive() : nullptr; }
  CArc* VoiceArchive() override { return Engine() ? &Engine()->VoiceArchive() : nullptr; }
  bool Skipping() override { return IsSkipping(); }
  // The host's wait callbacks map onto the scene's pending state: a waited effect holds the script
  // as an operation, and its end or a fade's end releases that wait.
  void WaitedEffectStarted() override { BeginWait(PND_OPERATION); }
  void WaitedEffectOver() override { EndOperationWait(); }
  void FadeOver() override { EndFadeWait(); }
  bool HasVoiceSprite() override { return ::HasVoiceSprite(); }
  void StartMouthTiming(const std::string& path, const std::string& name, CArc* arc) override {
    // Only a timing table that loads with result 1 starts the mouths; while the backlog is open
    // the voice's mouths are not marked.
    if (MouthTiming().LoadTable(path, path, arc) != 1) return;
    if (!BacklogOpen()) MarkVoiceMouths(name);
  }
  void ResetVoiceAnimations() override { ::ResetVoiceAnimations(); }

 private:
  static ISceneHost* Engine() { return Presentation().m_pEngine; }
};
CEngineSoundHost g_Host;

// A shown picture with groups (the kind whose mouths a voice drives).
template <typename Fn>
void ForEachVoiceSprite(Fn fn) {
  // Null slots and unnamed sprites are skipped, so an empty table or no table calls `fn` zero
  // times.
  CObjectTables* t = GetObjectTables();
  if (!t) return;
  for (std::int32_t i = 0; i < t->SpriteCount(); ++i) {
    CLayerImage* s = t->SpriteAt(i);
    if (s && s->m_szName[0] != '\0' && s->m_nKind == 2) fn(*s);
  }
}

// Group mode that marks a group as a mouth driven by voice timing.
constexpr std::uint8_t kVoiceMouthMode = 2;

}  // namespace

SoundRequestSettings SoundSettingsOf(const CSettings& s) {
  SoundRequestSettings r;
  r.bgmOn = s.m_bBgm;
  r.voiceOn = s.m_bVoice;
  r.seOn = s.m_bSe;
  r.bgmVolume = s.m_nBgmVolume;
  r.voiceVolume = s.m_nVoiceVolume;
  r.seVolume = s.m_nSeVolume;
  r.voiceGroups = s.m_nVoiceGroups;
  // The assert makes both arrays the same length, so the two copies below cannot overrun `r`.
  static_assert(kSpeakerSlots == static_cast<std::size_t>(kSoundSpeakerSlots));
  std::copy(std::begin(s.m_bSpeakerVoice), std::end(s.m_bSpeakerVoice), r.speakerVoice);
  std::copy(std::begin(s.m_nSpeakerVolume), std::end(s.m_nSpeakerVolume), r.speakerVolume);
  r.soundFade = s.m_bSoundFade;
  r.duckBgm = s.m_bDuckBgm;
  return r;
}

bool HasVoiceSprite() {
  bool any = false;
  ForEachVoiceSprite([&](CLayerImage&) { any = true; });
  return any;
}

void MarkVoiceMouths(std::string_view voiceName) {
  // The timing starts for every voice; only the sprite marking depends on the name.
  MouthTiming().Start();
  // The prefix check ignores case: "MWD010" passes, and a name shorter than three characters never
  // does.
  if (voiceName.size() < 3 || !sjis::EqualNoCase(voiceName.substr(0, 3), "mwd")) return;
  ForEachVoiceSprite([](CLayerImage& s) {
    // strnlen keeps the read inside the buffer even when the name fills it with no terminator.
    const std::string_view name(s.m_szName, ::strnlen(s.m_szName, sizeof s.m_szName));
    if (name.size() < 2 || name.substr(0, 2) != "T1") return;
    // "T1" alone or "T1A" is marked, but "T12" is skipped.
    if (name.size() > 2 && name[2] >= '0' && name[2] <= '9') return;
    for (ImageGroupRecord& g : s.m_Groups)
      if (g.m_nMode == kVoiceMouthMode) g.m_bRunning = 1;
  });
}

void ResetVoiceAnimations() {
  ForEachVoiceSprite([](CLayerImage& s) {
    for (ImageGroupRecord& g : s.m_Groups) {
      if (g.m_nMode != kVoiceMouthMode) continue;
      g.m_nPosition = 0;
      // A mouth left running would go on moving under the next voice when
      // that one has no timing of its own.
      g.m_bRunning = 0;
    }
  });
}

// ---------------------------------------------------------------- music

void CmdBgmon(CScriptEngine& eng, CScriptFrame&) {
  ValueNode* v = eng.m_Root.m_Vars.Find("bgm");
  // A missing "bgm" variable is created as text before either branch writes it.
  if (!v) v = eng.m_Root.m_Vars.AddText("bgm", "");
  const ArgSlot& a = eng.m_Args[0];
  if (a.type == '$') {
    const std::string name(a.Text());
    const std::string& memo = SoundRequests().bgmMemo;
    // The memo holds the file name with its extension: the same music named
    // without one goes on playing.
    const std::string stem = memo.size() >= 4 ? memo.substr(0, memo.size() - 4) : memo;
    if (stem == name) return;
    v->SetText(name);
    PlaySoundByKind(ScriptArgInt(eng, 2), name, "bgm", 0);
  } else if (a.type == '%' || a.type == '!') {
    // A numeric argument only stores the number in "bgm" and plays nothing.
    v->SetInt(ScriptArgInt(eng, 1));
  }
}

void CmdBgmoff(CScriptEngine& eng, CScriptFrame&) {
  // The variable is cleared according to its type even when no music is playing.
  if (ValueNode* v = eng.m_Root.m_Vars.Find("bgm")) {
    if (v->type == VT_TEXT) v->SetText("");
    else if (v->type == VT_INT) v->SetInt(0);
  }
  SoundRequestState& st = SoundRequests();
  // An empty memo means nothing is playing, so nothing else needs stopping.
  if (st.bgmMemo.empty()) return;
  SoundRequestSettings set;
  if (ISoundRequestHost* h = GetSoundRequestHost()) h->ReadSettings(&set);
  // The fade path needs the music switch on, sound fade on, argument 1 equal to 0, and no
  // skipping. It fades over argument 2 and leaves the memo as it is, because FadeOver ends the
  // wait later.
  if (set.bgmOn == 1 && set.soundFade == 1 && ScriptArgInt(eng, 1) == 0 && !IsSkipping()) {
    StartChannelFade(kBgmChannel, ScriptArgInt(eng, 2));
    BeginWait(PND_FADE);
    return;
  }
  st.bgmMemo.clear();
  if (CSoundSystem* snd = GetSoundSystem()) {
    // Both the mode and the channel are stopped at once, with no fade.
    snd->m_nBgmMode.store(0);
    snd->HaltChannel(kBgmChannel);
  }
}

// ---------------------------------------------------------------- ambience

void CmdEnvon(CScriptEngine& eng, CScriptFrame&) {
  PlaySoundByKind(ScriptArgInt(eng, 2), ScriptArgText(eng, 1), "env", 0);
}

void CmdEnvoff(CScriptEngine& eng, CScriptFrame&) {
  SoundRequestState& st = SoundRequests();
  if (st.envMemo.empty()) return;
  SoundRequestSettings set;
  if (ISoundRequestHost* h = GetSoundRequestHost()) h->ReadSettings(&set);
  // The same rule as bgmoff applies, but the effects switch governs ambience.
  if (set.seOn == 1 && set.soundFade == 1 && ScriptArgInt(eng, 1) == 0 && !IsSkipping()) {
    StartChannelFade(kEnvChannel, ScriptArgInt(eng, 2));
    BeginWait(PND_FADE);
    return;
  }
  st.envMemo.clear();
  if (CSoundSystem* snd = GetSoundSystem()) {
    snd->m_nEnvMode.store(0);
    snd->HaltChannel(kEnvChannel);
  }
}

// ---------------------------------------------------------------- effects

void CmdSeon(CScriptEngine& eng, CScriptFrame&) {
  PlaySoundByKind(ScriptArgInt(eng, 2), ScriptArgText(eng, 1), "se", ScriptArgInt(eng, 3));
}

void CmdSeoff(CScriptEngine& eng, CScriptFrame&) {
  const std::int32_t index = ScriptArgInt(eng, 1);
  if (index == -1) {
    StopAllEffects();
  } else if (index >= 0 && index < kSoundChannelCount - kFirstSeChannel) {
    StopChannel(kFirstSeChannel + index);
  } else {
    // No effect channel has that number: nothing is stopped.
    SceneDebugBox(FormatText(SJ("%s コマンドの値 %d は範囲外です。"), "seoff", index));
  }
}

// ---------------------------------------------------------------- voices

void CmdCvon(CScriptEngine& eng, CScriptFrame&) {
  eng.UpdateReadMark();
  const std::string name = ScriptArgText(eng, 1);
  // The next backlog record keeps the voice, so that the backlog view can
  // play it again.
  if (CMessageText* text = Presentation().m_pText) text->SetVoiceName(name);
  const CSettings* s = Presentation().m_pSettings;
  const std::int32_t textSpeed = s ? s->m_nTextSpeed : 0;
  // A voice always plays when the text speed makes the player read each line. Otherwise it plays
  // only with skip-read-only on and the line unread.
  bool play = PlayerReadsEachLine(textSpeed);
  if (!play && s && s->m_bSkipReadOnly == 1) {
    const ValueNode* mark = eng.m_Root.m_pReadMark;
    const bool read = mark && static_cast<std::int64_t>(mark->nValue) > static_cast<std::int64_t>(eng.m_Root.m_nLine) + 1;
    play = !read;
  }
  if (play) PlaySoundByKind(1, name, "cv", 0);
}

void CmdCvoff(CScriptEngine&, CScriptFrame&) {
  StopChannel(kVoiceChannel);
}

// ---------------------------------------------------------------- movies

std::string MoviePath(const std::string& programFolder, const std::string& name) {
  // "op" becomes "<folder>\\movie\\op.mpg", while "op.wmv" keeps its own extension.
  std::string path = programFolder + "\\movie\\" + name;
  if (SplitPath(path).ext.empty()) path += ".mpg";
  return path;
}

namespace {

// A movie that cannot be played: its line on the standard error names the
// file as the script does, inside the game's folder, under the warning
// box's caption; the box (where this command shows one: the movie screen
// shows its own) names it where it was looked for.
void MovieFault(const std::string& programFolder, const std::string& path, bool box) {
  // Cuts the folder and its separator from the front; `min` yields an empty name when the path is
  // shorter than that.
  std::string named = path.substr(std::min(path.size(), programFolder.size() + 1));
  std::replace(named.begin(), named.end(), '\\', '/');
  const std::string what = SJ("ムービーの読み込みエラーです。\n");
  ScriptBox(what + named, "KIV", [&](const std::string&, const std::string&) {
    // The warning box is shown from inside the ScriptBox callback, and only when `box` is true.
    if (box) ShowWarning((what + pl::DisplayPath(path)).c_str());
  });
}

}  // namespace

void CmdAvi(CScriptEngine& eng, CScriptFrame&) {
  // The wait is raised before playback, so a movie that fails must end it again below.
  BeginWait(PND_MOVIE);
  const std::string path = eng.m_strProgramFolder + "\\" + ScriptArgText(eng, 1) + ".avi";
  if (PlayAvi(GetMainWindowHandle(), &AviDeviceId(), path.c_str()) != 0) {
    // Nothing plays, so nothing would end the wait but a click (and auto
    // mode gives none): the author is told, and the script goes on.
    MovieFault(eng.m_strProgramFolder, path, true);
    EndMovieWait();
  }
}

void StopAviMovie() {
  // A device id of 0 means no avi is open.
  if (AviDeviceId() == 0) return;
  StopAvi();
  PresentWholeScreen();
}

void CmdMovie(CScriptEngine& eng, CScriptFrame&) {
  const std::string path = MoviePath(eng.m_strProgramFolder, ScriptArgText(eng, 1));
  // The movie screen shows the box of a movie it cannot open.
  const bool found = pl::FileExists(path);
  // A missing file is reported once here. The second report covers only a file that exists yet
  // fails to play.
  if (!found) MovieFault(eng.m_strProgramFolder, path, false);
  // Without the engine object there is no movie screen: nothing plays.
  ISceneHost* host = Presentation().m_pEngine;
  if (host && !host->PlayMovie(path, ScriptArgInt(eng, 2), ScriptArgInt(eng, 3)) && found) {
    MovieFault(eng.m_strProgramFolder, path, false);
  }
}

// ---------------------------------------------------------------- install

void InstallSoundCommands(CScriptEngine& eng) {
  struct Entry {
    const char* word;
    CommandHandler fn;
  };
  static const Entry kEntries[] = {{"bgmon", &CmdBgmon}, {"bgmoff", &CmdBgmoff}, {"envon", &CmdEnvon},
                                   {"envoff", &CmdEnvoff}, {"seon", &CmdSeon},     {"seoff", &CmdSeoff},
                                   {"cvon", &CmdCvon},   {"cvoff", &CmdCvoff},   {"avi", &CmdAvi},
                                   {"movie", &CmdMovie}};
  for (const Entry& e : kEntries) {
    // Words that FindCommand does not know are skipped and keep their existing handler.
    const int index = FindCommand(e.word);
    if (index >= 0) eng.SetCommandHandler(index, e.fn);
  }
  SetSoundRequestHost(&g_Host);
  // The hooks are read, changed and written back so that the other drawing hooks stay in place.
  LayerDrawHooks hooks = GetLayerDrawHooks();
  hooks.mouthRests = &MouthRestsNow;
  SetLayerDrawHooks(hooks);
}
