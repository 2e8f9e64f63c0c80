// The start of a text line and of a choice list: everything the scene does
// before the reveal or the choice click takes over.
#include "engine/script_box.h"
#include "engine/script_engine.h"
#include "platform/text.h"
#include "scene/message_text.h"
#include "scene/pending.h"
#include "scene/show_commands.h"

bool CMessageText::BeginTextLine(std::string_view name, bool named, std::uint32_t chars) {
  // A fade the script did not wait for ends before a window or a page
  // comes over the picture.
  FinishScreenFade();
  if (named) {
    if (!Current()) {
      ScriptBox(SJ("名前ラベルを表示するカレントウィンドウが設定されていません。"), SJ("デバッグ"));
      return false;
    }
    EnsureWindowShown();
  }
  AddBacklogLine(m_Eng.m_LineBuf);
  if (m_Eng.m_pScene) m_Eng.m_pScene->UpdateReadMark();
  if (!Current()) {
    ScriptBox(SJ("テキストを表示するカレントウィンドウが設定されていません。"), SJ("デバッグ"));
    return false;
  }
  PrepareTextLine(name);
  SetContinuedText(false);
  ::SetPendingOp(kTextRevealOp, m_Tables.CurrentIndex());
  Scene().m_nPendingState = PND_TYPING;
  SetAutoDeadline(chars);
  return true;
}

bool CMessageText::BeginChoices(const std::vector<std::string>& choices) {
  if (!Current()) {
    ScriptBox(SJ("名前ラベルを表示するカレントウィンドウが設定されていません。"), SJ("デバッグ"));
    return false;
  }
  FinishScreenFade();
  EnsureWindowShown();
  Scene().m_nPendingState = PND_SLCT;
  if (m_Eng.m_pScene) m_Eng.m_pScene->UpdateReadMark();
  ShowChoices(choices);
  EndSkipMode();
  return true;
}
