// The scene's answers to its wait driver: the resets, the skip's page
// clear, the reveal's step and the automatic click are the scene's own work,
// done here on the object tables, the message text and the layers. Only
// running a script line goes up to the engine object.
#pragma once
#include "scene/pending.h"

// The driver's host while the engine runs (Scene().m_pHost).
IWaitHost& SceneWaits();
