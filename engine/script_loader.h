// Script loading: finding a script's text ("txt", then "SCR", then the
// "SCR.AOS" archive), splitting it into numbered lines, labels and macros,
// and putting the root frame at a label. Also the block scanner that finds
// the line closing an if / sw / wh / for / do / macro block.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/value_node.h"

class CArc;
class CScriptEngine;
struct ValueNode;

// The raw text of a script is at most 4 MB (longer loose files are cut).
inline constexpr std::size_t kRawTextMax = 0x400000;
// A packed script file or member is refused beyond this.
inline constexpr std::size_t kPackedMax = 0x9600800;
// The text run in place of a missing script or label.
inline constexpr const char* kStubScript = "::START\r\n^ret\r\n::END\r\n";

// The text of a script by name, looked up in that order: the plain text
// "%s\\txt\\%s.TXT", the packed file "%s\\SCR\\%s.scr", the packed member
// "%s.SCR" of the archive. None when no source gives a text.
std::optional<std::string> ReadScriptSource(const std::string& programFolder, CArc* archive, std::string_view name);

// What a split produced besides the lists.
struct SplitResult {
  bool endSeen = false;  // "::END" ended the split
  int lineCount = 0;     // numbered lines made
};
// Splits the text into lines and labels (both emptied first) and appends
// the macros it defines to `macros`. `mode` is the script mode word in force;
// `rootVars` names the macros given as "$var". A macro defined twice in one
// text is refused with a box; one already defined by an earlier load keeps
// its first body silently. Either way the body is consumed, so that the
// numbering is a function of the text alone: a reload (every ^ret from a
// ^gsb, a game load, the return to the title) numbers the lines as the
// first load did, and saved line numbers stay true.
// Each line node keeps in its integer the physical line of the text it
// begins on; faults met on the way are told in `file` at their line.
SplitResult SplitScript(const char* text, int mode, ValueList& lines, ValueList& labels, ValueList& macros,
                        const ValueList* rootVars, std::string_view file = {});

// The local labels of the section from `first` on: every ':' line up to
// the next "::" line or line 65,536 (the list is emptied first).
void CollectLocalLabels(const ValueNode* from, ValueList& localLabels);

// LoadScriptFile: loads `file`, splits it and puts the root frame one line
// past `label` (empty: "START"). A missing file or label shows its box and
// runs the stub. Always 1; `found` (when given) tells whether the file and
// its label were there.
int LoadScriptFile(CScriptEngine& eng, std::string_view file, std::string_view label, bool* found = nullptr);
// The same with the script's text already read (by ReadScriptSource); a
// missing label shows its box and runs the stub. Always 1.
int LoadScriptText(CScriptEngine& eng, std::string_view file, const std::string& text, std::string_view label,
                   bool* found = nullptr);
// A jump into another script whose text is read: as LoadScriptText when the
// text has `label`; without it a box names the label and the script, and
// the script in force stays as it was, at its line (false), so that the
// story goes on after the jump as after a jump to a missing file.
bool EnterScriptText(CScriptEngine& eng, std::string_view file, const std::string& text, std::string_view label);
// A script's lines and labels split while the script in force stays whole.
struct ScriptAside {
  ValueList lines, labels;
};
// Splits `text` of `file` into `out` in script mode `mode` (macros named by
// "$var" taken from `rootVars`; the macros it defines join the engine's);
// true when it has `label` (empty: "START"). Nothing in force changes.
bool SplitScriptAside(CScriptEngine& eng, std::string_view file, const std::string& text, std::string_view label,
                      int mode, const ValueList& rootVars, ScriptAside& out);
// Puts a script split aside in force, the root frame one line past `label`.
void EnterScriptAside(CScriptEngine& eng, ScriptAside& aside, std::string_view label);
// The box of a script that no source has: "「 NAME 」スクリプトファイルは存在しません。".
void MissingScriptBox(std::string_view file);

// SkipBlock: from the line after `node` (the opener) to the line closing
// the block of `blockWord` (a CW_ control word: if, sw, wh, for, do,
// macro). Nested openers of the same kind are passed over whole. With
// `stopAtElse` an if-scan also stops on "else" and "elif". Returns false
// (with a box, the node left on the last line) when no closer comes.
bool SkipBlock(ValueNode*& node, int blockWord, bool stopAtElse);
// The control word of a line that begins with '^' (-1 for others).
int ControlWordOfLine(std::string_view line);
