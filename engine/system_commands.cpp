/*
 * Handlers of the system commands, each reading its arguments from the engine's slots (m_Args) and
 * writing engine fields, the scene behind m_pScene, the main window, or the "reg" node;
 * InstallSystemCommands binds each one to its command index. Handlers that need the scene do
 * nothing when m_pScene is null. The caption and chapter fields are read back by WindowCaption,
 * which `title`, `memo` and ShowWindowCaption all use, so the window text is built in one place.
 * The value commands max, min, num, str and rand leave their results in Reg().
 */
#include "engine/system_commands.h"

#include <string>

#include "engine/arg_list.h"
#include "engine/command_table.h"
#include "engine/expression.h"
#include "engine/script_box.h"
#include "engine/script_engine.h"
#include "framework/globals.h"
#include "framework/sjis.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "platform/time.h"
#include "platform/window.h"

namespace {

// The caption and the chapter title are 64-byte fields of the save data.
constexpr std::size_t kCaptionMax = 63;

// A new caption drops the chapter title, so the window shows the caption alone until the next
// memo.
void CmdTitle(CScriptEngine& eng, CScriptFrame&) {
  // Cut by the SJIS cutter to at most kCaptionMax bytes, one short of the 64-byte field.
  eng.m_strCaption = sjis::CutBounded(eng.m_Args[0].Text(), kCaptionMax);
  eng.m_strChapter.clear();
  ShowWindowCaption(eng);
}

// The window text is set only when it differs from the new caption with ASCII case folded; with no
// main window only the chapter field changes.
void CmdMemo(CScriptEngine& eng, CScriptFrame&) {
  eng.m_strChapter = sjis::CutBounded(eng.m_Args[0].Text(), kCaptionMax);
  const std::string caption = WindowCaption(eng);
  pl::Window* w = GetMainWindowHandle();
  if (w && !sjis::EqualNoCase(pl::GetWindowText(w), caption)) pl::SetWindowText(w, caption);
}

// The mode word read here gates the save and load switches below, which act only while it is 0.
void CmdMode(CScriptEngine& eng, CScriptFrame&) { eng.m_nMode = eng.m_Args[0].Int(); }

// Quitting is posted as a close message to the main window, so it takes effect when the window
// handles it; with no window nothing happens.
void CmdExit(CScriptEngine&, CScriptFrame&) {
  if (pl::Window* w = GetMainWindowHandle()) pl::PostMessage(w, pl::WM_CLOSE, 0, 0);
}

void CmdPause(CScriptEngine& eng, CScriptFrame&) {
  if (IScriptScene* s = eng.m_pScene) s->BeginPause();
}

void CmdWait(CScriptEngine& eng, CScriptFrame&) {
  IScriptScene* s = eng.m_pScene;
  if (!s) return;
  // A negative length would be a wait of some 49 days by the unsigned
  // comparison of the timer: none at all is what a script means by it.
  const std::int32_t ms = eng.m_Args[0].Int();
  // Example: wait(-5) starts a wait of 0 ms from the current tick, wait(1000) one of 1000 ms.
  s->BeginTimedWait(pl::TickMs(), ms < 0 ? 0u : static_cast<std::uint32_t>(ms));
}

void CmdFnt(CScriptEngine& eng, CScriptFrame&) {
  const std::int32_t size = eng.m_Args[0].Int();
  const std::int32_t color = eng.m_Args[1].Int();
  // The offset has the shadow word's high byte and no more.
  const std::uint32_t offset = static_cast<std::uint32_t>(eng.m_Args[2].Int()) & 0xFFu;
  const std::int32_t shadowColor = eng.m_Args[3].Int();
  std::int32_t shadow = eng.m_nShadow;
  // Example: offset 2 and shadow colour 0x123456 give 0x02123456; an offset of 0 keeps the shadow
  // word in force and the shadow colour argument is ignored.
  if (offset != 0) shadow = static_cast<std::int32_t>((offset << 24) | (static_cast<std::uint32_t>(shadowColor) & 0xFFFFFFu));
  // Unchanged words keep the font, once there is one: a spacing of 0 means
  // no font has been made and measured yet.
  if (eng.m_nLetterSpacing > 0 && size == eng.m_nTextSize && color == eng.m_nTextColor && shadow == eng.m_nShadow)
    return;
  eng.m_nTextSize = size;
  eng.m_nTextColor = color;
  eng.m_nShadow = shadow;
  // The scene returns the spacing of the new font; without a scene the words change but the
  // spacing stays as it was, so while it is 0 the next call with the same words still goes on to
  // build the font.
  if (eng.m_pScene) eng.m_nLetterSpacing = eng.m_pScene->SetScreenFont(size);
}

// In any mode other than 0 these four switches ignore the command.
void CmdSaveEnable(CScriptEngine& e, CScriptFrame&) {
  if (e.m_nMode == 0) e.m_bSaveEnabled = 1;
}
void CmdSaveDisable(CScriptEngine& e, CScriptFrame&) {
  if (e.m_nMode == 0) e.m_bSaveEnabled = 0;
}
void CmdLoadEnable(CScriptEngine& e, CScriptFrame&) {
  if (e.m_nMode == 0) e.m_bLoadEnabled = 1;
}
void CmdLoadDisable(CScriptEngine& e, CScriptFrame&) {
  if (e.m_nMode == 0) e.m_bLoadEnabled = 0;
}
// The skip switch lives in the scene and is not gated by the mode word.
void CmdSkipEnable(CScriptEngine& e, CScriptFrame&) {
  if (e.m_pScene) e.m_pScene->SetSkipEnabled(true);
}
void CmdSkipDisable(CScriptEngine& e, CScriptFrame&) {
  if (e.m_pScene) e.m_pScene->SetSkipEnabled(false);
}

// max / min: the integer slots in order, up to the first slot not given.
void Extreme(CScriptEngine& eng, bool largest) {
  // Gives the slot index, not the value: max(3, 9, 9) gives 1, since a tie keeps the first slot;
  // slots not holding integers are passed over, and with no integer slot the result is 0.
  std::int32_t best = 0;
  int at = -1;
  for (int i = 0; i < kArgSlots && eng.m_Args[i].type != 0; ++i) {
    if (eng.m_Args[i].type != '%') continue;
    const std::int32_t v = eng.m_Args[i].Int();
    if (at < 0 || (largest ? v > best : v < best)) {
      best = v;
      at = i;
    }
  }
  eng.Reg()->SetInt(at < 0 ? 0 : at);
}
void CmdMax(CScriptEngine& e, CScriptFrame&) { Extreme(e, true); }
void CmdMin(CScriptEngine& e, CScriptFrame&) { Extreme(e, false); }

// Without a text argument a fixed two-byte text stands in; a text whose first character is two
// bytes wide is made half width before TextToInt parses it.
void CmdNum(CScriptEngine& eng, CScriptFrame&) {
  std::string text = eng.m_Args[0].type == '$' ? std::string(eng.m_Args[0].Text()) : std::string("\x82\x4F");
  if (sjis::CharLen(text, 0) == 2) text = ToHalfWidth(text);
  eng.Reg()->SetInt(TextToInt(text));
}

// Integers and floats are formatted, any other argument gives "0"; the stored text is full width,
// so 42 becomes the full-width form of "42".
void CmdStr(CScriptEngine& eng, CScriptFrame&) {
  std::string text = "0";
  if (eng.m_Args[0].type == '%') {
    text = std::to_string(eng.m_Args[0].Int());
  } else if (eng.m_Args[0].type == '!') {
    text = FloatToText(eng.m_Args[0].Float());
  }
  eng.Reg()->SetText(ToFullWidth(text));
}

void CmdRand(CScriptEngine& eng, CScriptFrame&) {
  const std::int32_t n = eng.m_Args[0].Int();
  // A non-integer argument or 0 shows a debug box; reg is set to 0 only for an integer 0 and is
  // left as it was otherwise.
  if (eng.m_Args[0].type != '%' || n == 0) {
    ScriptBox(SJ("randコマンドの引数が不正です。"), SJ("デバッグ"));
    // Without a divisor there is no remainder to give: 0.
    if (eng.m_Args[0].type == '%') eng.Reg()->SetInt(0);
    return;
  }
  const std::int32_t r = eng.NextRandom();
  // The remainder of the engine's next random number by n, its sign following the random number's;
  // n of -1 gives 0 directly, since r % -1 overflows for the smallest int32.
  eng.Reg()->SetInt(n == -1 ? 0 : r % n);
}

void CmdBacktitle(CScriptEngine& eng, CScriptFrame&) {
  if (eng.m_pScene) eng.m_pScene->BackTitle();
}

void CmdFloat(CScriptEngine& eng, CScriptFrame&) {
  if (!eng.m_pScene || eng.m_Args[0].type != '%') return;
  // The first argument must be an integer; the second is passed only when it is text, otherwise an
  // empty view.
  eng.m_pScene->OpenScreen(eng.m_Args[0].Int(), eng.m_Args[1].type == '$' ? eng.m_Args[1].Text() : std::string_view());
}

void CmdClrBacklog(CScriptEngine& eng, CScriptFrame&) {
  if (!eng.m_pScene) return;
  // Both the backlog and the text of the current page are cleared.
  eng.m_pScene->ClearBacklog();
  eng.m_pScene->ClearPageText();
}

}  // namespace

