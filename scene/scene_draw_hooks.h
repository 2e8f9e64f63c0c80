// The answers the scene gives to the layer drawing: which record is the
// background and which the last normal sprite, the window opacity, and
// what lies under a window button.
#pragma once

// Sets the scene's hooks, keeping those other parts have set.
void InstallSceneDrawHooks();

// The weather and overlay layers and the `raster` wave take one step a
// render tick: the tick calls this first; the first drawing of each that
// asks for a step after it moves it on; every other drawing shows it where
// it is.
void BeginLayerTick();
