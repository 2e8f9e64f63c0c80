// Part of CMessageText (scene/message_text.h).
// The start of a text line, of a choice list and of the page that a long
// line goes on on: everything the scene does before the reveal or the
// choice click takes over.
#include "engine/script_box.h"
#include "engine/script_engine.h"
#include "platform/text.h"
#include "scene/message_text.h"
#include "scene/pending.h"
#include "scene/show_commands.h"
#include "scene/text_scan.h"
#include "scene/transition_stepper.h"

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
  BeginWait(PND_TYPING);
  SetAutoDeadline(chars);
  return true;
}

bool CMessageText::BeginChoices(const std::vector<std::string>& choices) {
  if (!Current()) {
    ScriptBox(SJ("名前ラベルを表示するカレントウィンドウが設定されていません。"), SJ("デバッグ"));
    return false;
  }
  FinishScreenFade();
  // The clear that the choice before this one started would wipe the list.
  FinishPendingPageClear();
  EnsureWindowShown();
  BeginWait(PND_SLCT);
  if (m_Eng.m_pScene) m_Eng.m_pScene->UpdateReadMark();
  ShowChoices(choices);
  EndSkipMode();
  return true;
}

void CMessageText::StartContinuationDeadline(std::size_t from) {
  // Counted as the interpreter counts a line: characters and numerals.
  using namespace textscan;
  const std::string_view text(m_Eng.m_LineBuf);
  std::uint32_t chars = 0;
  for (std::size_t i = from; !AtEnd(text, i) && !LoneEscapeAt(text, i);) {
    char e = 0;
    if (EscapeAt(text, i, &e)) {
      if (e >= '0' && e <= '9') ++chars;
      i = (e == 'C' || e == 'c') ? SkipCue(text, i + 2) : i + 2;
      continue;
    }
    const std::size_t n = sjis::CharLen(text, i);
    if (n == 0) break;
    if (n == 2) ++chars;
    i += n;
  }
  SetAutoDeadline(chars);
}
