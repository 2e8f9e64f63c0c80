/*
 * Runs the replay gallery. There are category tabs, page buttons, a return button and a 3×3 grid
 * of nine thumbnails per page. Each category has a list file that is parsed into named records. A
 * record counts as seen when the persistent globals hold its name, and only a seen thumbnail can
 * be chosen. Run goes through PrepareRun (categories, list, views, surfaces), ShowFirstPicture,
 * Enter (list, pictures, fade-in), then the input handlers, and ends in EndRun. Choosing writes a
 * result through SetResult: the record's scene, or -1 for return and cancel. The replay fade-out
 * also fades and stops the music. m_nPage and m_nCategory outlive a run, and a page of -1 marks a
 * fresh start.
 */
#include "screens/h_mode.h"

#include <algorithm>
#include <cstdio>

#include "engine/script_engine.h"
#include "engine/value_node.h"
#include "framework/arc.h"
#include "framework/box_text.h"
#include "framework/byte_io.h"
#include "framework/display_mode.h"
#include "framework/globals.h"
#include "framework/key_manager.h"
#include "graphics/blit.h"
#include "platform/dialog.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/time.h"
#include "scene/message_text.h"
#include "scene/object_tables.h"
#include "scene/pending.h"
#include "scene/wait_input.h"
#include "screens/cg_mode.h"
#include "sound/sound_request.h"
#include "sound/sound_system.h"

// The replay gallery's controls are the CG gallery's, with a caption place
// after them.
const std::array<LayoutButton, kHItems> HModeLayout = [] {
  // Copies the CG gallery's controls first, so every index below kCGControls means the same
  // control on both screens.
  std::array<LayoutButton, kHItems> t{};
  std::copy(CGButtonLayout, CGButtonLayout + kCGControls, t.begin());
  t[kCGControls] = LayoutButton{64, 98, 370, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  return t;
}();

namespace {

constexpr std::uint32_t kFadeStepMs = 15;
constexpr int kScreenW = 1024;
constexpr int kScreenH = 600;
// A list file larger than this is refused with a message rather than read.
constexpr std::size_t kListMaxBytes = 1u << 20;

constexpr const char* kListStem = "hmlist";

CSoundSystem* SoundDevice() {
  // Returns null when there is no sound system or it reports no sound, so the callers only touch
  // channels that can play.
  CSoundSystem* snd = GetSoundSystem();
  return snd && snd->IsSoundAvailable() ? snd : nullptr;
}

}  // namespace

bool ParseHList(const std::vector<std::uint8_t>& file, std::vector<HListRecord>* records) {
  records->clear();
  // The trailing four bytes are needed for the count; a shorter file parses to no records and
  // fails.
  if (file.size() < 4) return false;
  // The claimed count is the single byte that starts the last four bytes.
  const std::size_t claimed = file[file.size() - 4];
  // The count is the file's word; the records are only what it holds.
  const std::size_t n = std::min(claimed, (file.size() - 4) / kHListRecordSize);
  records->resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* r = file.data() + i * kHListRecordSize;
    // A name runs to its first zero byte within the record's first 32 bytes, or the whole 32 when
    // none is found.
    const std::uint8_t* nul = std::find(r, r + 32, std::uint8_t{0});
    HListRecord& rec = (*records)[i];
    rec.name.assign(reinterpret_cast<const char*>(r), static_cast<std::size_t>(nul - r));
    rec.seen = 0;
    rec.scene = static_cast<std::int32_t>(byteio::GetLE32(r + 44));
  }
  return true;
}

void SetFadeBgmVolume(int level, std::int32_t bgmVolume) {
  CSoundSystem* snd = SoundDevice();
  // Level 255 or more ends the music outright: the memo and mode word are cleared even without a
  // working device, and the channel is halted only when there is one.
  if (level >= 255) {
    SoundRequests().bgmMemo.clear();
    if (GetSoundSystem()) GetSoundSystem()->m_nBgmMode.store(0);
    if (snd) snd->HaltChannel(kBgmChannel);
    return;
  }
  const int v = std::clamp<int>(bgmVolume, 0, 100);
  // The value moves from the set volume toward 100 as the level rises. With volume 60, level 31
  // gives 60 + 40·31/255 = 64 and level 223 gives 60 + 34 = 94.
  const int attenuation = std::min(100, v + (100 - v) * std::max(level, 0) / 255);
  if (snd) snd->SetChannelVolume(attenuation, kBgmChannel);
}

