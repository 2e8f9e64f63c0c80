// Script faults are shown in message boxes owned by the main window; the
// script then goes on. Each is also written to the standard error as one
// line "SCRIPT:LINE: message" (the physical line of the script's source
// file), so that an author who runs the game from a terminal goes straight
// to it; the message is the box's caption in brackets and its text, on one
// line. Texts and captions are CP932.
#pragma once
#include <functional>
#include <string>
#include <string_view>

// Where a script fault lies: the script's name and the physical line of its
// source, counted from 1 (0: not known).
struct ScriptPlace {
  std::string file;
  int line = 0;
};

// The place of the line the interpreter runs now: faults met from here on
// (by that line, or by what it set going, as the reveal of a text line) are
// told there.
void SetRunningPlace(ScriptPlace place);

// While one lives, faults are told at the place it gives (the innermost
// first): a script's text being read.
class ScriptPlaceScope {
 public:
  explicit ScriptPlaceScope(std::function<ScriptPlace()> where);
  ~ScriptPlaceScope();
  ScriptPlaceScope(const ScriptPlaceScope&) = delete;
  ScriptPlaceScope& operator=(const ScriptPlaceScope&) = delete;

 private:
  friend ScriptPlace CurrentScriptPlace();
  std::function<ScriptPlace()> m_Where;
  ScriptPlaceScope* m_pOuter;
};

// The place a fault met now is told at.
ScriptPlace CurrentScriptPlace();

// An OK box owned by the main window, after its line on the standard error.
void ScriptBox(std::string_view textCp932, std::string_view captionCp932);
// The same for the faults the engine shows as warnings (ShowWarning).
void ScriptWarning(std::string_view textCp932);
// printf-style formatting of CP932 texts into a string of any length (no
// fixed buffer for script-supplied names).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
