#pragma once

// Byte layout of the shared frame region and of its lock block. Each process maps them at an
// address of its own, so every reference stored inside is an offset from the region start.

#include <cstddef>
#include <cstdint>
#include <pthread.h>

namespace framepost {

constexpr uint64_t kImageBufferSize = 3692544;
constexpr int kSlotCount = 2;
constexpr int32_t kInitialFps = 5;

// "TLFP" little-endian; a region or lock block without it (or with another version) is stale
// or foreign and is never used as is.
constexpr uint32_t kMagic = 0x50464c54;
constexpr uint32_t kLayoutVersion = 1;

struct SlotEntry {
    uint64_t bufferRef; // offset of the slot's image buffer; 0 = not set
    uint64_t length;
    int32_t width;
    int32_t height;
    int64_t timestamp;
};

struct Region {
    uint8_t fpsChanged;
    uint8_t procReady;
    uint8_t reserved0[2];
    uint32_t keepalive;
    int32_t cameraRequest;
    int32_t wantedFps;
    int32_t backendStatus;
    // Reserved bytes put to use: they tell a live region of this layout, and which lock
    // block belongs to it, from a stale or foreign one.
    uint32_t magic;
    uint32_t version;
    uint32_t pairing;
    uint8_t image[kSlotCount][kImageBufferSize];
    uint64_t capacity;
    uint64_t slotTableRef; // offset of `slots`
    uint8_t full;
    uint8_t reserved1[3];
    int32_t readIndex;
    int32_t writeIndex;
    uint8_t reserved2[4];
    SlotEntry slots[kSlotCount];
};

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the region is little-endian");
static_assert(sizeof(SlotEntry) == 32);
static_assert(offsetof(Region, keepalive) == 0x4);
static_assert(offsetof(Region, cameraRequest) == 0x8);
static_assert(offsetof(Region, wantedFps) == 0xC);
static_assert(offsetof(Region, backendStatus) == 0x10);
static_assert(offsetof(Region, magic) == 0x14);
static_assert(offsetof(Region, image) == 0x20);
static_assert(offsetof(Region, image[1]) == 0x385820);
static_assert(offsetof(Region, capacity) == 0x70B020);
static_assert(offsetof(Region, slotTableRef) == 0x70B028);
static_assert(offsetof(Region, full) == 0x70B030);
static_assert(offsetof(Region, readIndex) == 0x70B034);
static_assert(offsetof(Region, writeIndex) == 0x70B038);
static_assert(offsetof(Region, slots) == 0x70B040);
static_assert(sizeof(Region) == 7385216);

constexpr uint64_t imageBufferOffset(int slot)
{
    return offsetof(Region, image) + static_cast<uint64_t>(slot) * kImageBufferSize;
}

// The ring lock lives in a companion object: the region's layout is full to its last byte.
struct LockBlock {
    uint32_t magic;
    uint32_t version;
    uint32_t pairing; // equals Region::pairing of the region it guards
    uint32_t reserved;
    pthread_mutex_t mutex; // process-shared, robust
};

static_assert(sizeof(pthread_mutex_t) == 40, "the lock block layout assumes x86_64 glibc");
static_assert(sizeof(LockBlock) == 56);

} // namespace framepost
