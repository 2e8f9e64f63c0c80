// The in-page click-wait cursor taller than it is wide (one frame of 16 x
// 24, in red over the black scene): while the first line waits it shows
// whole after the line; after the click that ends the wait, nothing of it
// is left on the window, its lowest rows included.
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "scene/object_tables.h"
#include "scene/pending.h"
#include "tests/e2e/scene_script_fixture.h"

namespace {

using kvtest::Picture;

constexpr int kCursorW = 16, kCursorH = 24;

struct PromptCursorErase : kvtest::SceneScript {
  // Red pixels of the presented picture in the box.
  int Red(const Picture& p, int x0, int y0, int w, int h) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) {
        const std::uint32_t c = p.Rgb(x, y);
        n += Picture::R(c) > 100 && Picture::G(c) < 40 && Picture::B(c) < 40 ? 1 : 0;
      }
    return n;
  }
};

TEST_F(PromptCursorErase, NothingOfATallCursorStaysAfterTheClick) {
  MakePicture("pcur.abm", "variant 32\nsize 16 24\nfill 384 FFFF0000\n");
  // The page-end cursor (green), which makes both follow the text.
  MakePicture("gcur.abm", "variant 32\nsize 16 16\nfill 256 FF00FF00\n");
  startScript = pl::Utf8ToCp932(Script({"mode(1)", "fnt(24,0xFFFFFF,0,0)", "wnd(1)", "wnd(0,2,100,400)", "wnd(0,1,600,150)",
                                        "wnd(0,4,10,8,4,0,3,20)", "wnd(0,7,\"gcur\",-1,-1)",
                                        "wnd(0,8,\"pcur\")", "[]あいうえ", "[]かき"}));
  int x = -1, y = -1, redWaiting = -1, redAfter = -1;
  int step = 0, since = 0;
  onPump = [&](int n) {
    CKivBase* e = Engine();
    if (!e || step == 3) return;
    const std::uint32_t state = Scene().m_nPendingState;
    const std::string page = kvtest::Utf8(e->Text().PageText());
    const CTextWindow* w = e->Tables().CurrentWindow();
    if (step == 0) {
      if (state != PND_PROMPT_PAGE || page.find("あいうえ") == std::string::npos || !w) return;
      if (since == 0) since = n;
      if (n - since < 300) return;
      x = w->m_nX + w->m_nPromptCursorX;
      y = w->m_nY + w->m_nPromptCursorY;
      redWaiting = Red(Presented(), x, y, kCursorW, kCursorH + 8);
      fake.InjectMouseButton(pl::MOUSE_LEFT, true, {300, 300});
      fake.InjectMouseButton(pl::MOUSE_LEFT, false, {300, 300});
      step = 1;
      since = 0;
      return;
    }
    if (step == 1) {
      if (state != PND_PROMPT_PAGE || page.find("かき") == std::string::npos) {
        if (since == 0) since = n;
        if (n - since > 2000) step = 2;
        return;
      }
      step = 2;
      since = n;
      return;
    }
    if (n - since < 300) return;
    redAfter = Red(Presented(), x, y, kCursorW, kCursorH + 8);
    step = 3;
    QuitYes();
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  ASSERT_EQ(step, 3) << kvtest::Texts(fake.boxes);
  // The cursor showed whole below and after the first line.
  EXPECT_EQ(redWaiting, kCursorW * kCursorH);
  EXPECT_EQ(redAfter, 0) << "rows of the cursor stayed on the window after the click";
}

}  // namespace
