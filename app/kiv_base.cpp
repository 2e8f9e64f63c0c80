#include "app/kiv_base.h"

#include <span>

#include "engine/global_file.h"
#include "engine/script_box.h"
#include "engine/system_commands.h"
#include "engine/variable_commands.h"
#include "framework/app_base.h"
#include "framework/display_mode.h"
#include "framework/globals.h"
#include "framework/sjis.h"
#include "framework/key_manager.h"
#include "graphics/font_list.h"
#include "graphics/virtual_screen.h"
#include "platform/display.h"
#include "platform/resources.h"
#include "scene/backlog_view.h"
#include "scene/effect_commands.h"
#include "scene/presentation.h"
#include "scene/scene_waits.h"
#include "scene/scene_draw_hooks.h"
#include "scene/show_commands.h"
#include "scene/sound_commands.h"
#include "screens/bgm_mode.h"
#include "screens/bland_logo.h"
#include "screens/cg_mode.h"
#include "screens/config_mode.h"
#include "screens/end_mode.h"
#include "screens/h_mode.h"
#include "screens/movie_mode.h"
#include "screens/save_mode.h"
#include "sound/sound_system.h"

namespace {

// The caption until the script names the game (`title`): the name the
// build gave the program (its "TEXT" "TITLE" resource), or the engine's.
std::string GameTitle() {
  const std::span<const std::uint8_t> res = pl::FindResource("TEXT", "TITLE");
  std::string utf8(reinterpret_cast<const char*>(res.data()), res.size());
  while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r')) utf8.pop_back();
  if (utf8.empty()) utf8 = "kivzo";
  // The caption is a 64-byte field of the save data.
  return sjis::CutBounded(pl::Utf8ToCp932(utf8), 63);
}

}  // namespace

CKivBase::CKivBase(CAppBase& app)
    : m_pBlandLogo(std::make_unique<CBlandLogo>()),
      m_pSaveMode(std::make_unique<CSaveMode>()),
      m_pMsgMode(std::make_unique<CMsgMode>()),
      m_pEndMode(std::make_unique<CEndMode>()),
      m_pCgMode(std::make_unique<CCGMode>()),
      m_pBgmMode(std::make_unique<CBGMMode>()),
      m_pMovieMode(std::make_unique<CMovieMode>()),
      m_pHMode(std::make_unique<CHMode>()),
      m_pConfigMode(std::make_unique<CConfigMode>()),
      m_BlandLogo(*m_pBlandLogo),
      m_SaveMode(*m_pSaveMode),
      m_MsgMode(*m_pMsgMode),
      m_EndMode(*m_pEndMode),
      m_CgMode(*m_pCgMode),
      m_BgmMode(*m_pBgmMode),
      m_MovieMode(*m_pMovieMode),
      m_HMode(*m_pHMode),
      m_ConfigMode(*m_pConfigMode),
      m_App(app),
      m_Scene(*this),
      m_Script(&m_Scene),
      m_Text(m_Script, m_Tables, &m_TextHost) {
  // The tables are built with the object, as the engine has always done:
  // 16 MB of blend table before the first frame.
  m_pBlendTables = MakeBlendTables();
}

namespace {
// The engine object that last put itself into the presentation words.
CKivBase* g_pRunning = nullptr;
}  // namespace

CKivBase* CKivBase::Running() {
  return g_pRunning && Presentation().m_pEngine == static_cast<ISceneHost*>(g_pRunning) ? g_pRunning : nullptr;
}

CKivBase::~CKivBase() {
  if (Scene().m_pHost == &SceneWaits()) Scene().m_pHost = nullptr;
  if (GetWeather() == &m_Weather) SetWeatherLayers(nullptr, nullptr);
}

int CKivBase::Init(CKeyManager* pKeyManager, pl::Window* hWnd, void* hInstance) {
  // 1.
  m_hWnd = hWnd;
  m_pKeyManager = pKeyManager;
  // 2. Linux is a supported platform: the platform warning never shows.
  m_bSupportedPlatform = 1;
  // 3.-4.
  SetupPaths();
  // 5. A failure has shown its warning; start-up goes on.
  EnsureSaveFolder(nullptr);
  // 6. The save screen's comment fields arrive with that screen.
  // 7.
  if (!InitApplication(hWnd, hInstance)) return 0;
  // 8.
  StartEngine(hWnd);
  // 9.
  m_MovieMode.StartPlayer(hWnd);
  // 10.
  m_pBackBuffer = std::make_unique<CBuffer>();
  if (m_pBackBuffer->Create(1, 1024, 600, GetMmxFlag()) != 0) {
    ShowWarning(SJ("各モードのセカンダリサーフェース生成に失敗しました"));
    Cleanup();
    return 0;
  }
  // 11.
  if (m_pKeyManager) {
    ReleaseScopedLock lock(m_pKeyManager->m_Mouse.Lock());
    m_pKeyManager->m_Mouse.m_bGlide = Settings().m_bKeyOption;
  }
  m_nMode01 = Settings().m_nMode01 == 1 ? 1 : 0;
  ApplyMode01();
  // 12.
  m_Weather.Create(&Settings().m_bNoEffect);
  m_Overlay.SetNoEffect(&Settings().m_bNoEffect);
  SetWeatherLayers(&m_Weather, &m_Overlay);
  m_bQuit = 0;
  return 1;
}

