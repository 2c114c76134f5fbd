// runKeyboardMenu on the headless machine: the choice it leaves for each key
// sequence, the items as they end up drawn, and the flash seen in the frames
// and the machine time.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/menus.h"
#include "app/role.h"
#include "platform/console.h"
#include "platform/headless/headless.h"

namespace {

constexpr int menuColumn = 54;
constexpr int menuFirstRow = 8;
constexpr std::uint8_t plain = 0x0B;
constexpr std::uint8_t highlight = 0x5B;
constexpr std::uint64_t flashNs = 3 * 30 * 1'000'000ull;

// One scripted keystroke: a plain byte, or an extended key's scan code.
struct Key {
    bool extended;
    std::uint8_t code;
};
constexpr Key ext(std::uint8_t scan) {
    return {true, scan};
}
constexpr Key ch(char c) {
    return {false, static_cast<std::uint8_t>(c)};
}

// The attribute an item shows in a frame, or 0 when its cells disagree.
std::uint8_t frameItemAttribute(const Frame& f, int item) {
    const int first = TextScreen::index(menuColumn, menuFirstRow + item) + 1;
    for (int c = 0; c < 21; ++c) {
        if (f.cells[first + 2 * c] != f.cells[first]) {
            return 0;
        }
    }
    return f.cells[first];
}

class KeyboardMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headless::reset();
        roleChoice = Quit; // the menu must start from artist by itself
        // The items as the flow draws them before the menu runs.
        for (int item = 0; item < 4; ++item) {
            consoleGoto(menuColumn, menuFirstRow + item);
            consoleSetAttr(item == 0 ? highlight : plain);
            consolePrint("%s", menuItems[item]);
        }
        headless::pc().presentIfChanged();
        headless::clearFrames();
        start = headless::nowNs();
    }

    // Types `keys` then Enter, all at once, and runs the menu.
    void run(const std::vector<Key>& keys) {
        for (const Key& k : keys) {
            if (k.extended) {
                headless::extendedKey(k.code);
            } else {
                headless::key(k.code);
            }
        }
        headless::enter();
        runKeyboardMenu();
    }

    static std::uint8_t itemAttribute(int item) {
        return headless::pc().text.attribute(menuColumn, menuFirstRow + item);
    }

    std::uint64_t start = 0;
};

TEST_F(KeyboardMenuTest, KeysMoveTheChoiceAndWrap) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
        std::int16_t choice;
        int flashes; // navigation keys taken, plus the flash on entry
    };
    const Case cases[] = {
        {"enter at once", {}, Artist, 1},
        {"down", {ext(ScanDown)}, Coder, 2},
        {"down twice", {ext(ScanDown), ext(ScanDown)}, Courier, 3},
        {"down from quit wraps", {ext(ScanPageDown), ext(ScanDown)}, Artist, 3},
        {"up from artist wraps", {ext(ScanUp)}, Quit, 2},
        {"up twice", {ext(ScanUp), ext(ScanUp)}, Courier, 3},
        {"page down", {ext(ScanPageDown)}, Quit, 2},
        {"page down on quit", {ext(ScanPageDown), ext(ScanPageDown)}, Quit, 3},
        {"page up", {ext(ScanDown), ext(ScanDown), ext(ScanPageUp)}, Artist, 4},
        {"page up on artist", {ext(ScanPageUp)}, Artist, 2},
        {"capital H is up", {ch('H')}, Quit, 2},
        {"capital P is down", {ch('P')}, Coder, 2},
        {"capital Q is page down", {ch('Q')}, Quit, 2},
        {"capital I is page up", {ch('Q'), ch('I')}, Artist, 3},
        {"small letters do nothing", {ch('h'), ch('p'), ch('q'), ch('i')}, Artist, 1},
        {"other keys do nothing",
         {ext(ScanHome), ext(ScanEnd), ext(ScanLeft), ext(ScanRight), ch('x'), ch('7'), ch(' '),
          ch('/'), ch(KeyEscape)},
         Artist,
         1},
        {"ignored keys between moves",
         {ext(ScanDown), ext(ScanHome), ch('a'), ext(ScanDown), ext(ScanF1)},
         Courier,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        run(c.keys);
        EXPECT_EQ(roleChoice, c.choice);
        // Each flash is three 30 ms steps; ignored keys cost no time at all.
        EXPECT_EQ(headless::nowNs() - start, c.flashes * flashNs);
        // The choice rests in the highlight, every other item plain, every
        // text intact.
        for (int item = 0; item < 4; ++item) {
            SCOPED_TRACE(item);
            EXPECT_EQ(itemAttribute(item), item == c.choice ? highlight : plain);
            EXPECT_EQ(headless::screenRow(menuFirstRow + item).substr(menuColumn - 1, 21),
                      menuItems[item]);
        }
        EXPECT_EQ(headless::pc().text.currentAttribute, highlight);
    }
}

// The frames show each flash as three pictures of the item, dark grey, light
// grey, then light cyan on magenta, 30 ms apart, and the item being left drawn
// plain before the new one flashes.
TEST_F(KeyboardMenuTest, FlashShowsThreeAttributesThirtyMsApart) {
    run({ext(ScanDown), ch('z')});
    struct Seen {
        std::uint8_t artist, coder;
        std::uint64_t atMs;
    };
    std::vector<Seen> seen;
    // A frame may also be presented for the cursor moving between two
    // drawings; only changes of the items count.
    for (const Frame& f : headless::frames()) {
        const Seen s{frameItemAttribute(f, 0), frameItemAttribute(f, 1),
                     (f.timeNs - start) / 1'000'000};
        if (seen.empty() || seen.back().artist != s.artist || seen.back().coder != s.coder) {
            seen.push_back(s);
        }
    }
    const std::vector<Seen> expected = {
        {0x58, plain, 0},  {0x57, plain, 30},  {0x5B, plain, 60},
        {plain, 0x58, 90}, {plain, 0x57, 120}, {plain, 0x5B, 150},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].artist, expected[i].artist);
        EXPECT_EQ(seen[i].coder, expected[i].coder);
        EXPECT_EQ(seen[i].atMs, expected[i].atMs);
    }
}

// Keys typed while an item flashes wait for the flash to end and are then
// taken in order: a held key flashes once per repeat.
TEST_F(KeyboardMenuTest, KeysTypedDuringAFlashAreTakenAfterIt) {
    headless::wait(10);
    headless::extendedKey(ScanDown);
    headless::wait(5);
    headless::extendedKey(ScanDown);
    headless::wait(5);
    headless::extendedKey(ScanDown);
    headless::enter();
    runKeyboardMenu();
    EXPECT_EQ(roleChoice, Quit);
    EXPECT_EQ(headless::nowNs() - start, 4 * flashNs);
}

} // namespace
