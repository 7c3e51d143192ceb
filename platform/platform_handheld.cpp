#include "platform/platform.h"

PlatformInfo PlatformDescribe() { return {"handheld", "/dev/touchscreen/wm97xx", 0, 0}; }