// Each instance works on its own copy of the layout, because user0 holds per-run enable states.
CHMode::CHMode() { std::copy(HModeLayout.begin(), HModeLayout.end(), m_Buttons); }

// ------------------------------------------------------------ run

int CHMode::Run(pl::Window* owner, IWinHookList* hooks, const ScreenDescriptor& screen, const ScreenDescriptor& saved,
                const ScreenDescriptor* third, CKeyManager* keys, const ValueList* globals) {
  m_pGlobals = globals;
  m_SavedDesc = saved;
  // Without a third descriptor an empty one is used, and PrepareRun then finds no picture to show
  // under the first frame.
  m_ThirdDesc = third ? *third : ScreenDescriptor{};
  m_bStopsVoice = true;
  const int result = RunFrame(owner, screen, keys, hooks);
  // A gallery that failed chose nothing: the script that opened it must not
  // take what "reg" held before (the index of the button that opened it)
  // for a scene.
  if (result == -1) SetResult(-1);
  return result;
}

bool CHMode::PrepareRun() {
  // This has to come before the list is loaded, because a fresh start (page -1) resets the
  // category to 0 here.
  CountCategories();
  if (!LoadSceneList()) return false;
  if (!MakeScreenView(m_ScreenView, m_Screen) || !MakeScreenView(m_SavedView, m_SavedDesc)) return false;
  // The step needs a whole screen's picture; a smaller one is passed over.
  m_bHaveThird = MakeScreenView(m_ThirdView, m_ThirdDesc) && m_ThirdView.Width() >= kScreenW &&
                 m_ThirdView.Height() >= kScreenH;
  // The game's picture is kept before anything is drawn, for the return and for PictureToPutBack.
  CopyPixelRect(m_SavedView, m_ScreenView, 0, 0, kScreenW, kScreenH, 0, 0);
  return MakeWorkSurfaces({
      {&m_Background, kScreenW, kScreenH, "Back Surface の作成に失敗しました。"},
      {&m_Chips, 564, 584, "Chip Surface の作成に失敗しました。"},
      {&m_PagePicture, 576, 339, "CGボタン Surface の作成に失敗しました。"},
      {&m_Unseen, 192, 113, "CGボタン（非選択）Surface の作成に失敗しました。"},
      {&m_Work, kScreenW, kScreenH, "Backup Surface の作成に失敗しました。"},
      {&m_Album, kScreenW, kScreenH, "Album Surface の作成に失敗しました。"},
  });
}

void CHMode::ShowFirstPicture() {
  // The word is zeroed while the gallery is open and restored in EndRun; zero is kept when there
  // is no word.
  m_nKeptScreenWord = 0;
  if (m_pScreenWord) {
    m_nKeptScreenWord = *m_pScreenWord;
    *m_pScreenWord = 0;
  }
  m_Font.Select(16, 400);
  if (m_bHaveThird) CopyPixelRect(m_ScreenView, m_ThirdView, 0, 0, kScreenW, kScreenH, 0, 0);
  RedrawAll();
}

void CHMode::ReleaseRun() {
  for (CBuffer* b : {&m_Background, &m_Chips, &m_PagePicture, &m_Unseen, &m_Work, &m_Album}) b->Destroy();
  m_Records.clear();
}

void CHMode::EndRun() {
  // The replay starts from an empty page and backlog; a gallery that failed
  // starts nothing, and the story goes on from its page as it stood.
  if (m_pText && m_nResult != -1) {
    m_pText->ClearBacklog();
    m_pText->ClearPageText();
  }
  if (CObjectTables* tables = GetObjectTables(); tables && m_nResult != -1) {
    if (CTextWindow* w = tables->CurrentWindow()) w->HomeText();
  }
  // The run mode is reset unless Ctrl is still held as the gallery closes.
  if (!CheckKey(KEY_CTRL)) ResetRunMode();
  if (m_pScreenWord) *m_pScreenWord = m_nKeptScreenWord;
  // Only a started replay keeps the category and page for the next visit. Otherwise page -1 makes
  // the next run begin at category 0, page 0.
  if (!m_bStarted) m_nPage = -1;
}

