// The engine object above the scene, for scene tests that run without it:
// no command loop pumps, no screen opens, no script line runs; it records
// what the scene told it of the main menu's title item.
#pragma once
#include "framework/arc.h"
#include "scene/scene_host.h"

namespace kvtest {

class FakeSceneHost : public ISceneHost {
 public:
  void EnterCommandLoop() override {}
  void LeaveCommandLoop() override {}
  int PumpAndPace() override { return 1; }
  CArc& MusicArchive() override { return m_Music; }
  CArc& EffectArchive() override { return m_Effects; }
  CArc& VoiceArchive() override { return m_Voices; }
  void AllowTitleReturn(bool allowed) override { titleReturnAllowed = allowed; }
  int RunSaveMode() override { return 0; }
  int RunLoadMode() override { return 0; }
  int RunConfigMode() override { return 0; }
  int QuickSave() override { return 0; }
  int QuickLoad() override { return 0; }
  bool PlayMovie(const std::string&, std::int32_t, std::int32_t) override { return true; }
  void RunScriptLine() override {}

  // The title item as the engine object would show it; it starts chosen-able.
  bool titleReturnAllowed = true;

 private:
  CArc m_Music, m_Effects, m_Voices;
};

}  // namespace kvtest
