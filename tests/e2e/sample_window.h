// The sample game's message window, as its START makes it: at 12,420,
// 1000 x 170, drawn over by its frame picture, its text from 36,8 in five
// rows 32 pixels apart (an 8-pixel gap under the 24-pixel font), 34
// characters a row; the name plate (260 x 60) is laid from 6 pixels left
// of the window and 21 above it. The tests that play in this window take
// its script lines and its geometry from here.
#pragma once
#include <string>
#include <vector>

#include "tests/e2e/picture.h"

namespace kvtest {

struct SampleWindow {
  static constexpr int kX = 12, kY = 420, kW = 1000, kH = 170;
  static constexpr int kHomeX = 36, kHomeY = 8, kPitchY = 8 + 24, kRows = 5;
  // The left of the text rows and the top of the first.
  static constexpr int kRowX = kX + kHomeX, kRow0Y = kY + kHomeY;
  static constexpr int kPlateDx = -6, kPlateDy = -21, kPlateW = 260, kPlateH = 60;
  static constexpr Rect kArea{kX, kY, kW, kH};
  static constexpr Rect kPlate{kX + kPlateDx, kY + kPlateDy, kPlateW, kPlateH};
  // The window with the plate's reach above and left of it.
  static constexpr Rect kWithPlate{kX + kPlateDx, kY + kPlateDy, kW - kPlateDx, kH - kPlateDy};

  static constexpr int RowY(int row) { return kRow0Y + row * kPitchY; }

  // The START lines that place and size the window, give it the frame
  // picture `frame` (none when null) and lay out its text.
  static std::vector<std::string> Lines(const char* frame = "msgwnd") {
    std::vector<std::string> out = {"wnd(0,2," + std::to_string(kX) + "," + std::to_string(kY) + ")",
                                    "wnd(0,1," + std::to_string(kW) + "," + std::to_string(kH) + ")"};
    if (frame) out.push_back("wnd(0,6,\"" + std::string(frame) + "\",0,0)");
    out.push_back("wnd(0,4,36,8,8,1,5,34)");
    return out;
  }
  // The first two alone: the window's place and size, as script text.
  static std::string Place() { return Lines()[0] + "\r\n" + Lines()[1] + "\r\n"; }
  // The same lines as script text, each ended by CR LF.
  static std::string Script(const char* frame = "msgwnd") {
    std::string out;
    for (const std::string& l : Lines(frame)) out += l + "\r\n";
    return out;
  }
};

}  // namespace kvtest
