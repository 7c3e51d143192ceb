#include <string>

#include "input/input.h"
#include "tests/support/test_support.h"

namespace {

struct PadKeyCase {
  SDLKey key;
  int button;
  uint32_t bit;
};

const PadKeyCase PAD_KEYS[] = {
    {SDLK_l, 10, KEY_L},
    {SDLK_r, 11, KEY_R},
    {SDLK_RETURN, 8, KEY_START},
    {SDLK_BACKSPACE, 9, KEY_SELECT},
    {SDLK_PLUS, 16, KEY_VOLUP},
    {SDLK_EQUALS, 16, KEY_VOLUP},
    {SDLK_KP_PLUS, 16, KEY_VOLUP},
    {SDLK_MINUS, 17, KEY_VOLDOWN},
    {SDLK_KP_MINUS, 17, KEY_VOLDOWN},
    {SDLK_k, 18, KEY_CLICK},
};

}  // namespace

class PadKeysTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    InputInit();
    InputUpdate();
  }
  void TearDown() override {
    InputQuit();
    SdlTest::TearDown();
  }
};

TEST_F(PadKeysTest, EachKeyPressesItsButtonOfPadZero) {
  for (const PadKeyCase& padKey : PAD_KEYS) {
    SCOPED_TRACE("key " + std::to_string(padKey.key));
    PushKey(true, padKey.key);
    InputUpdate();
    EXPECT_EQ(1u << padKey.button, PadButtons(0));
    EXPECT_EQ(1u << padKey.button, PadButtonsPressed(0));
    PushKey(false, padKey.key);
    InputUpdate();
    EXPECT_EQ(0u, PadButtons(0));
  }
}

TEST_F(PadKeysTest, EachKeyReachesItsPadBit) {
  for (const PadKeyCase& padKey : PAD_KEYS) {
    SCOPED_TRACE("key " + std::to_string(padKey.key));
    PushKey(true, padKey.key);
    InputUpdate();
    EXPECT_EQ(padKey.bit, PadHeld(0));
    EXPECT_EQ(padKey.bit, PadPressed(0));
    EXPECT_EQ(0u, PadHeld(1));
    PushKey(false, padKey.key);
    InputUpdate();
    EXPECT_EQ(0u, PadHeld(0));
  }
}

TEST_F(PadKeysTest, KeysActAsPadButtons) {
  // a button event rebuilds the direction bits, which drops an arrow key's bit
  PushKey(true, SDLK_UP);
  InputUpdate();
  ASSERT_EQ(KEY_UP, PadHeld(0));
  PushKey(true, SDLK_l);
  InputUpdate();
  EXPECT_EQ(KEY_L, PadHeld(0));
  // START with SELECT quits
  PushKey(true, SDLK_RETURN);
  PushKey(true, SDLK_BACKSPACE);
  InputUpdate();
  EXPECT_EQ(1, InputQuitRequested());
}
