#include "framework/script_fault.h"

#include <cstdio>
#include <utility>

#include "framework/app_base.h"
#include "framework/globals.h"
#include "platform/dialog.h"
#include "platform/text.h"

namespace {

ScriptPlace g_Running;
ScriptPlaceScope* g_pInnermost = nullptr;

}  // namespace

void SetRunningPlace(ScriptPlace place) { g_Running = std::move(place); }

ScriptPlaceScope::ScriptPlaceScope(std::function<ScriptPlace()> where)
    : m_Where(std::move(where)), m_pOuter(g_pInnermost) {
  g_pInnermost = this;
}

ScriptPlaceScope::~ScriptPlaceScope() { g_pInnermost = m_pOuter; }

ScriptPlace CurrentScriptPlace() { return g_pInnermost ? g_pInnermost->m_Where() : g_Running; }

NoScriptPlace::NoScriptPlace() : m_Scope([] { return ScriptPlace{}; }) {}

namespace {

// In UTF-8 for the terminal. A box's caption goes first in brackets, as the
// box shows it above its text: some boxes say what is wrong only there (a
// refused message text shows the text read so far under the caption
// "表示文字列が不正です。").
void WriteFaultLine(std::string_view textCp932, std::string_view captionCp932) {
  const ScriptPlace place = CurrentScriptPlace();
  std::string message;
  if (!captionCp932.empty()) message = "[" + pl::Cp932ToUtf8(std::string(captionCp932)) + "] ";
  bool afterBreak = false;
  for (const char c : pl::Cp932ToUtf8(std::string(textCp932))) {
    if (c == '\n' || c == '\r') {
      afterBreak = true;
      continue;
    }
    if (afterBreak) {
      if (c == ' ' || c == '\t') continue;
      message += ' ';
      afterBreak = false;
    }
    message += c;
  }
  std::string head;
  if (!place.file.empty()) {
    head = pl::Cp932ToUtf8(place.file) + ":";
    if (place.line > 0) head += std::to_string(place.line) + ":";
    head += " ";
  }
  std::fprintf(stderr, "%s%s\n", head.c_str(), message.c_str());
  std::fflush(stderr);
}

}  // namespace

void ScriptBox(std::string_view textCp932, std::string_view captionCp932, const FaultBoxShow& show) {
  WriteFaultLine(textCp932, captionCp932);
  if (show) {
    show(std::string(textCp932), std::string(captionCp932));
  } else {
    pl::MessageBox(GetMainWindowHandle(), std::string(textCp932), std::string(captionCp932), pl::MB_OK);
  }
}

void ScriptWarning(std::string_view textCp932) {
  ScriptBox(textCp932, {}, [](const std::string& text, const std::string&) { ShowWarning(text.c_str()); });
}