// ------------------------------------------------------------ lists

void CHMode::CountCategories() {
  if (m_nPage == -1) m_nCategory = 0;
  m_nCategoryCount = CountGalleryLists(kListStem, m_pScriptArc);
}

int CHMode::LoadSceneList() {
  m_Records.clear();
  m_nScenes = 0;
  const std::string name = GalleryListName(kListStem, m_nCategory);
  std::vector<std::uint8_t> data;
  const ListRead read = ReadGalleryList(name, m_pScriptArc, kListMaxBytes, &data);
  if (read == ListRead::TooLarge) {
    ShowScreenMessage("m_pHmListDataのメモリ取得に失敗しました。");
    return 0;
  }
  // A list that cannot be read whole, or too short for its count, is as
  // good as none.
  if (read != ListRead::Ok || !ParseHList(data, &m_Records)) {
    m_Records.clear();
    ShowScreenMessage(pl::Cp932ToUtf8(NamedBoxText(name, SJ("hmlist.datのファイルデータ取得に失敗しました。"))));
    return 0;
  }
  m_nScenes = static_cast<int>(m_Records.size());
  return 1;
}

void CHMode::UpdateButtonStates() {
  for (std::int32_t& s : m_bItemSeen) s = 0;
  for (int i = 0; i <= kHReturn; ++i) {
    bool on = false;
    // A tab is enabled only for an existing category, and a page button only for an existing page;
    // return is always enabled.
    if (i < kHFirstPage) on = i < m_nCategoryCount;
    else if (i < kHReturn) on = i - kHFirstPage < m_nPageCount;
    else on = true;
    m_Buttons[i].user0 = on ? 1 : 0;
  }
  for (int i = kHFirstThumb; i < kHFirstThumb + 9; ++i) m_Buttons[i].user0 = 0;
  // For example, page 1 of a 14-scene list gives first 9 and end 14, so thumbnail slots 0-4 are
  // enabled and slots 5-8 are left off.
  const int first = 9 * m_nPage;
  const int end = std::min(first + 9, m_nScenes);
  for (int s = std::max(first, 0); s < end; ++s) {
    const int k = s - first;
    m_Buttons[kHFirstThumb + k].user0 = 1;
    HListRecord& r = m_Records[static_cast<std::size_t>(s)];
    r.seen = 0;
    // Seen is worked out again on each call from the globals, so records on other pages keep no
    // stale flag.
    if (m_pGlobals && m_pGlobals->FindNoCase(r.name)) {
      r.seen = 1;
      m_bItemSeen[k] = 1;
    }
  }
}

// ------------------------------------------------------------ the page

bool CHMode::LoadPicture(bool background) {
  char name[32];
  // The background is per category and the page picture per category and page; for example,
  // category 1 page 2 loads "hm102.bmp".
  if (background) std::snprintf(name, sizeof name, "hm_bk%01d.bmp", m_nCategory);
  else std::snprintf(name, sizeof name, "hm%01d%02d.bmp", m_nCategory, m_nPage);
  if (LoadBitmapToBuffer(name, m_pGraphicsArc, background ? m_Background : m_PagePicture)) return true;
  // A missing picture ends the screen with -1.
  m_nResult = -1;
  m_bLoop = 0;
  return false;
}

void CHMode::Enter() {
  m_bLoop = 1;
  m_nResult = 0;
  if (m_nPage == -1) m_nPage = 0;
  m_bStarted = 0;
  m_nHovered = m_nPrevHovered = kNoItem;
  // Nine scenes a page, rounded up: 9 scenes give 1 page, 10 give 2, and 0 give 0.
  if (LoadSceneList()) m_nPageCount = (m_nScenes + 8) / 9;
  // A list that shrank since the page was kept.
  if (m_nPage >= m_nPageCount) m_nPage = std::max(m_nPageCount - 1, 0);
  UpdateButtonStates();
  if (!LoadPicture(true)) return;
  if (!LoadAbmToBuffer("hm_cp.abm", m_pGraphicsArc, m_Chips) || !LoadPicture(false) ||
      !LoadAbmToBuffer("hm_no.abm", m_pGraphicsArc, m_Unseen)) {
    m_nResult = -1;
    m_bLoop = 0;
    return;
  }
  DrawPageToWork();
}

