// The one way to a picture file of the game: a loose file under "grp" of
// the program folder takes precedence over the graphics archive, and a
// packed ".dat" file comes expanded. The sprites, the screens, the first
// run's name window and cells and the overlay layer all find their
// pictures here, each with its own names to try.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CArc;

// Picture sizes taken as files before they are refused: the original's
// work buffers (a file or an expansion, and a packed file as read).
constexpr std::size_t kPictureWorkBytes = 157288448;
constexpr std::size_t kPackedWorkBytes = 4 * 1024 * 1024;

enum : int { kPictureUnreadable = -1, kPictureMissing = 0, kPictureFound = 1 };

struct PictureFile {
  std::vector<std::uint8_t> bytes;  // the whole file; a ".dat" one expanded
  std::string where;                // the loose path or the member that gave it
  bool asBmp = false;               // found under a ".bmp" name
};

// One name a picture is looked for under; a packed one is expanded.
struct PictureName {
  std::string name;
  bool packed = false;
};

// The names a script's picture is looked for under: a name with a dot is
// the file's whole name, taken as it is; one without tries ".abm", ".bmp"
// and the packed ".dat".
std::vector<PictureName> ScriptPictureNames(std::string_view name);
// A screen's picture: the name, then its packed ".dat" form.
std::vector<PictureName> ScreenPictureNames(std::string_view name);

// Looks for each of `names` in order as a loose file, then for each in
// order in the archive (none: loose files only); the first found decides.
// kPictureFound fills `out`; kPictureUnreadable when that file could not
// be read, holds nothing, is too large or does not expand (`out->where`
// names it); kPictureMissing when none of the names is there.
int FindPictureFile(std::span<const PictureName> names, CArc* archive, PictureFile* out);

// A screen's picture whole (ScreenPictureNames); false when there is none.
bool LoadGraphicData(const std::string& name, CArc* archive, std::vector<std::uint8_t>* out);
