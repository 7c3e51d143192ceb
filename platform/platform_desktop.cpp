#include "platform/platform.h"

PlatformInfo PlatformDescribe() { return {"desktop", "mouse", 1, 1}; }
