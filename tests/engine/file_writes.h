// Counts the whole writes of one of the engine's files while it lives: the
// program writes a file to a temporary one and renames it into place, so
// each rename of "<name>.tmp" is one write that reached the disk.
#pragma once
#include <filesystem>
#include <string>

#include "platform/file.h"

namespace kvtest {

class FileWrites {
 public:
  explicit FileWrites(std::string name) : m_Temp(std::move(name) + ".tmp") {
    pl::SetWriteFaultHook([this](pl::WriteStep step, const std::string& temp) {
      if (step == pl::WriteStep::kRename && std::filesystem::path(temp).filename() == m_Temp) ++m_nCount;
      return true;
    });
  }
  ~FileWrites() { pl::SetWriteFaultHook({}); }
  FileWrites(const FileWrites&) = delete;
  FileWrites& operator=(const FileWrites&) = delete;
  int Count() const { return m_nCount; }

 private:
  std::string m_Temp;
  int m_nCount = 0;
};

}  // namespace kvtest
