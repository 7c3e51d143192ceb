#include "screen/rotozoom.h"

#include "screen/screen.h"

// Placeholder until the turning path lands: scaled and turned sprites are skipped.
const int SinTable[TRIG_TABLE_SIZE] = {};
const int CosTable[TRIG_TABLE_SIZE] = {};

void SpriteDrawRotoZoom(Screen*, const Sprite*) {}
