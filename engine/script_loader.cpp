#include "engine/script_loader.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/command_table.h"
#include "engine/line_reader.h"
#include "engine/script_box.h"
#include "engine/script_engine.h"
#include "engine/value_node.h"
#include "framework/arc.h"
#include "framework/box_text.h"
#include "framework/huffman.h"
#include "framework/sjis.h"
#include "platform/file.h"
#include "platform/text.h"

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Expands a packed script. The announced size is checked before anything
// is allocated, and the decoder is told how much input it really has.
std::optional<std::string> Expand(const std::vector<std::uint8_t>& packed) {
  const std::int64_t size = HuffmanBlockSize(packed.data(), packed.size());
  if (size < 0 || static_cast<std::uint64_t>(size) > kRawTextMax) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  const std::int64_t got = DecodeHuffman(packed.data(), packed.size(), reinterpret_cast<std::uint8_t*>(text.data()),
                                         text.size());
  if (got != size) return std::nullopt;
  return text;
}

// Each numbered line's key is its number in decimal.
std::string Key(int number) { return std::to_string(number); }

int LineNumberOf(const ValueNode* n) {
  int v = 0;
  std::from_chars(n->name.data(), n->name.data() + n->name.size(), v);
  return v;
}

// The macro name of a "^macro" line: from its ninth byte up to the first
// '"' or ')'.
std::string MacroNameOf(const std::string& line) {
  if (line.size() < 9) return std::string();
  std::string_view rest(line);
  rest.remove_prefix(8);
  std::size_t cut = rest.size();
  for (std::size_t i = 0; i < rest.size(); i += sjis::CharLen(rest, i)) {
    if (rest[i] == '"' || rest[i] == ')') {
      cut = i;
      break;
    }
  }
  return std::string(rest.substr(0, cut));
}

// The physical lines of a text (each ended by a line feed, as an editor
// counts them), counted as a position moves on through it.
class PhysicalLines {
 public:
  explicit PhysicalLines(const char* text) : m_pBegin(text), m_pAt(text) {}
  int LineOf(const char* p) {
    if (p < m_pAt) {
      m_pAt = m_pBegin;
      m_nLine = 1;
    }
    for (; m_pAt < p; ++m_pAt) {
      if (*m_pAt == '\n') ++m_nLine;
    }
    return m_nLine;
  }

 private:
  const char* m_pBegin;
  const char* m_pAt;
  int m_nLine = 1;
};

// A script line's node is a text; its integer keeps the physical line of
// the source the line begins on, where a fault of the line is told.
void AddScriptLine(ValueList& lines, std::string_view key, const std::string& line, int physical) {
  lines.AddText(key, line)->nValue = physical;
}

// Reads a macro body (up to and including its "^endm" line) into `body`
// (none: read and dropped). False when the text ended first.
bool ReadMacroBody(const char*& p, int mode, ValueList* body, PhysicalLines& physical) {
  std::string line;
  int n = 1;
  for (;;) {
    if (*p == '\0') return false;
    const char* start = p;
    ReadScriptLine(line, p, mode, &start);
    if (body) AddScriptLine(*body, Key(n++), line, physical.LineOf(start));
    if (StartsWith(line, "^endm")) return true;
  }
}

