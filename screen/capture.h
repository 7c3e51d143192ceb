// Frame capture: saves presented frames as PNG files (through libpng), named by logic step
// ("step-000042.png"; past step 999999 a letter counts the extra digits, "step-a1000000.png",
// so that the names sort in step order), every frame or every Nth. A file that cannot be
// written ends the capture with one message on standard error; the program runs on.
#pragma once

#include <SDL/SDL.h>

struct Screen;

// Into folder dir (made when missing), every `every` steps; -1 with the message printed
// when the folder cannot be made or this build has no PNG writer.
int CaptureStart(const char* dir, int every);
// Every presented frame: counts it and saves it when it is due, or when `keep` asks for it
// (a replayed frame that differs from its recording).
void CapturePresented(Screen* screen, int keep);
void CaptureStop();
int CaptureAvailable();  // 0 in a build without libpng (the handheld's, unless it has it)
// One surface as an 8-bit RGB PNG file; 0, or -1 with errno's reason when it failed.
int CaptureWritePng(SDL_Surface* surface, const char* path);