bool CHMode::Hoverable(int i) const {
  // Tabs and page buttons only take the cursor when there are at least two to choose between.
  if (i < kHFirstPage) return m_nCategoryCount >= 2 && i < m_nCategoryCount;
  if (i < kHReturn) return m_nPageCount >= 2 && i < kHFirstPage + m_nPageCount;
  if (i == kHReturn) return true;
  if (i < kHFirstThumb + 9) return SceneExists(i - kHFirstThumb);
  return false;
}

bool CHMode::HitTest() {
  const pl::Point pt = LogicalCursor();
  m_nHovered = kNoItem;
  // The first hoverable control under the cursor wins, in index order; the caption place and
  // anything after it are never tested.
  for (int i = 0; i < kHFirstThumb + 9; ++i) {
    if (Hoverable(i) && LayoutContains(m_Buttons[i], pt)) {
      m_nHovered = i;
      break;
    }
  }
  return m_nHovered != m_nPrevHovered;
}

void CHMode::Update() {
  if (!HitTest()) return;
  // Only the control the cursor left and the one it entered are redrawn, and only when they
  // differ.
  DrawButton(m_nPrevHovered, false);
  DrawButton(m_nHovered, false);
  m_nPrevHovered = m_nHovered;
  RedrawAll();
}

void CHMode::DrawRecord(int item, bool pressed) {
  const LayoutButton& b = m_Buttons[item];
  // The pressed cell is chosen over the hover cell, and the hover cell over the normal one.
  const int cx = pressed ? b.pressedX : item == m_nHovered ? b.hoverX : b.normalX;
  const int cy = pressed ? b.pressedY : item == m_nHovered ? b.hoverY : b.normalY;
  DrawLayoutLook(b, cx, cy, m_Background, m_Chips, m_ScreenView);
}

void CHMode::DrawButtonTo(int item, bool pressed, CBuffer& target) {
  // An index outside the controls draws nothing.
  if (item < 0 || item >= kHFirstThumb + 9) return;
  const LayoutButton& b = m_Buttons[item];
  if (item >= kHFirstThumb) {
    // The slot's background goes down first, so a slot without a scene is left blank.
    CopyPixelRect(target, m_Background, b.x, b.y, b.w, b.h, b.x, b.y);
    const int k = item - kHFirstThumb;
    if (!SceneExists(k)) return;
    const bool hover = item == m_nHovered;
    const std::uint32_t mode = hover && pressed ? 0u : hover ? 0x40000000u : 0x80000000u;
    // A seen scene shows its cell from the page picture; an unseen one shows the shared unseen
    // picture.
    if (m_bItemSeen[k]) TintBlt32(mode, b.w, b.h, target, b.x, b.y, m_PagePicture, b.normalX, b.normalY, 0);
    else TintBlt32(mode, b.w, b.h, target, b.x, b.y, m_Unseen, 0, 0, 1);
    return;
  }
  auto record = [&] {
    const int cx = pressed ? b.pressedX : item == m_nHovered ? b.hoverX : b.normalX;
    const int cy = pressed ? b.pressedY : item == m_nHovered ? b.hoverY : b.normalY;
    DrawLayoutLook(b, cx, cy, m_Background, m_Chips, target);
  };
  if (item == kHReturn) {
    record();
    return;
  }
  // When there is only one category or one page, its tabs or buttons are not drawn at all.
  if (!Hoverable(item)) return;
  record();
  const bool current = item < kHFirstPage ? item == m_nCategory : item - kHFirstPage == m_nPage;
  // The current category or page gets the layout's own button drawn over its look.
  if (current) DrawLayoutButton(b, m_Background, m_Chips, target);
}

void CHMode::DrawButton(int item, bool pressed) { DrawButtonTo(item, pressed, m_ScreenView); }

void CHMode::DrawAllButtons() {
  for (int i = 0; i < kHFirstThumb + 9; ++i) DrawButton(i, false);
}

void CHMode::ComposePage(CBuffer& target) {
  CopyPixelRect(target, m_Background, 0, 0, kScreenW, kScreenH, 0, 0);
  for (int i = 0; i < kHFirstThumb + 9; ++i) DrawButtonTo(i, false, target);
}