// DefineMacro. Returns false when the text ended inside the body. The macro
// node's text names the script that defined it (a macro's lines are told
// in that script's source). The faults of the name are told where
// `faultAt` points (the "^macro" line); those of the body where the reader
// stands.
bool DefineMacro(const std::string& line, const char*& p, int mode, ValueList& macros, const ValueList* rootVars,
                 std::unordered_set<std::string>& definedHere, std::string_view file, PhysicalLines& physical,
                 const char**& faultAt) {
  std::string name = MacroNameOf(line);
  if (!name.empty() && name[0] == '$') {
    const ValueNode* var = rootVars ? rootVars->Find(std::string_view(name).substr(1)) : nullptr;
    name = (var && var->type == VT_TEXT) ? var->text : std::string();
  }
  // A refused name consumes nothing: the body is split as ordinary lines.
  if (name.empty()) {
    ScriptBox(SJ("マクロ名が指定されていません。"), SJ("マクロ名設定エラー"));
    return true;
  }
  if (FindCommand(name) >= 0) {
    ScriptBox(FormatText(SJ("マクロ名にキーワード %s は使用できません。"), name.c_str()), SJ("マクロ名設定エラー"));
    return true;
  }
  if (macros.Find(name)) {
    // A name made earlier in this text is the script's own mistake; one
    // made by an earlier load of this (or another) file keeps its first body.
    if (definedHere.count(name)) {
      ScriptBox(FormatText(SJ("マクロ名 %s は既に使用されています。"), name.c_str()), SJ("マクロ名設定エラー"));
    }
    faultAt = &p;
    return ReadMacroBody(p, mode, nullptr, physical);
  }
  ValueNode* node = macros.AddList(name);
  node->text = std::string(file);
  definedHere.insert(name);
  faultAt = &p;
  return ReadMacroBody(p, mode, node->list.get(), physical);
}

void UnterminatedBox() { ScriptBox(SJ("スクリプトの終わりに ::END がありません。"), SJ("デバッグ")); }

bool IsIdentByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

int CloserOf(int blockWord) {
  switch (blockWord) {
    case CW_IF: return CW_ENDI;
    case CW_SW: return CW_ENDS;
    case CW_WH: return CW_ENDW;
    case CW_FOR: return CW_ENDF;
    case CW_DO: return CW_UNTL;
    case CW_MACRO: return CW_ENDM;
    default: return -1;
  }
}

}  // namespace

std::optional<std::string> ReadScriptSource(const std::string& programFolder, CArc* archive, std::string_view name) {
  const std::string n(name);
  {
    pl::File f;
    if (f.OpenRead(programFolder + "\\txt\\" + n + ".TXT")) {
      const std::int64_t size = f.Size();
      if (size >= 0) {
        // Longer loose texts are cut at the raw-text limit.
        std::string text(static_cast<std::size_t>(std::min<std::int64_t>(size, kRawTextMax)), '\0');
        const std::int64_t got = f.ReadAt(0, text.data(), text.size());
        if (got >= 0) {
          text.resize(static_cast<std::size_t>(got));
          return text;
        }
      }
      return std::nullopt;
    }
  }
  const std::string packedPath = programFolder + "\\SCR\\" + n + ".scr";
  if (pl::FileExists(packedPath)) {
    std::vector<std::uint8_t> packed;
    if (!pl::ReadWholeFile(packedPath, &packed, kPackedMax)) return std::nullopt;
    return Expand(packed);
  }
  if (archive) {
    const std::string member = n + ".SCR";
    const std::int64_t size = archive->GetSize(member);
    if (size >= 0) {
      if (static_cast<std::uint64_t>(size) > kPackedMax) return std::nullopt;
      std::vector<std::uint8_t> packed(static_cast<std::size_t>(size));
      if (archive->Read(member, packed.data(), packed.size()) != size) return std::nullopt;
      return Expand(packed);
    }
  }
  return std::nullopt;
}

