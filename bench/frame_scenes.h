// The four scenes whose frames are measured, run as the whole program runs them (the
// frame functions of app/app.h) on a clock that does not sleep, the pen played through the
// scripted touch panel: demo one's start view, its play view with the pen up, its square
// turned by the pen every frame, and demo two's disc gliding.
#pragma once

#include "app/app.h"

const int FRAME_SCENE_COUNT = 4;
extern const char* const FRAME_SCENES[FRAME_SCENE_COUNT];  // start, play, turn, glide

// Starts the program from the data files in the working directory (SDL already started),
// runs the frames that lead into the scene and queues the pen of `frames` more; false for
// an unknown scene or a program that does not start. Later frames repeat the last pen.
bool FrameSceneStart(AppLoop* loop, const char* scene, int frames);
void FrameSceneFrame(AppLoop* loop);  // one frame: logic, then drawing
