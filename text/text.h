// Status text overlay: short lines queued during a frame with TextPrint or TextPrintf and
// drawn in a column at the top-left corner of the display, over the sprites, by TextDraw.
// Lines last one frame.
#pragma once

#include <SDL/SDL.h>

const int TEXT_MAX_LINES = 20;   // the 21st line of a frame is dropped
const int TEXT_LINE_SIZE = 128;  // a line keeps at most 127 characters
const int TEXT_GLYPH_SIZE = 8;   // glyphs are 8 x 8 pixels

// Loads "ascii.bmp" from the data folder (platform/data_folder.h) in the display's pixel format;
// the overlay is off for the run if that fails.
void TextInit(SDL_Surface* display, int width, int height, int depth);
void TextQuit();                   // frees the surfaces, switches the overlay off
void TextPrint(const char* line);  // queues a line for this frame, cut to 127 characters
// Formats a line into the one shared status buffer, at most 126 characters, and queues it.
void TextPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TextDraw(SDL_Surface* display);  // draws the queue onto the display and empties it; nothing while off
// Draws a text with the overlay's font straight onto a surface, black left see-through;
// nothing while the overlay is off.
void TextDrawAt(SDL_Surface* target, int x, int y, const char* text);
void TextFormatInt(int value, char* buffer);  // "%d" into a buffer of 127 bytes
void TextFormatHex(int value, char* buffer);  // "%x" into a buffer of 127 bytes
