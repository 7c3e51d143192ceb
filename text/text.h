// Status text overlay: short lines queued during a frame with TextPrint and drawn
// in a column at the top-left corner, over the sprites, by TextDraw. Lines last one frame.
#pragma once

struct Screen;
struct SDL_Surface;

const int TEXT_MAX_LINES = 20;   // the 21st line of a frame is dropped
const int TEXT_LINE_SIZE = 128;  // a line keeps at most 127 characters
const int TEXT_GLYPH_SIZE = 8;   // glyphs are 8 x 8 pixels

void TextInit(Screen* screen, int width, int height, int depth);  // loads "ascii.bmp"; off for the run if that fails
void TextQuit();                                                  // frees the surfaces, switches the overlay off
void TextPrint(const char* line);                                 // queues a line for this frame, cut to 127 characters
void TextDraw(Screen* screen);     // draws the queue onto the display and empties it; nothing while off
// Draws a text with the overlay's font straight onto a surface, black left see-through;
// nothing while the overlay is off.
void TextDrawAt(SDL_Surface* target, int x, int y, const char* text);
void TextFormatInt(int value, char* buffer);  // "%d" into a buffer of 127 bytes
void TextFormatHex(int value, char* buffer);  // "%x" into a buffer of 127 bytes

int TextEnabled();                   // 1 while the overlay draws
int TextLineCount();                 // lines queued so far in this frame
const char* TextLine(int index);     // a queued line, or null outside 0..TextLineCount()-1
