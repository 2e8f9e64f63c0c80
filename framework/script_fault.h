// Where a script fault lies, and its line on the standard error. Every box
// that tells the author of a fault of the script (a line the engine cannot
// take, a picture or a sound the script names that is not there) is also
// written to the standard error as one line "SCRIPT:LINE: [caption] text",
// LINE being the physical line of the script's source file, so that an
// author who runs the game from a terminal goes straight to it. The
// interpreter and the script reader say where they stand; the boxes of
// every layer write their line here. Texts and captions are CP932.
#pragma once
#include <functional>
#include <string>
#include <string_view>

// The script's name and the physical line of its source, counted from 1
// (0: not known).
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

// While one lives, what is done was asked by no script line (a saved game
// being restored, a screen's own sound cue): its faults name no line.
class NoScriptPlace {
 public:
  NoScriptPlace();

 private:
  ScriptPlaceScope m_Scope;
};

// How a fault's box is shown, when not as an OK box owned by the main window.
using FaultBoxShow = std::function<void(const std::string& textCp932, const std::string& captionCp932)>;

// A script fault: its line is written at the current place (the caption in
// brackets before the text, when there is one; the box's lines joined into
// one), then its box is shown.
void ScriptBox(std::string_view textCp932, std::string_view captionCp932, const FaultBoxShow& show = {});
// The same for the faults the engine shows as warnings (ShowWarning), which
// have no caption of their own.
void ScriptWarning(std::string_view textCp932);
