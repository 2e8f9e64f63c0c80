/*
 * Finds a picture's bytes by trying a list of names, first as loose files under the grp folder and
 * then in the archive, and expands packed ones. ScriptPictureNames and ScreenPictureNames build
 * the lists, FindPictureFile walks them, and Take turns the bytes read into the result, so every
 * caller sees the same size limits and failures.
 */
#include "graphics/picture_file.h"

#include "framework/arc.h"
#include "framework/huffman.h"
#include "framework/path_name.h"
#include "platform/file.h"

namespace {

// Only the name's side is lowered, so ext must be given in lower case; with that, "A.BMP" matches
// ".bmp".
bool EndsWith(std::string_view name, std::string_view ext) {
  if (name.size() < ext.size()) return false;
  for (std::size_t i = 0; i < ext.size(); ++i) {
    char c = name[name.size() - ext.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != ext[i]) return false;
  }
  return true;
}

// The bytes as found become the picture: a packed file is expanded, a
// file of nothing is no picture.
int Take(std::vector<std::uint8_t>& found, const PictureName& name, PictureFile* out) {
  // This is set before the emptiness check, so even a failed result records the form of the name
  // that was found.
  out->asBmp = EndsWith(name.name, ".bmp");
  if (found.empty()) return kPictureUnreadable;
  if (!name.packed) {
    out->bytes.swap(found);
    return kPictureFound;
  }
  // The expanded size is read from the packed block, and a size of zero or less, or one beyond
  // kPictureWorkBytes, is refused before any memory is sized.
  const std::int64_t size = HuffmanBlockSize(found.data(), found.size());
  if (size <= 0 || static_cast<std::uint64_t>(size) > kPictureWorkBytes) return kPictureUnreadable;
  out->bytes.resize(static_cast<std::size_t>(size));
  // If the decoder yields a different count than announced, the output is cleared so no partial
  // picture remains.
  if (DecodeHuffman(found.data(), found.size(), out->bytes.data(), out->bytes.size()) != size) {
    out->bytes.clear();
    return kPictureUnreadable;
  }
  return kPictureFound;
}

// A packed file is limited as read, and its expansion is limited separately in Take.
std::size_t LimitOf(const PictureName& name) { return name.packed ? kPackedWorkBytes : kPictureWorkBytes; }

}  // namespace

std::vector<PictureName> ScriptPictureNames(std::string_view name) {
  const std::string n(name);
  if (n.find('.') != std::string::npos) return {{n, false}};
  // "bg01" tries bg01.abm, then bg01.bmp, then the packed bg01.dat; "bg01.abm" is tried only as
  // given.
  return {{n + ".abm", false}, {n + ".bmp", false}, {n + ".dat", true}};
}

std::vector<PictureName> ScreenPictureNames(std::string_view name) {
  const std::string n(name);
  CPathName dat;
  // If the .dat form cannot be built, only the name itself is tried.
  if (n.empty() || !dat.SetPath("K:\\grp\\" + n) || !dat.SetExtension(".dat")) return {{n, false}};
  const std::string packed = dat.GetFileName();
  if (packed.empty()) return {{n, false}};
  return {{n, false}, {packed, true}};
}

int FindPictureFile(std::span<const PictureName> names, CArc* archive, PictureFile* out) {
  *out = PictureFile{};
  std::vector<std::uint8_t> found;
  for (const PictureName& name : names) {
    if (name.name.empty()) continue;
    const std::string path = "K:\\grp\\" + name.name;
    pl::File f;
    if (!f.OpenRead(path)) continue;
    // A loose file decides: one that cannot be read gives no picture, the
    // archive's copy is not taken instead.
    out->where = path;
    const std::int64_t size = f.Size();
    if (size <= 0 || static_cast<std::uint64_t>(size) > LimitOf(name)) return kPictureUnreadable;
    found.resize(static_cast<std::size_t>(size));
    if (!f.ReadExactAt(0, found.data(), found.size())) return kPictureUnreadable;
    return Take(found, name, out);
  }
  if (!archive) return kPictureMissing;
  for (const PictureName& name : names) {
    if (name.name.empty()) continue;
    const std::int64_t size = archive->GetSize(name.name);
    // A negative size means the archive has no such member, so the next name is tried.
    if (size < 0) continue;
    out->where = name.name;
    if (size == 0 || static_cast<std::uint64_t>(size) > LimitOf(name)) return kPictureUnreadable;
    found.resize(static_cast<std::size_t>(size));
    if (archive->Read(name.name, found.data(), found.size()) != size) return kPictureUnreadable;
    return Take(found, name, out);
  }
  return kPictureMissing;
}

bool LoadGraphicData(const std::string& name, CArc* archive, std::vector<std::uint8_t>* out) {
  out->clear();
  PictureFile picture;
  // out was cleared first, so a false result leaves it empty.
  if (FindPictureFile(ScreenPictureNames(name), archive, &picture) != kPictureFound) return false;
  out->swap(picture.bytes);
  return true;
}