void CKivBase::SetupPaths() {
  m_Path.SetPath(pl::GetModuleFileName());
  m_bVoiceArc = 1;
  m_Path2.SetPath(pl::GetModuleFileName());
  m_strProgramFolder = m_Path.GetFolder();
  // The folder may come with its trailing backslash; the paths below add it.
  while (!m_strProgramFolder.empty() && m_strProgramFolder.back() == '\\') m_strProgramFolder.pop_back();
  m_strVoiceArcPath = m_strProgramFolder + "\\CV.AOS";
  m_Script.m_strProgramFolder = m_strProgramFolder;
}

int CKivBase::EnsureSaveFolder(const char* subFolder) {
  // The save folder itself is placed by the platform: beside the program,
  // or in the player's own data folder when the game's folder takes no
  // files.
  if (!subFolder && pl::PlaceSaveFolder()) return 1;
  std::string path = m_strProgramFolder + "\\save";
  if (subFolder) path += std::string("\\") + subFolder;
  if (pl::FolderExists(path)) return 1;
  if (pl::CreateFolder(path)) return 1;
  ShowWarning(FormatText(SJ("指定のフォルダ %s が作成できません。"), pl::DisplayPath(path).c_str()).c_str());
  return 0;
}

int CKivBase::InitApplication(pl::Window* hWnd, void*) {
  // 1.-3.
  m_Script.m_strCaption = GameTitle();
  m_Script.m_strChapter.clear();
  pl::SetWindowText(hWnd, WindowCaption(m_Script));
  // 4.
  if (pl::GetScreenBitsPerPixel() == 8) {
    pl::MessageBox(nullptr, SJ("65536色以上のカラーモードでお楽しみ下さい。"), SJ("中止"), pl::MB_OK);
    return 0;
  }
  // 5.
  m_SaveData.LoadAtStart(m_Script);
  Scene().m_bStepReady = 0;
  // 6. A desktop exactly 1024 wide plays on the whole screen.
  int sw = 0, sh = 0;
  pl::GetScreenSize(&sw, &sh);
  if (GetDisplayMode() == 0 && sw == 1024) SetDisplayModeWord(2);
  // 7.
  m_pMenu = pl::LoadMenu(kMainMenu);
  SetMenuHandle(m_pMenu.get());
  if (GetDisplayMode() == 0 && m_pMenu) {
    pl::SetMenu(hWnd, m_pMenu.get());
    pl::DrawMenuBar(hWnd);
    SetMenuAttached(true);
  }
  // 8.
  BuildFontList();
  m_SaveData.ProbeSaveSlots(m_Script);
  return 1;
}

void CKivBase::StartEngine(pl::Window* hWnd) {
  // 1.-2. Every script list emptied, the reserved variables, the named
  // constants and the control stack's "top".
  m_Script.Reset();
  // 3. A missing archive is no error: its reader stays empty.
  m_GrpArc.Open(m_strProgramFolder + "\\GRP.AOS");
  m_ScrArc.Open(m_strProgramFolder + "\\SCR.AOS");
  m_CvArc.Open(m_strVoiceArcPath);
  m_CvArc.Close();
  m_BgmArc.Open(m_strProgramFolder + "\\BGM.AOS");
  m_SeArc.Open(m_strProgramFolder + "\\SE.AOS");
  m_Script.m_pScriptArc = &m_ScrArc;
  // 4.
  if (CSoundSystem* snd = GetSoundSystem()) snd->InitDirectSound(hWnd);
  // 5.-6.
  CreateVirtualScreens(hWnd);
  // The message font at the size "system.dat" kept, measured before any
  // text can be drawn: a script that names no other font, or names this
  // one, draws with it (the brand logo and every screen give it back when
  // they end).
  m_Script.m_nLetterSpacing = m_Scene.SetScreenFont(m_Script.m_nTextSize);
  // 7.
  if (GetDisplayMode() != 0) EnterDisplayModeAtStart(hWnd);
  // 8.
  if (VirtualScreen* s = GetPresentedScreen()) ClearVirtualScreen(s, 0);
  pl::ShowWindow(hWnd, pl::SW_HIDE);
  // 9. The object tables; their records are made by the script's commands.
  SetObjectTables(&m_Tables);
  InstallObjectCommands(m_Script);
  InstallShowCommands(m_Script);
  InstallEffectCommands(m_Script);
  {
    ScenePresentation& look = Presentation();
    look.m_pText = &m_Text;
    look.m_pScript = &m_Script;
    look.m_pSettings = &m_SaveData.m_Settings;
    look.m_pEngine = this;
    g_pRunning = this;
  }
  // After the presentation words: the channels take their volumes from the
  // settings they point at.
  InstallSoundCommands(m_Script);
  SetMovieSoundSettings({&Settings().m_bBgm, &Settings().m_nBgmVolume});
  SetCommentFieldMover([](bool leavingMode1) {
    if (CKivBase* engine = Running()) engine->m_SaveMode.MoveCommentText(leavingMode1);
  });
  m_Tables.m_pGraphicsArc = &m_GrpArc;
  m_Tables.m_nWindowOpacity = Settings().m_nWindowOpacity;
  InstallSceneDrawHooks();
  // 10. Done by the reset above.
  // 11.
  m_pMulDiv255 = std::make_unique<CMulDiv255Table>();
  BuildMulDiv255Table(*m_pMulDiv255);
  // 12.
  m_Script.m_bSaveEnabled = 0;
  m_Script.m_bLoadEnabled = 0;
  // 13.
  Scene().m_pHost = &SceneWaits();
  m_Script.StartScript("START");
  // 14.
  Scene().m_pfnFrameHook = &ResetAllWindows;
  m_bEngineStarted = true;
}

