// One mouse event and the ring the driver's call-back fills.
#pragma once

#include <atomic>
#include <cstdint>

struct MouseEvent {
    std::uint8_t flags = 0;   // condition bits: 1 moved, 2/4 left, 8/16 right, 32/64 middle
    std::uint8_t buttons = 0; // bit 0 left, 1 right, 2 middle; presses add the shift state
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::int16_t mickeysX = 0;
    std::int16_t mickeysY = 0;
    std::uint32_t time = 0; // msPerTick x tick count (bios.h), presses only
};

// Eight slots, at most seven events. One producer side (interrupt time) moves
// head, the consumer (the main line) moves tail; each index is written by its
// side only and moved after its slot is complete.
struct EventQueue {
    static constexpr std::uint8_t slotCount = 8;

    std::atomic<std::uint8_t> head{0};
    std::atomic<std::uint8_t> tail{0};
    MouseEvent slots[slotCount];

    int isFull() const;
    int hasEvents() const;
    void push(std::uint8_t flags, std::uint8_t buttons, std::uint16_t x, std::uint16_t y,
              std::int16_t mickeysX, std::int16_t mickeysY, std::uint32_t time);
    MouseEvent pop();
    void clear();
};
