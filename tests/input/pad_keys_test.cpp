#include <string>

#include "input/input.h"
#include "platform/pad_keys.h"
#include "tests/support/test_support.h"

namespace {

struct PadKeyCase {
  SDLKey key;
  int button;
  uint32_t bit;
};

const PadKeyCase PAD_KEYS[] = {
    {SDLK_l, 10, KEY_L},           {SDLK_r, 11, KEY_R},          {SDLK_RETURN, 8, KEY_START},
    {SDLK_BACKSPACE, 9, KEY_SELECT}, {SDLK_PLUS, 16, KEY_VOLUP},   {SDLK_EQUALS, 16, KEY_VOLUP},
    {SDLK_KP_PLUS, 16, KEY_VOLUP}, {SDLK_MINUS, 17, KEY_VOLDOWN}, {SDLK_KP_MINUS, 17, KEY_VOLDOWN},
    {SDLK_k, 18, KEY_CLICK},
};

SDL_Event KeyEvent(bool down, SDLKey key) {
  SDL_Event event = {};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = key;
  return event;
}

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

TEST_F(PadKeysTest, EachKeyBecomesAButtonEventOfPadZero) {
  for (const PadKeyCase& padKey : PAD_KEYS) {
    SCOPED_TRACE("key " + std::to_string(padKey.key));
    for (bool down : {true, false}) {
      SDL_Event event = KeyEvent(down, padKey.key);
      PadKeysTranslate(&event);
      EXPECT_EQ(down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP, event.type);
      EXPECT_EQ(0, event.jbutton.which);
      EXPECT_EQ(padKey.button, event.jbutton.button);
      EXPECT_EQ(down ? SDL_PRESSED : SDL_RELEASED, event.jbutton.state);
    }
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

TEST_F(PadKeysTest, OtherEventsPassUnchanged) {
  const SDLKey OTHER_KEYS[] = {SDLK_UP, SDLK_SPACE, SDLK_z, SDLK_x, SDLK_ESCAPE, SDLK_q, SDLK_a, SDLK_TAB};
  for (SDLKey key : OTHER_KEYS) {
    for (bool down : {true, false}) {
      SDL_Event event = KeyEvent(down, key);
      SDL_Event before = event;
      PadKeysTranslate(&event);
      EXPECT_EQ(0, memcmp(&before, &event, sizeof event)) << "key " << key;
    }
  }
  // a mouse event that carries a pad key's bytes is still no key
  SDL_Event motion = KeyEvent(true, SDLK_l);
  motion.type = SDL_MOUSEMOTION;
  SDL_Event before = motion;
  PadKeysTranslate(&motion);
  EXPECT_EQ(0, memcmp(&before, &motion, sizeof motion));
}
