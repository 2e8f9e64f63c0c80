#include "engine/script_box.h"

#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

#include "framework/app_base.h"
#include "framework/globals.h"
#include "platform/dialog.h"
#include "platform/text.h"

namespace {

ScriptPlace g_Running;
ScriptPlaceScope* g_pInnermost = nullptr;

// The fault's line for the standard error, in UTF-8 for the terminal: the
// box's lines joined into one, so that each fault is one line to go to.
// A box's caption goes first in brackets, as the box shows it above its
// text: some boxes say what is wrong only there (a refused message text
// shows the text read so far under the caption "表示文字列が不正です。").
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

void SetRunningPlace(ScriptPlace place) { g_Running = std::move(place); }

ScriptPlaceScope::ScriptPlaceScope(std::function<ScriptPlace()> where)
    : m_Where(std::move(where)), m_pOuter(g_pInnermost) {
  g_pInnermost = this;
}

ScriptPlaceScope::~ScriptPlaceScope() { g_pInnermost = m_pOuter; }

ScriptPlace CurrentScriptPlace() { return g_pInnermost ? g_pInnermost->m_Where() : g_Running; }

void ScriptBox(std::string_view textCp932, std::string_view captionCp932) {
  WriteFaultLine(textCp932, captionCp932);
  pl::MessageBox(GetMainWindowHandle(), std::string(textCp932), std::string(captionCp932), pl::MB_OK);
}

void ScriptWarning(std::string_view textCp932) {
  WriteFaultLine(textCp932, {});
  ShowWarning(std::string(textCp932).c_str());
}

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  if (n > 0) {
    std::vector<char> buf(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, again);
    out.assign(buf.data(), static_cast<std::size_t>(n));
  }
  va_end(again);
  return out;
}