std::string WindowCaption(const CScriptEngine& eng) {
  if (eng.m_strChapter.empty()) return eng.m_strCaption;
  // Example: caption "Game" and chapter "Ch1" give "Game", the separator, then "Ch1".
  return eng.m_strCaption + SJ(" － ") + eng.m_strChapter;
}

void ShowWindowCaption(const CScriptEngine& eng) {
  if (pl::Window* w = GetMainWindowHandle()) pl::SetWindowText(w, WindowCaption(eng));
}

void InstallSystemCommands(CScriptEngine& eng) {
  eng.SetCommandHandler(CMD_TITLE, &CmdTitle);
  eng.SetCommandHandler(CMD_MEMO, &CmdMemo);
  eng.SetCommandHandler(CMD_MODE, &CmdMode);
  eng.SetCommandHandler(CMD_EXIT, &CmdExit);
  eng.SetCommandHandler(CMD_PAUSE, &CmdPause);
  eng.SetCommandHandler(CMD_WAIT, &CmdWait);
  eng.SetCommandHandler(CMD_BACKTITLE, &CmdBacktitle);
  eng.SetCommandHandler(CMD_FLOAT, &CmdFloat);
  eng.SetCommandHandler(CMD_FNT, &CmdFnt);
  eng.SetCommandHandler(CMD_SAVEENABLE, &CmdSaveEnable);
  eng.SetCommandHandler(CMD_SAVEDISABLE, &CmdSaveDisable);
  eng.SetCommandHandler(CMD_LOADENABLE, &CmdLoadEnable);
  eng.SetCommandHandler(CMD_LOADDISABLE, &CmdLoadDisable);
  eng.SetCommandHandler(CMD_SKIPENABLE, &CmdSkipEnable);
  eng.SetCommandHandler(CMD_SKIPDISABLE, &CmdSkipDisable);
  eng.SetCommandHandler(CMD_MAX, &CmdMax);
  eng.SetCommandHandler(CMD_MIN, &CmdMin);
  eng.SetCommandHandler(CMD_NUM, &CmdNum);
  eng.SetCommandHandler(CMD_STR, &CmdStr);
  eng.SetCommandHandler(CMD_RAND, &CmdRand);
  eng.SetCommandHandler(CMD_CLRBACKLOG, &CmdClrBacklog);
}
