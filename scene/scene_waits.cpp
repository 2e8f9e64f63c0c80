/*
 * Answers the wait driver's calls through one file-local instance that SceneWaits hands out by
 * reference. Most answers work directly on the object tables, the message text, the script engine,
 * the layers and the sound system. Each one does nothing, or answers false, when the part it needs
 * is absent. Only ExecuteScriptLine goes up to the engine object.
 */
#include "scene/scene_waits.h"

#include "scene/scene_host.h"
#include "engine/script_engine.h"
#include "graphics/virtual_screen.h"
#include "scene/compose.h"
#include "scene/message_text.h"
#include "scene/object_tables.h"
#include "scene/presentation.h"
#include "scene/wait_input.h"
#include "sound/sound_system.h"

namespace {

class CSceneWaits final : public IWaitHost {
 public:
  void ExecuteScriptLine() override {
    // Without an engine object, as in tests, no line runs.
    if (ISceneHost* engine = Presentation().m_pEngine) engine->RunScriptLine();
  }
  void OnLeftClick(int fromUser) override { ::OnLeftClick(fromUser); }

  void ClearCurrentWindowPage() override {
    CTextWindow* w = Tables() ? Tables()->CurrentWindow() : nullptr;
    if (!w) return;
    w->HomeText();
    // The window comes back from the scene layer without the old page.
    RedrawTextWindow(*w, 1, false);
    // The whole screen is presented, so the redrawn window replaces the old page everywhere at
    // once.
    PresentRect(0, 0, kScreenWidth, kScreenHeight, 0, 0, nullptr);
  }

  void ResetPageText() override {
    if (CMessageText* text = Presentation().m_pText) {
      text->ClearPageText();
      text->SetContinuedText(false);
    }
    if (CScriptEngine* script = Presentation().m_pScript) {
      CScriptFrame& frame = script->DeepestFrame();
      frame.m_nLineStart = 0;
      frame.m_nCursor = 0;
    }
  }

  void ResetWindows(bool currentOnly) override {
    if (Tables()) Tables()->ResetWindows(currentOnly);
  }
  void HideAllObjects() override {
    if (Tables()) Tables()->HideAllObjects();
  }

  void ResetScreens(bool clear) override {
    if (clear) {
      // Layers are cleared from 3 down to 0; layer 0 becomes the presented screen whether or not
      // they were cleared.
      for (int i = 3; i >= 0; --i) {
        if (VirtualScreen* s = GetVirtualScreen(i)) ClearVirtualScreen(s, 0);
      }
    }
    SetPresentedScreen(GetVirtualScreen(0));
  }

  void ResetTextState() override {
    if (CMessageText* text = Presentation().m_pText) text->ResetTextState();
  }

  bool IsVoicePlaying() override {
    CSoundSystem* snd = GetSoundSystem();
    // A voice counts as playing while the voice channel holds a name; with sound unavailable,
    // never.
    return snd && snd->IsSoundAvailable() && snd->Channel(kVoiceChannel).m_szName[0] != 0;
  }

  bool AnyWindowHidden() override {
    CObjectTables* t = Tables();
    if (!t) return false;
    // True at the first hidden window; false with no tables or no windows.
    for (std::int32_t i = 0; i < t->WindowCount(); ++i) {
      if (CTextWindow* w = t->WindowAt(i); w && w->m_nState == kWindowHidden) return true;
    }
    return false;
  }

  void AdvanceAfterVoice() override { ::AdvanceAfterVoice(); }

  void ShowTextStep() override {
    if (CMessageText* text = Presentation().m_pText) text->ShowTextStep();
  }

  void ReopenSaveAndLoad() override {
    if (CScriptEngine* script = Presentation().m_pScript) script->ReopenSaveAndLoad();
  }

 private:
  // Fetched afresh on each call, since the tables may be absent.
  static CObjectTables* Tables() { return GetObjectTables(); }
};

CSceneWaits g_Waits;

}  // namespace

IWaitHost& SceneWaits() { return g_Waits; }
