// Pages the sample game's window meets where its own story does not go, in
// a START of the test's own that makes the window exactly as the sample's
// START does (its frame, five rows under the name plate, its cursors and
// buttons), over a black scene. The cases live beside their subjects (the
// pages, loading, the process); this is the story they share and how they
// read the window.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/scene_interface.h"
#include "platform/text.h"
#include "tests/e2e/picture.h"
#include "tests/e2e/play_driver.h"
#include "tests/e2e/sample_window.h"

namespace kvtest {

struct LongSpeech : PlayDriver {
  static constexpr int kWinX = SampleWindow::kX, kWinY = SampleWindow::kY, kRowX = SampleWindow::kRowX,
                       kRow0Y = SampleWindow::kRow0Y, kPitchY = SampleWindow::kPitchY, kRows = SampleWindow::kRows;
  static constexpr Rect kPlate = SampleWindow::kPlate;
  static constexpr Rect kWindowArea = SampleWindow::kWithPlate;
  // The window's buttons stand in the top row from here on.
  static constexpr int kButtonsX = kWinX + 454;

  static std::string Long(int times) {
    static const char kLong[] = "あいうえおかきくけこさしすせそたちつて";  // 19 characters
    std::string s;
    for (int i = 0; i < times; ++i) s += kLong;
    return s;
  }

  // The sample's START up to its jump to the title, with the read colour
  // switched off unless asked for (a page loaded again is compared with
  // itself as first shown), then the test's own lines over a black scene.
  static std::string StartScript(const std::vector<std::string>& body, bool readColour = false) {
    std::ifstream in(std::string(KIVZO_SOURCE_DIR) + "/demo/scripts/START.txt", std::ios::binary);
    std::string out, line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("^go(", 0) == 0 || line == "::END") break;
      if (line == "readal(1)" && !readColour) line = "readal(0)";
      out += line + "\r\n";
    }
    for (const char* l : {"fill(0,0,0)", "ud(0)", "wndon(0)"}) out += std::string(l) + "\r\n";
    for (const std::string& l : body) out += l + "\r\n";
    out += "var(%idle)\r\n^wh(%idle==0)\r\nwait(1000)\r\n^endw\r\n::END\r\n";
    return pl::Utf8ToCp932(out);
  }

  static bool White(std::uint32_t p) { return ChannelOf(p, 0) > 160 && ChannelOf(p, 1) > 160 && ChannelOf(p, 2) > 160; }
  // Pixels of row r (from x on) in the colour of text read before (0xFFFFA8
  // as a GDI colour: red A8, green and blue FF).
  static int ReadInk(const Picture& pic, int row, int fromX) {
    int n = 0;
    for (int y = kRow0Y + row * kPitchY; y < kRow0Y + (row + 1) * kPitchY; ++y)
      for (int x = fromX; x < kWinX + 1000; ++x) n += NearColour(pic.At(x, y), 0xA8FFFF, 6) ? 1 : 0;
    return n;
  }
  // Text ink (white, grey or the read colour) in row r from x on (in the
  // top row up to the buttons).
  static int RowInk(const Picture& pic, int row, int fromX) {
    int n = 0;
    const int toX = row == 0 ? kButtonsX : kWinX + 1000;
    for (int y = kRow0Y + row * kPitchY; y < kRow0Y + (row + 1) * kPitchY && y < kScreenH; ++y)
      for (int x = fromX; x < toX; ++x) n += White(pic.At(x, y)) ? 1 : 0;
    return n;
  }
  // The top row's own part: right of the plate.
  static int RowFrom(int row) { return row == 0 ? kPlate.x + kPlate.w + 4 : kRowX; }

  static bool Inside(int x, int y, const Rect& r) { return kvtest::Inside(x, y, r); }
  static int Differ(const Picture& a, const Picture& b, Rect area, const std::vector<Rect>& skip = {}) {
    return kvtest::Differ(a, b, area, skip);
  }

  // The pages of the long speeches, with the page that is known to be
  // ミナ's.
  static std::vector<std::string> Speeches() {
    return {
        "[ソラ]「みじかい。」",
        "[ミナ]「" + Long(4) + "ミナのつづき。」",
        "",
        "[ミナ]「ミナだけのページ。」",
        "",
        "[ミナ]「" + Long(7) + "おわりながいつづき。」",
        "",
    };
  }

  void Start(const std::vector<std::string>& body, bool readColour = false) {
    ASSERT_TRUE(WriteFile(folder / "txt/START.TXT", StartScript(body, readColour)));
  }
  bool MidLineWait() {
    return Engine() && !ScreenOpen() && State() == PND_PROMPT_PAGE && Scene().m_Ops[0].code == kTextRevealOp;
  }
};

}  // namespace kvtest
