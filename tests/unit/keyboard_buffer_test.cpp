// The BIOS keyboard buffer of 15 keystrokes and the machine's queue behind
// it: a burst larger than the buffer reaches the program whole and in order,
// with the mouse input that came among it still in its place.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/headless/headless.h"

namespace {

class KeyboardBuffer : public ::testing::Test {
  protected:
    void SetUp() override { headless::reset(); }
};

TEST_F(KeyboardBuffer, HoldsFifteenKeysAndTheRestWaitInOrder) {
    std::string burst;
    for (int i = 0; i < 300; ++i) {
        burst += static_cast<char>('a' + i % 26);
    }
    headless::text(burst);
    delayMs(1); // the burst arrives while the program is not reading
    EXPECT_EQ(headless::pc().keyboard.count(), Keyboard::capacity);
    std::string read;
    while (keyReady()) {
        read += static_cast<char>(readKey());
    }
    EXPECT_EQ(read, burst);
}

TEST_F(KeyboardBuffer, MouseInputBehindWaitingKeysKeepsItsPlace) {
    headless::text(std::string(Keyboard::capacity + 5, 'k'));
    headless::mouseToCell(40, 12);
    headless::key('z');
    delayMs(1);
    // The move came after keys that have no room yet: the driver has not
    // seen it.
    EXPECT_NE(headless::pc().mouse.x, 8 * 39);
    for (std::size_t i = 0; i < Keyboard::capacity + 5; ++i) {
        EXPECT_EQ(readKey(), 'k');
    }
    EXPECT_EQ(readKey(), 'z');
    EXPECT_EQ(headless::pc().mouse.x, 8 * 39);
    EXPECT_EQ(headless::pc().mouse.y, 8 * 11);
}

TEST_F(KeyboardBuffer, BreakActsAheadOfKeysStillWaiting) {
    EXPECT_EXIT(
        {
            headless::text(std::string(40, 'k'));
            headless::breakKey();
            delayMs(1);
        },
        testing::ExitedWithCode(130), "");
}

} // namespace
