// Hardware test mode: five pages (pen trace, accuracy targets, pad buttons, sound, and the
// panel's figures with guides: hold, draw along lines, tap) drawn
// on a canvas that covers the demo, which is held still meanwhile. CLICK opens and closes
// it, L and R turn the pages; the status column stays over it.
#pragma once

struct ProbeSettings;
struct Screen;
struct TestMode;

enum {
  TEST_PAGE_TRACE = 0,
  TEST_PAGE_ACCURACY = 1,
  TEST_PAGE_PAD = 2,
  TEST_PAGE_SOUND = 3,
  TEST_PAGE_PANEL = 4,
  TEST_PAGES = 5,
};

const int TEST_MODE_SPRITE = 1023;  // the canvas sprite, over every demo sprite

TestMode* TestModeCreate(Screen* screen);  // closed; null when out of memory
void TestModeDestroy(TestMode* mode);      // closes it first; null is ignored
// Opens on the first page with every page fresh; gives 0, or -1 when the canvas cannot be
// made (the mode then stays closed).
int TestModeOpen(TestMode* mode);
void TestModeClose(TestMode* mode);        // hides the canvas and silences the sound page
int TestModeIsOpen(const TestMode* mode);  // 0 for null
int TestModePage(const TestMode* mode);
// One logic step of the open mode, after InputUpdate: L and R turn the pages, the page
// follows the pen and pad and redraws the canvas. now: milliseconds of the frame clock.
void TestModeUpdate(TestMode* mode, unsigned now);
// The panel page's thresholds, panel size and report folder (the probe's options).
void TestModeSetProbe(TestMode* mode, const ProbeSettings& settings);
// Writes the panel page's figures as the probe's report where the settings name a folder.
void TestModeWriteProbeReport(TestMode* mode);
