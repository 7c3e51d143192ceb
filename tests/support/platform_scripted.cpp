#include "platform/platform.h"

PlatformInfo PlatformDescribe() { return {"scripted", "touch script", 0, 0}; }
