#include "platform/platform.h"

#include "platform/touch_sources.h"

PlatformInfo PlatformDescribe() {
  const char* source = TouchSourceName();
  return {"handheld", source != nullptr ? source : TOUCH_RAW_PATH, 0, 0};
}
