#pragma once

// Byte layout of the shared frame region and of its lock block. Each process maps them at an
// address of its own, so every reference stored inside is an offset from the region start.

#include "FramePost.h"

#include <cstddef>
#include <cstdint>
#include <pthread.h>

namespace framepost {

constexpr int kSlotCount = 2;

// "TLFP" little-endian; a region or lock block without it (or with another version) is stale
// or foreign and is never used as is.
constexpr uint32_t kMagic = 0x50464c54;
constexpr uint32_t kLayoutVersion = 1;

// The one-byte flags: fps changed, process ready, ring full.
constexpr uint8_t kFlagClear = 0;
constexpr uint8_t kFlagSet = 1;

// Where both sides expect each field; the Region below is pinned to these.
constexpr size_t kKeepaliveOffset = 0x4;
constexpr size_t kCameraRequestOffset = 0x8;
constexpr size_t kWantedFpsOffset = 0xC;
constexpr size_t kBackendStatusOffset = 0x10;
constexpr size_t kImageOffset = 0x20;
constexpr size_t kCapacityOffset = 0x70B020;
constexpr size_t kSlotTableRefOffset = 0x70B028;
constexpr size_t kFullOffset = 0x70B030;
constexpr size_t kReadIndexOffset = 0x70B034;
constexpr size_t kWriteIndexOffset = 0x70B038;
constexpr size_t kSlotTableOffset = 0x70B040;
constexpr size_t kSlotEntrySize = 32;
constexpr size_t kRegionSize = 7385216;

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
    uint8_t image[kSlotCount][kFrameBufferSize];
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
static_assert(sizeof(SlotEntry) == kSlotEntrySize);
static_assert(offsetof(Region, keepalive) == kKeepaliveOffset);
static_assert(offsetof(Region, cameraRequest) == kCameraRequestOffset);
static_assert(offsetof(Region, wantedFps) == kWantedFpsOffset);
static_assert(offsetof(Region, backendStatus) == kBackendStatusOffset);
static_assert(offsetof(Region, magic) == 0x14);
static_assert(offsetof(Region, image) == kImageOffset);
static_assert(offsetof(Region, capacity) == kCapacityOffset);
static_assert(offsetof(Region, slotTableRef) == kSlotTableRefOffset);
static_assert(offsetof(Region, full) == kFullOffset);
static_assert(offsetof(Region, readIndex) == kReadIndexOffset);
static_assert(offsetof(Region, writeIndex) == kWriteIndexOffset);
static_assert(offsetof(Region, slots) == kSlotTableOffset);
static_assert(sizeof(Region) == kRegionSize);

constexpr uint64_t imageBufferOffset(int slot)
{
    return kImageOffset + static_cast<uint64_t>(slot) * kFrameBufferSize;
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
