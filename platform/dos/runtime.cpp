// What a C++ program expects of its runtime, for the DOS build: the string
// functions, a heap, static construction and destruction, and exit. The
// program is one .COM: code, data, heap and stack share its 64 KB segment.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos_machine.h"

extern "C" void* memcpy(void* to, const void* from, std::size_t count) {
    auto* t = static_cast<unsigned char*>(to);
    const auto* f = static_cast<const unsigned char*>(from);
    while (count-- > 0) {
        *t++ = *f++;
    }
    return to;
}

extern "C" void* memmove(void* to, const void* from, std::size_t count) {
    auto* t = static_cast<unsigned char*>(to);
    const auto* f = static_cast<const unsigned char*>(from);
    if (t < f) {
        while (count-- > 0) {
            *t++ = *f++;
        }
    } else {
        while (count-- > 0) {
            t[count] = f[count];
        }
    }
    return to;
}

extern "C" void* memset(void* to, int value, std::size_t count) {
    auto* t = static_cast<unsigned char*>(to);
    while (count-- > 0) {
        *t++ = static_cast<unsigned char>(value);
    }
    return to;
}

extern "C" int memcmp(const void* a, const void* b, std::size_t count) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (std::size_t i = 0; i < count; ++i) {
        if (x[i] != y[i]) {
            return x[i] < y[i] ? -1 : 1;
        }
    }
    return 0;
}

extern "C" std::size_t strlen(const char* s) {
    std::size_t n = 0;
    while (s[n] != '\0') {
        ++n;
    }
    return n;
}

extern "C" int strcmp(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

extern "C" char* strchr(const char* s, int c) {
    for (;; ++s) {
        if (*s == static_cast<char>(c)) {
            return const_cast<char*>(s);
        }
        if (*s == '\0') {
            return nullptr;
        }
    }
}

namespace {

// The heap: blocks one after another from the end of the program's data to
// the bottom of the stack, each with its header; free blocks are merged
// with the free ones after them. First fit: the program holds a few blocks.
struct BlockHeader {
    std::uint32_t bytes; // the whole block, header included
    std::uint32_t used;
};

constexpr std::uint32_t alignment = sizeof(BlockHeader);

BlockHeader* heapFirst = nullptr;
BlockHeader* heapTop = nullptr; // where the next new block would start
char* heapLimit = nullptr;

BlockHeader* nextBlock(BlockHeader* b) {
    return reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(b) + b->bytes);
}

void startHeap() {
    const auto start = (reinterpret_cast<std::uintptr_t>(&heapStart) + alignment - 1) &
                       ~static_cast<std::uintptr_t>(alignment - 1);
    heapFirst = heapTop = reinterpret_cast<BlockHeader*>(start);
    heapLimit = &heapEnd;
}

void mergeFreeAfter(BlockHeader* b) {
    while (nextBlock(b) != heapTop && nextBlock(b)->used == 0) {
        b->bytes += nextBlock(b)->bytes;
    }
}

// The functions registered by atexit and __cxa_atexit (the static objects'
// destructors), run last first.
struct ExitCall {
    void (*function)(void*);
    void* argument;
};
constexpr int exitCallSlots = 32;
ExitCall exitCalls[exitCallSlots];
int exitCallCount = 0;

void callPlain(void* function) {
    reinterpret_cast<void (*)()>(function)();
}

} // namespace

extern "C" void* malloc(std::size_t bytes) {
    if (heapFirst == nullptr) {
        startHeap();
    }
    const std::uint32_t need =
        (static_cast<std::uint32_t>(bytes) + sizeof(BlockHeader) + alignment - 1) &
        ~(alignment - 1);
    for (BlockHeader* b = heapFirst; b != heapTop; b = nextBlock(b)) {
        if (b->used != 0) {
            continue;
        }
        mergeFreeAfter(b);
        if (b->bytes >= need) {
            if (b->bytes - need >= 2 * sizeof(BlockHeader)) {
                auto* rest = reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(b) + need);
                rest->bytes = b->bytes - need;
                rest->used = 0;
                b->bytes = need;
            }
            b->used = 1;
            return b + 1;
        }
    }
    if (heapLimit - reinterpret_cast<char*>(heapTop) < static_cast<std::ptrdiff_t>(need)) {
        return nullptr;
    }
    BlockHeader* b = heapTop;
    b->bytes = need;
    b->used = 1;
    heapTop = nextBlock(b);
    return b + 1;
}

extern "C" void free(void* block) {
    if (block == nullptr) {
        return;
    }
    BlockHeader* b = static_cast<BlockHeader*>(block) - 1;
    b->used = 0;
    mergeFreeAfter(b);
    // A free block at the top goes back to the unused space.
    if (nextBlock(b) == heapTop) {
        heapTop = b;
    }
}

extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void*) {
    if (exitCallCount == exitCallSlots) {
        return -1;
    }
    exitCalls[exitCallCount++] = ExitCall{function, argument};
    return 0;
}

extern "C" int atexit(void (*function)()) {
    return __cxa_atexit(callPlain, reinterpret_cast<void*>(function), nullptr);
}

extern "C" void* __dso_handle = nullptr;

extern "C" void __cxa_pure_virtual() {
    abort();
}

extern "C" void exit(int status) {
    while (exitCallCount > 0) {
        const ExitCall call = exitCalls[--exitCallCount];
        call.function(call.argument);
    }
    dosLeave(static_cast<std::uint8_t>(status));
}

extern "C" void abort() {
    dosLeave(abortStatus);
}

// From the start code: the static objects, then main, then exit.
extern "C" [[noreturn]] void dosMain() {
    dosStart();
    for (InitFunction* f = &initArrayStart; f != &initArrayEnd; ++f) {
        (*f)();
    }
    exit(main());
}

void* operator new(std::size_t bytes) {
    void* block = malloc(bytes);
    if (block == nullptr) {
        abort();
    }
    return block;
}

void* operator new[](std::size_t bytes) {
    return operator new(bytes);
}

void operator delete(void* block) noexcept {
    free(block);
}

void operator delete[](void* block) noexcept {
    free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    free(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    free(block);
}
