// runMouseMenu on the headless machine, with theMouse set up as the flow
// sets it up: the key table, a click, and both in one pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/menus.h"
#include "app/role.h"
#include "mouse/mouse_device.h"
#include "platform/console.h"
#include "platform/headless/headless.h"
#include "platform/pc/mouse_driver_device.h"

namespace {

constexpr int menuColumn = 54;
constexpr int menuFirstRow = 8;
constexpr std::uint8_t plain = 0x0B;
constexpr std::uint8_t highlight = 0x5B;

struct Key {
    bool extended;
    std::uint8_t code;
};

std::uint8_t itemAttribute(int item) {
    return headless::pc().text.cells[TextScreen::index(menuColumn, menuFirstRow + item) + 1];
}

class MouseMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headless::reset();
        roleChoice = Artist;
        for (int item = 0; item < 4; ++item) {
            consoleGoto(menuColumn, menuFirstRow + item);
            consoleSetAttr(item == 0 ? highlight : plain);
            consolePrint("%s", menuItems[item]);
        }
        // theMouse was built on the machine of the program's start-up; on
        // this fresh one it starts over as the flow finds it.
        theMouse.enabled = 0;
        theMouse.visible = 0;
        theMouse.handlerInstalled = 0;
        theMouse.softCursorActive = 0;
        theMouse.clearQueue();
        theMouse.clearCurrent();
        theMouse.setHandler(0xFF, driverEventEntry);
        theMouse.enable();
        theMouse.setRowRange(0, 199);
        theMouse.show();
    }
    void TearDown() override { theMouse.disable(); }

    MouseDriverDevice& driver() { return headless::pc().mouse; }
};

// Enter returns at once with the mouse still on; the highlighted item is the
// choice. The bytes act alike after a 0 prefix or without one.
TEST_F(MouseMenuTest, KeysMoveTheChoiceAndEnterLeavesTheMouseOn) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
        std::int16_t choice;
    };
    const Case cases[] = {
        {"Enter at once", {}, Artist},
        {"up from artist wraps", {{true, 72}}, Quit},
        {"down four times wraps", {{true, 80}, {true, 80}, {true, 80}, {true, 80}}, Artist},
        {"page down", {{true, 81}}, Quit},
        {"page down, page up", {{true, 81}, {true, 73}}, Artist},
        {"capital P twice", {{false, 'P'}, {false, 'P'}}, Courier},
        {"capital H", {{false, 'H'}}, Quit},
        {"capital Q then I", {{false, 'Q'}, {false, 'I'}}, Artist},
        {"slash and others do nothing", {{false, '/'}, {true, 47}, {false, 'x'}}, Artist},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const Key& k : c.keys) {
            if (k.extended) {
                headless::extendedKey(k.code);
            } else {
                headless::key(k.code);
            }
        }
        headless::enter();
        runMouseMenu();
        EXPECT_EQ(roleChoice, c.choice);
        for (int item = 0; item < 4; ++item) {
            EXPECT_EQ(itemAttribute(item), item == c.choice ? highlight : plain) << item;
        }
        EXPECT_EQ(theMouse.enabled, 1);
        EXPECT_EQ(theMouse.handlerInstalled, 1);
        EXPECT_TRUE(driver().cursorShown());
        EXPECT_EQ(driver().routine, driverEventEntry);
    }
}

// A release over an item chooses it whatever is highlighted, and switches
// the mouse off; the highlight stays where it was.
TEST_F(MouseMenuTest, LeftReleaseOverAnItemChoosesItAndDisablesTheMouse) {
    headless::mouseToCell(72, 10);
    headless::press(LeftButton);
    headless::wait(30);
    headless::release(LeftButton);
    runMouseMenu();
    EXPECT_EQ(roleChoice, Courier);
    EXPECT_EQ(itemAttribute(Artist), highlight);
    EXPECT_EQ(itemAttribute(Courier), plain);
    EXPECT_EQ(theMouse.enabled, 0);
    EXPECT_EQ(driver().routine, nullptr);
    EXPECT_FALSE(driver().cursorShown());
}

// The release is in the event polled at the top of the pass and the key is
// read in the same pass: the key redraws the highlight plain and moves it,
// then the click decides, and no item is left highlighted.
TEST_F(MouseMenuTest, KeyAndReleaseInOnePassBothAct) {
    theMouse.recordEvent(LeftReleased, 0, 8 * (60 - 1), 8 * (11 - 1), 0, 0);
    headless::key('P');
    runMouseMenu();
    EXPECT_EQ(roleChoice, Quit);
    for (int item = 0; item < 4; ++item) {
        EXPECT_EQ(itemAttribute(item), plain) << item;
    }
    EXPECT_EQ(headless::pc().text.currentAttribute, plain);
    EXPECT_EQ(theMouse.enabled, 0);
}

} // namespace
