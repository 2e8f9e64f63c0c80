// The staged sample game started straight at one of its chapters: the
// sample's own START script (its variables, windows, sprites, buttons and
// gauge) with its jump to the title turned into a jump to the chapter's
// entry, written as the program folder's START. A chapter may be given
// lines of a test's own after one of its lines, written over its script.
#pragma once
#include <fstream>
#include <string>

#include "platform/text.h"
#include "tests/e2e/process_fixture.h"

namespace kvtest {

// The sample's script `file` (UTF-8, lines ended by CR LF) with `extra`
// after the first line that contains `after` (all of it: nothing after).
inline std::string SampleScript(const std::string& file, const std::string& after = {},
                                const std::string& extra = {}, bool* found = nullptr) {
  std::ifstream in(std::string(KIVZO_SOURCE_DIR) + "/demo/scripts/" + file + ".txt", std::ios::binary);
  std::string script, line;
  bool done = after.empty();
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    script += line + "\r\n";
    if (!done && line.find(after) != std::string::npos) {
      script += extra;
      done = true;
    }
  }
  if (found) *found = done;
  return script;
}

inline bool StartAtChapter(const TempDir& folder, const std::string& file) {
  const std::string go = "^go(TITLE.START)\r\n";
  std::string script = SampleScript("START");
  const std::size_t at = script.find(go);
  if (at == std::string::npos) return false;
  script.replace(at, go.size(), "^go(" + file + ".ENTRY)\r\n");
  return WriteFile(folder / "txt/START.TXT", pl::Utf8ToCp932(script));
}

// The chapter's script with the lines `extra` (UTF-8, each ended by CR LF)
// after its first line that contains `after`.
inline bool ChapterWith(const TempDir& folder, const std::string& file, const std::string& after,
                        const std::string& extra) {
  bool found = false;
  const std::string script = SampleScript(file, after, extra, &found);
  return found && WriteFile(folder / ("txt/" + file + ".TXT"), pl::Utf8ToCp932(script));
}

}  // namespace kvtest