void CHMode::DrawPage() {
  ComposePage(m_ScreenView);
  RedrawAll();
}

bool CHMode::Fade(const CBuffer& source, int first, int step, bool withMusic) {
  if (m_bNoEffect) return true;
  for (int i = 0, a = first; i < 7; ++i, a += step) {
    const std::uint32_t start = pl::TickMs();
    if (!PumpAndPace()) return false;
    MultiplyBlt32(m_ScreenView, source, 0, 0, kScreenW, kScreenH, 0, 0, a);
    // The music level follows the picture, step by step: 31, 63, … 223.
    if (withMusic) SetFadeBgmVolume(31 + 32 * i, m_nBgmVolume);
    RedrawAll();
    while (pl::TickMs() - start < kFadeStepMs) {
      if (!PumpAndPace()) return false;
    }
    // Unlike CEndMode, this check comes after the step's wait, so the step that was drawn gets its
    // full time.
    if (CheckKey(KEY_CTRL)) return true;
  }
  return true;
}

void CHMode::DrawPageToWork() {
  ComposePage(m_Work);
  if (!Fade(m_Work, 32, 32, false)) return;
  // The fade stops at 224, so the full-strength page is copied in after it.
  CopyPixelRect(m_ScreenView, m_Work, 0, 0, kScreenW, kScreenH, 0, 0);
  RedrawAll();
}

void CHMode::FadeOut(bool withMusic) {
  CopyPixelRect(m_Work, m_ScreenView, 0, 0, kScreenW, kScreenH, 0, 0);
  Fade(m_Work, 224, -32, withMusic);
  // The screen is blacked out even when the fade ended on a quit.
  FillRect32(m_ScreenView, 0, 0, kScreenW, kScreenH, 0);
  RedrawAll();
  if (!withMusic) return;
  // Only after a replay fade is the music stopped completely.
  SetFadeBgmVolume(255, m_nBgmVolume);
  // The replay starts without music of its own: the switch on the settings
  // screen must not bring the gallery's music back.
  if (m_pScript) {
    if (ValueNode* v = m_pScript->m_Root.m_Vars.Find("bgm"); v && v->type == VT_TEXT) v->SetText("");
  }
}

// ------------------------------------------------------------ decide and cancel

void CHMode::SetResult(std::int32_t value) {
  // With a script engine the result goes into its register and SetResultValue is not used.
  if (m_pScript) {
    if (ValueNode* reg = m_pScript->Reg()) reg->SetInt(value);
    return;
  }
  SetResultValue(value);
}

void CHMode::OnDecide() {
  const int h = m_nHovered;
  const bool currentTab = h < kHFirstPage && h == m_nCategory;
  // No press look or release wait is given when nothing is hovered or the tab is already the
  // current one.
  if (h != kNoItem && !currentTab) {
    DrawButton(h, true);
    RedrawAll();
    WaitKeyRelease(*this, KEY_ENTER);
  }
  if (h < kHFirstPage) {
    if (!currentTab) {
      m_nCategory = h;
      if (LoadSceneList()) {
        m_nPage = 0;
        m_nPageCount = (m_nScenes + 8) / 9;
      } else {
        m_nPage = 0;
        // An unreadable list leaves the new category with no pages, so only return stays usable.
        m_nPageCount = 0;
      }
      UpdateButtonStates();
      // LoadPicture has already ended the screen when it fails.
      if (!LoadPicture(true) || !LoadPicture(false)) return;
      DrawPage();
    }
  } else if (h < kHReturn) {
    m_nPage = h - kHFirstPage;
    UpdateButtonStates();
    // Only the page picture changes, so the buttons are redrawn over the background that is
    // already there.
    if (!LoadPicture(false)) return;
    DrawAllButtons();
  } else if (h == kHReturn) {
    SetResult(-1);
    FadeOut(false);
    m_bLoop = 0;
  } else if (h < kHFirstThumb + 9) {
    StartReplay();
  }
  RedrawAll();
  // Enter is waited out while the message pump runs, so one press does not act twice.
  while (CheckKey(KEY_ENTER) && PumpAndPace()) {
  }
}

