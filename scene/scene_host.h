// What the scene asks of the running engine object above it, its one road
// up: the blocking loops of its commands, one pump-and-pace pass, the sound
// archives, the screens its window buttons open, the movie screen, the
// title item of the main menu and the next script line. The engine object
// implements it; the scene reaches it through the presentation words (null
// when a test runs the scene without the engine object).
#pragma once
#include <cstdint>
#include <string>

class CArc;

class ISceneHost {
 public:
  virtual ~ISceneHost() = default;

  // A script command's own blocking loop runs between these (a return to
  // the title chosen meanwhile waits until the last such loop has ended).
  virtual void EnterCommandLoop() = 0;
  virtual void LeaveCommandLoop() = 0;
  // One pump-and-pace pass; 0 once the program is quitting.
  virtual int PumpAndPace() = 0;

  // The music, sound-effect and voice archives.
  virtual CArc& MusicArchive() = 0;
  virtual CArc& EffectArchive() = 0;
  virtual CArc& VoiceArchive() = 0;

  // Whether the player may choose the return to the title now (not while
  // the backlog is open).
  virtual void AllowTitleReturn(bool allowed) = 0;

  // The screens and slots the window buttons reach: 0 when nothing
  // opened or nothing was done.
  virtual int RunSaveMode() = 0;
  virtual int RunLoadMode() = 0;
  virtual int RunConfigMode() = 0;
  virtual int QuickSave() = 0;
  virtual int QuickLoad() = 0;
  // The `movie` command's blocking movie screen: the movie's game path and
  // where its picture goes. False when the file could not be opened as a
  // movie (the screen has shown its box).
  virtual bool PlayMovie(const std::string& path, std::int32_t x, std::int32_t y) = 0;

  // One line of the story, when nothing is pending (the wait driver's last
  // step): the interpreter's, or the end of a game without its story.
  virtual void RunScriptLine() = 0;
};