SplitResult SplitScript(const char* text, int mode, ValueList& lines, ValueList& labels, ValueList& macros,
                        const ValueList* rootVars, std::string_view file) {
  SplitResult r;
  const char* p = text;
  // A fault met while the text is read is told where the reader stands
  // (or, for a macro's definition, at its line).
  PhysicalLines physical(text);
  const char** faultAt = &p;
  ScriptPlaceScope reading([&] { return ScriptPlace{std::string(file), physical.LineOf(*faultAt)}; });
  lines.Clear();
  labels.Clear();
  std::unordered_set<std::string> definedHere;
  // The label lines, put into the label list after the split in one go:
  // its index then stays in the cache instead of being visited between
  // every few lines.
  std::vector<std::pair<std::string, int>> labelLines;
  std::string line;
  int number = 1;
  for (;;) {
    // The end of the text ends the split as "::END" would: a NUL would
    // otherwise read as an empty line forever.
    if (*p == '\0') {
      UnterminatedBox();
      break;
    }
    const char* start = p;
    ReadScriptLine(line, p, mode, &start);
    if (line[0] == '^' && StartsWith(line, "^macro")) {
      faultAt = &start;
      const bool whole = DefineMacro(line, p, mode, macros, rootVars, definedHere, file, physical, faultAt);
      faultAt = &p;
      if (!whole) {
        UnterminatedBox();
        break;
      }
      continue;
    }
    char key[16];
    const auto keyEnd = std::to_chars(key, key + sizeof key, number).ptr;
    AddScriptLine(lines, std::string_view(key, static_cast<std::size_t>(keyEnd - key)), line, physical.LineOf(start));
    ++r.lineCount;
    if (line.size() >= 2 && line[0] == ':' && line[1] == ':') {
      labelLines.emplace_back(line.substr(2), number);
      if (line == "::END") {
        r.endSeen = true;
        break;
      }
    }
    ++number;
  }
  for (const auto& [name, at] : labelLines) labels.AddInt(name, at);
  return r;
}

void CollectLocalLabels(const ValueNode* first, ValueList& localLabels) {
  localLabels.Clear();
  for (const ValueNode* n = first; n; n = n->next) {
    const int number = LineNumberOf(n);
    if (number >= 65536 || StartsWith(n->text, "::")) break;
    if (StartsWith(n->text, ":")) localLabels.AddInt(std::string_view(n->text).substr(1), number);
  }
}

void MissingScriptBox(std::string_view file) {
  ScriptBox(NamedBoxText(file, SJ("スクリプトファイルは存在しません。")), SJ("エラー"));
}

namespace {

// The stand-in runs in place of the script: the box says so.
void MissingLabelBox(const std::string& label, std::string_view file) {
  ScriptBox(NamedBoxText(label, SJ("ラベルは存在しません。\n")) + NamedBoxText(file, SJ("ファイルを無効化します。")),
            SJ("エラー"));
}

// The stand-in for a missing script or label. Its lines have no line of a
// source file: a fault met in them is told under the script's name alone,
// not at a line of the real script that the author would look for in vain.
void SplitStub(CScriptEngine& eng) {
  SplitScript(kStubScript, eng.m_nMode, eng.m_Lines, eng.m_Labels, eng.m_Macros, &eng.m_Root.m_Vars);
  for (ValueNode* n = eng.m_Lines.Head(); n; n = n->next) n->nValue = 0;
}

// The root frame one line past the label node `at` of the lines in force,
// with the local labels of its section.
void PositionPastLabel(CScriptEngine& eng, const ValueNode* at) {
  CScriptFrame& root = eng.m_Root;
  root.SetLine(at ? at->nValue + 1 : 1);
  CollectLocalLabels(root.m_pLine, eng.m_LocalLabels);
  eng.m_bHalted = false;
}

std::string LabelOrStart(std::string_view label) { return label.empty() ? std::string("START") : std::string(label); }

}  // namespace

int LoadScriptFile(CScriptEngine& eng, std::string_view file, std::string_view label, bool* found) {
  std::optional<std::string> text = ReadScriptSource(eng.m_strProgramFolder, eng.m_pScriptArc, file);
  if (!text) {
    MissingScriptBox(file);
    CScriptFrame& root = eng.m_Root;
    root.m_pLine = nullptr;
    root.m_pLines = &eng.m_Lines;
    eng.m_LocalLabels.Clear();
    SplitStub(eng);
    PositionPastLabel(eng, eng.m_Labels.Find("START"));
    if (found) *found = false;
    return 1;
  }
  return LoadScriptText(eng, file, *text, label, found);
}