void CHMode::StartReplay() {
  // For example, slot 4 on page 2 gives scene 9·2 + 4 = 22.
  const int s = 9 * m_nPage + m_nHovered - kHFirstThumb;
  // A missing or unseen scene starts nothing; the page is redrawn and the gallery stays open.
  if (s < 0 || s >= m_nScenes || m_Records[static_cast<std::size_t>(s)].seen != 1) {
    DrawAllButtons();
    return;
  }
  SetResult(m_Records[static_cast<std::size_t>(s)].scene);
  FadeOut(true);
  m_bLoop = 0;
  // Marks the replay as started, so EndRun keeps this page and category.
  m_bStarted = 1;
}

void CHMode::OnCancel() {
  // Cancel does what the return button does; the key is waited out before and after.
  WaitKeyRelease(*this, KEY_SPACE);
  SetResult(-1);
  FadeOut(false);
  m_bLoop = 0;
  WaitKeyRelease(*this, KEY_SPACE);
}

// ------------------------------------------------------------ cursor keys

int CHMode::FirstEnabledThumbUp() const {
  // Tries these three controls in turn and gives the first one that is enabled.
  for (int t : {27, 24, 21}) {
    if (m_Buttons[t].user0 == 1) return t;
  }
  return kNoItem;
}

int CHMode::TargetUp() const {
  const int h = m_nHovered;
  if (h == kNoItem) return kHFirstThumb;
  if (h < kHFirstPage) return h == 0 ? kNoItem : h - 1;
  if (h < kHReturn) return FirstEnabledThumbUp();
  if (h == kHReturn) return m_nPageCount >= 2 ? kHFirstPage + m_nPage : FirstEnabledThumbUp();
  // Thumbnails go up one row of three, and the top row has no target above it.
  if (h < kHFirstThumb + 3) return kNoItem;
  return h - 3;
}

int CHMode::TargetDown() const {
  const int h = m_nHovered;
  if (h == kNoItem) return kHFirstThumb;
  if (h < kHFirstPage) return h + 1 >= m_nCategoryCount ? kNoItem : h + 1;
  if (h < kHReturn) return kHReturn;
  if (h == kHReturn) return kNoItem;
  // A thumbnail in the first two rows moves down a row when the slot below is enabled; otherwise
  // the current page's button is the target.
  if (h < kHFirstThumb + 6 && m_Buttons[h + 3].user0 == 1) return h + 3;
  return CurrentPageItem();
}

int CHMode::TargetLeft() const {
  const int h = m_nHovered;
  if (h == kNoItem) return kHFirstThumb;
  if (h < kHFirstPage) return kNoItem;
  if (h < kHReturn) return h == kHFirstPage ? kNoItem : h - 1;
  if (h == kHReturn) return kNoItem;
  // Left from the first column goes to the current category's tab. For example, slot 4 goes to
  // slot 3, and slot 3 goes to the tab.
  return (h - kHFirstThumb) % 3 == 0 ? m_nCategory : h - 1;
}

int CHMode::TargetRight() const {
  const int h = m_nHovered;
  if (h == kNoItem) return kHFirstThumb;
  if (h < kHFirstPage) return kHFirstThumb;
  // Right stops at the last existing page.
  if (h < kHReturn) return h - kHFirstPage + 1 >= m_nPageCount ? kNoItem : h + 1;
  if (h == kHReturn) return kNoItem;
  return (h - kHFirstThumb) % 3 == 2 ? kNoItem : h + 1;
}

void CHMode::CursorKey(std::uint32_t bit, int target) {
  WaitKeyRelease(*this, bit);
  // The cursor moves to the target's centre only when the target is enabled. The next Update then
  // finds it there as the hovered control.
  if (target >= 0 && target < kHFirstThumb + 9 && m_Buttons[target].user0 == 1) {
    SetLogicalCursorPos(LayoutCenter(m_Buttons[target]));
  }
  WaitKeyRelease(*this, bit);
}

void CHMode::OnUp() { CursorKey(KEY_UP, TargetUp()); }
void CHMode::OnDown() { CursorKey(KEY_DOWN, TargetDown()); }
void CHMode::OnLeft() { CursorKey(KEY_LEFT, TargetLeft()); }
void CHMode::OnRight() { CursorKey(KEY_RIGHT, TargetRight()); }