void CKivBase::ApplyMode01() {
  m_nMode01 = m_nMode01 == 1 ? 1 : 0;
  DeclareGlobals(m_Script, FormatText("(%%Mode01, %d)", m_nMode01));
}

void CKivBase::FirstRun() {
  // 1.-2. A picture that is missing has been told; the run goes on
  // without it.
  LoadScenePictures(&m_GrpArc);
  // 3.-5. The brand logo, before any script line.
  m_bScreenRunning = 1;
  SetScreenMenuItems(true, false);
  if (VirtualScreen* shown = GetPresentedScreen(); shown && m_pBackBuffer) {
    m_BlandLogo.m_pBlendTable = m_pBlendTables.get();
    m_BlandLogo.m_pGraphicsArc = &m_GrpArc;
    IWinHookList* hooks = m_App.m_pWindow ? &m_App.m_pWindow->Hooks() : nullptr;
    m_BlandLogo.Run(m_hWnd, DescribeScreen(shown), DescribeBuffer(*m_pBackBuffer), m_pKeyManager, hooks);
    m_BlandLogo.LeaveHookList();
    if (m_BlandLogo.m_bClosed) pl::PostMessage(m_hWnd, pl::WM_CLOSE, 0, 0);
  }
  if (m_bQuit) return;
  m_bScreenRunning = 0;
  SetScreenMenuItems(false, false);
}

void CKivBase::Cleanup() {
  ShutdownEngine();
  if (GetWeather() == &m_Weather) SetWeatherLayers(nullptr, nullptr);
  m_Weather.Destroy();
  m_Overlay.Free();
  ReleaseScenePictures();
  m_pBackBuffer.reset();
}

void CKivBase::ShutdownEngine() {
  if (!m_bEngineStarted) {
    // A start that stopped early still gives its menu back.
    if (m_hWnd && pl::GetMenu(m_hWnd) == m_pMenu.get()) pl::SetMenu(m_hWnd, nullptr);
    if (GetMenuHandle() == m_pMenu.get()) SetMenuHandle(nullptr);
    m_pMenu.reset();
    return;
  }
  m_bEngineStarted = false;
  // 1. The `avi` movie first: it plays on the sound device.
  StopAvi();
  if (CSoundSystem* snd = GetSoundSystem()) snd->ShutdownDirectSound();
  // Nothing plays any more: the requests forget what they played, so that
  // the same music named at the next start plays again.
  ResetSoundRequests();
  // 2.
  m_SaveData.SaveAtShutdown(m_Script);
  // 3.
  m_pMulDiv255.reset();
  m_Tables.FreeAll();
  // The backlog view is the process's, not the engine's: left open over the
  // freed backlog, a later run in this process would start inside it, with
  // the title item refused and the wheel paging a view of records long gone.
  m_Text.ClearBacklog();
  ResetBacklogView();
  m_Script.Reset();
  // 4.
  if (m_hWnd && pl::GetMenu(m_hWnd) == m_pMenu.get()) pl::SetMenu(m_hWnd, nullptr);
  if (GetMenuHandle() == m_pMenu.get()) SetMenuHandle(nullptr);
  m_pMenu.reset();
  SetMenuAttached(false);
  FreeVirtualScreens();
  // 5.
  if (m_hWnd) pl::SetFullscreen(m_hWnd, pl::FullscreenKind::Off);
  // 6.
  if (Scene().m_pHost == &SceneWaits()) Scene().m_pHost = nullptr;
  if (Presentation().m_pEngine == static_cast<ISceneHost*>(this)) {
    ResetPresentation();
    // The tone of `mono` is the scene's too: a later run starts without it.
    SetSpriteTone(0);
  }
  if (g_pRunning == this) g_pRunning = nullptr;
  SetMovieSoundSettings({});
  SetCommentFieldMover(nullptr);
  pl::PostQuitMessage(0);
}

