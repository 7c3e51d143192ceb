// The whole program under test: a scratch working directory holding every shipped data
// file, a clock that moves only when the loop sleeps, and an empty scripted touch panel.
#pragma once

#include "tests/support/test_support.h"

class ProgramTest : public SdlTest {
 protected:
  void SetUp() override;
  void TearDown() override;  // drops the present hook and puts SDL's clock back
};