int LoadScriptText(CScriptEngine& eng, std::string_view file, const std::string& source, std::string_view label,
                   bool* found) {
  CScriptFrame& root = eng.m_Root;
  // The frame's line pointer goes with the old lines.
  root.m_pLine = nullptr;
  root.m_pLines = &eng.m_Lines;
  eng.m_LocalLabels.Clear();
  SplitScript(source.c_str(), eng.m_nMode, eng.m_Lines, eng.m_Labels, eng.m_Macros, &root.m_Vars, file);

  const std::string wanted = LabelOrStart(label);
  const ValueNode* at = eng.m_Labels.Find(wanted);
  if (found) *found = at != nullptr;
  if (!at) {
    MissingLabelBox(wanted, file);
    SplitStub(eng);
    at = eng.m_Labels.Find("START");
  }
  PositionPastLabel(eng, at);
  return 1;
}

bool SplitScriptAside(CScriptEngine& eng, std::string_view file, const std::string& source, std::string_view label,
                      int mode, const ValueList& rootVars, ScriptAside& out) {
  SplitScript(source.c_str(), mode, out.lines, out.labels, eng.m_Macros, &rootVars, file);
  return out.labels.Find(LabelOrStart(label)) != nullptr;
}

void EnterScriptAside(CScriptEngine& eng, ScriptAside& aside, std::string_view label) {
  CScriptFrame& root = eng.m_Root;
  root.m_pLine = nullptr;
  root.m_pLines = &eng.m_Lines;
  eng.m_Lines.Swap(aside.lines);
  eng.m_Labels.Swap(aside.labels);
  eng.m_LocalLabels.Clear();
  PositionPastLabel(eng, eng.m_Labels.Find(LabelOrStart(label)));
}

bool EnterScriptText(CScriptEngine& eng, std::string_view file, const std::string& source, std::string_view label) {
  // Split aside first: the script in force stays whole until the label is
  // known to be there.
  ScriptAside aside;
  if (!SplitScriptAside(eng, file, source, label, eng.m_nMode, eng.m_Root.m_Vars, aside)) {
    // Nothing is disabled: the story goes on in the script in force.
    ScriptBox(NamedBoxText(LabelOrStart(label), SJ("ラベルは存在しません。\n")) +
                  NamedBoxText(file, SJ("ファイルへは移りません。")),
              SJ("エラー"));
    return false;
  }
  EnterScriptAside(eng, aside, label);
  return true;
}

int ControlWordOfLine(std::string_view line) {
  if (line.empty() || line[0] != '^') return -1;
  std::size_t end = 1;
  while (end < line.size() && IsIdentByte(line[end])) ++end;
  return FindControlWord(line.substr(1, end - 1));
}

bool SkipBlock(ValueNode*& node, int blockWord, bool stopAtElse) {
  const int closer = CloserOf(blockWord);
  if (closer < 0 || !node) return false;
  // Only openers of the same kind nest; they are counted rather than
  // scanned recursively, so that deep nesting in a bad script costs no stack.
  int depth = 0;
  ValueNode* last = node;
  for (ValueNode* n = node->next; n; n = n->next) {
    last = n;
    const int cw = ControlWordOfLine(n->text);
    if (cw < 0) continue;
    if (cw == blockWord) {
      ++depth;
    } else if (cw == closer) {
      if (depth == 0) {
        node = n;
        return true;
      }
      --depth;
    } else if (depth == 0 && stopAtElse && blockWord == CW_IF && (cw == CW_ELSE || cw == CW_ELIF)) {
      node = n;
      return true;
    }
  }
  ScriptBox(FormatText(SJ("^%s に対応する ^%s が見つかりません。"), std::string(ControlWordName(blockWord)).c_str(),
                       std::string(ControlWordName(closer)).c_str()),
            SJ("デバッグ"));
  node = last;
  return false;
}
