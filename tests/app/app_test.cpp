#include <gtest/gtest.h>

#include "app/app.h"
#include "tests/support/test_support.h"

class AppTest : public SdlTest {};

TEST_F(AppTest, Placeholder) { EXPECT_EQ(33, FRAME_MS); }
