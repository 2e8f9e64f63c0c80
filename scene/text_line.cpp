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
  // Nothing a script writes (a line, a variable's text in it) may make or
  // break a mark of the page's own.
  if (m_Eng.m_LineBuf.find(textscan::kOwnMark) != std::string::npos)
    m_Eng.m_LineBuf = textscan::WithoutOwnMarks(m_Eng.m_LineBuf);
  if (named) {
    if (!Current()) {
      ScriptBox(SJ("名前ラベルを表示するカレントウィンドウが設定されていません。"), SJ("デバッグ"));
      return false;
    }
    EnsureWindowShown();
  }
  AddBacklogLine(m_Eng.m_LineBuf);
  m_Eng.UpdateReadMark();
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
  m_Eng.UpdateReadMark();
  m_ChoiceList.ShowChoices(choices);
  EndSkipMode();
  return true;
}

void CMessageText::StartContinuationDeadline(std::size_t from) {
  SetAutoDeadline(textscan::ReadingChars(m_Eng.m_LineBuf, from, false));
}
