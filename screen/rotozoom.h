// The turning path: draws a scaled or turned sprite through a 16-bit target surface, kept
// for later sprites of the same side, with 10-bit fixed point and tables of whole-degree
// sines and cosines.
#pragma once

struct Screen;
struct Sprite;

const int TRIG_TABLE_SIZE = 361;
extern const int SinTable[TRIG_TABLE_SIZE];  // sin(d) * 1024, truncated, d in whole degrees
extern const int CosTable[TRIG_TABLE_SIZE];

void SpriteDrawRotoZoom(Screen* screen, const Sprite* sprite);
void RotoZoomRelease();  // frees the kept targets
