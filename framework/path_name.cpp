/*
 * Splits CP932 paths into drive, folder, name and extension, stepping over two-byte characters so
 * that their trail bytes never count as separators or dots. CPathName stores the whole path beside
 * its parts. SetPath splits a new path into the parts, and SetExtension changes a part and rejoins
 * the whole through Rebuild.
 */
#include "framework/path_name.h"

#include "framework/sjis.h"

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  // The path as the C text it stands for.
  std::size_t nul = path.find('\0');
  if (nul != std::string_view::npos) path = path.substr(0, nul);
  // A ':' in the second byte marks a drive only when the first byte is not a lead byte, since a
  // ':' there would be the trail of a two-byte character.
  if (path.size() >= 2 && path[1] == ':' && !sjis::IsLead(static_cast<unsigned char>(path[0]))) {
    parts.drive = std::string(path.substr(0, 2));
    path.remove_prefix(2);
  }
  // The folder ends after the last separator that is a character of its own.
  std::size_t lastSep = std::string_view::npos, lastDot = std::string_view::npos;
  for (std::size_t i = 0; i < path.size();) {
    std::size_t len = sjis::CharLen(path, i);
    if (len == 1) {
      if (path[i] == '\\' || path[i] == '/') {
        lastSep = i;
        // A dot before the last separator belongs to the folder, so it cannot start the extension.
        lastDot = std::string_view::npos;
      } else if (path[i] == '.') {
        lastDot = i;
      }
    }
    i += len;
  }
  std::size_t nameStart = lastSep == std::string_view::npos ? 0 : lastSep + 1;
  parts.dir = std::string(path.substr(0, nameStart));
  std::string_view file = path.substr(nameStart);
  // For "a\\b.c.txt" the last dot is the one before "txt", giving name "b.c" and extension ".txt";
  // ".ini" gives an empty name.
  if (lastDot != std::string_view::npos) {
    std::size_t dot = lastDot - nameStart;
    parts.name = std::string(file.substr(0, dot));
    parts.ext = std::string(file.substr(dot));
  } else {
    parts.name = std::string(file);
  }
  return parts;
}

std::string DotExtension(std::string_view text) { return "." + std::string(text); }

CPathName::CPathName() { m_Path.reserve(kMaxPath); }

int CPathName::SetPath(std::string_view path) {
  std::size_t nul = path.find('\0');
  if (nul != std::string_view::npos) path = path.substr(0, nul);
  if (path.size() > kMaxPath) return 0;
  m_Path = std::string(path);
  Split();
  return 1;
}

void CPathName::Split() {
  PathParts p = SplitPath(m_Path);
  m_Drive = std::move(p.drive);
  m_Dir = std::move(p.dir);
  m_Name = std::move(p.name);
  m_Ext = std::move(p.ext);
}

int CPathName::Rebuild() {
  std::string joined = m_Drive + m_Dir + m_Name + m_Ext;
  if (joined.size() > kMaxPath) {
    // The parts are split again from the unchanged m_Path, undoing the change to them.
    Split();
    return 0;
  }
  m_Path = std::move(joined);
  return 1;
}

std::string CPathName::GetFolder() {
  if (m_Drive.empty()) Split();
  return m_Drive + m_Dir;
}

std::string CPathName::GetFileName() {
  if (m_Name.empty()) Split();
  return m_Name + m_Ext;
}

int CPathName::SetExtension(std::string_view extension) {
  if (m_Ext.empty()) Split();
  std::size_t nul = extension.find('\0');
  if (nul != std::string_view::npos) extension = extension.substr(0, nul);
  // An empty extension removes the extension entirely.
  if (!extension.empty() && extension[0] != '.') {
    m_Ext = DotExtension(extension);
  } else {
    m_Ext = std::string(extension);
  }
  return Rebuild();
}
