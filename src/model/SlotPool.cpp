#include "model/SlotPool.h"

#include "platform/AlignedMemory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>

// Under AddressSanitizer the free slots are marked unaddressable, so that a transaction used after
// it was destroyed is still reported although its memory stays inside a block.
#if defined(__SANITIZE_ADDRESS__)
#define TALLYRIX_POISON_SLOTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALLYRIX_POISON_SLOTS 1
#endif
#endif

#if defined(TALLYRIX_POISON_SLOTS)
#include <sanitizer/asan_interface.h>
#define TALLYRIX_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TALLYRIX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define TALLYRIX_POISON(p, n) ((void)(p), (void)(n))
#define TALLYRIX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace tallyrix {

namespace {

constexpr std::size_t kAlign = alignof(std::max_align_t);

constexpr std::size_t RoundUp(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

} // namespace

// A free slot holds the link to the next free slot of its block.
struct TSlotPool::FreeSlot {
    FreeSlot* next;
};

// The header at the start of every block.
struct TSlotPool::Block {
    FreeSlot* free = nullptr; // slots given back, last given back first
    std::size_t fresh = 0;    // slots from this index on were never handed out
    std::size_t used = 0;
    Block* prev = nullptr; // neighbours in the list of blocks with room
    Block* next = nullptr;
};

TSlotPool::TSlotPool(std::size_t slotBytes, std::size_t blockBytes)
    : FSlotBytes(RoundUp(slotBytes < sizeof(FreeSlot) ? sizeof(FreeSlot) : slotBytes, kAlign)),
      FBlockBytes(blockBytes) {
    FFirstSlot = RoundUp(sizeof(Block), kAlign);
    // A block stops a little short of the next aligned address: the heap can then put its own
    // header and the next block right behind it instead of leaving a gap as long as a block.
    FHeadroom = std::min<std::size_t>(4096, blockBytes / 16);
    const bool powerOfTwo = blockBytes != 0 && (blockBytes & (blockBytes - 1)) == 0;
    if (!powerOfTwo || blockBytes < FHeadroom + FFirstSlot + FSlotBytes)
        throw std::invalid_argument("slot pool block size");
    FSlotsPerBlock = (blockBytes - FHeadroom - FFirstSlot) / FSlotBytes;
}

TSlotPool::~TSlotPool() {
    while (FRoomy) {
        Block* b = FRoomy;
        UnlinkRoomy(b);
        DropBlock(b);
    }
    if (FSpare) DropBlock(FSpare);
}

TSlotPool::Block* TSlotPool::BlockOf(void* slot) const {
    return reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(slot) &
                                    ~(std::uintptr_t(FBlockBytes) - 1));
}

void* TSlotPool::SlotAt(Block* b, std::size_t index) const {
    return reinterpret_cast<char*>(b) + FFirstSlot + index * FSlotBytes;
}

TSlotPool::Block* TSlotPool::NewBlock() {
    void* memory = TAlignedMemory::Allocate(FBlockBytes, FBlockBytes - FHeadroom);
    if (!memory) throw std::bad_alloc();
    Block* b = new (memory) Block();
    TALLYRIX_POISON(SlotAt(b, 0), FSlotsPerBlock * FSlotBytes);
    ++FBlocks;
    return b;
}

void TSlotPool::DropBlock(Block* b) {
    TALLYRIX_UNPOISON(SlotAt(b, 0), FSlotsPerBlock * FSlotBytes);
    b->~Block();
    TAlignedMemory::Release(b);
    --FBlocks;
}

void TSlotPool::LinkRoomy(Block* b) {
    b->prev = nullptr;
    b->next = FRoomy;
    if (FRoomy) FRoomy->prev = b;
    FRoomy = b;
}

void TSlotPool::UnlinkRoomy(Block* b) {
    if (b->prev)
        b->prev->next = b->next;
    else
        FRoomy = b->next;
    if (b->next) b->next->prev = b->prev;
    b->prev = b->next = nullptr;
}

void* TSlotPool::Allocate() {
    const std::lock_guard<std::mutex> guard(FLock);
    Block* b = FRoomy;
    if (!b) {
        b = FSpare ? FSpare : NewBlock();
        FSpare = nullptr;
        LinkRoomy(b);
    }
    void* slot;
    if (b->free) {
        FreeSlot* taken = b->free;
        TALLYRIX_UNPOISON(taken, FSlotBytes);
        b->free = taken->next;
        slot = taken;
    } else {
        slot = SlotAt(b, b->fresh++);
        TALLYRIX_UNPOISON(slot, FSlotBytes);
    }
    ++FInUse;
    if (++b->used == FSlotsPerBlock) UnlinkRoomy(b); // full: nothing to find there until a slot returns
    return slot;
}

void TSlotPool::Release(void* slot) {
    if (!slot) return;
    const std::lock_guard<std::mutex> guard(FLock);
    Block* b = BlockOf(slot);
    if (b->used == FSlotsPerBlock) LinkRoomy(b);
    auto* freed = static_cast<FreeSlot*>(slot);
    freed->next = b->free;
    b->free = freed;
    TALLYRIX_POISON(slot, FSlotBytes);
    --FInUse;
    if (--b->used > 0) return;

    UnlinkRoomy(b);
    if (FSpare) {
        DropBlock(b);
        return;
    }
    // Kept as if new: its slots are taken in address order again.
    b->free = nullptr;
    b->fresh = 0;
    FSpare = b;
}

std::size_t TSlotPool::BlockCount() const {
    const std::lock_guard<std::mutex> guard(FLock);
    return FBlocks;
}

std::size_t TSlotPool::SlotsInUse() const {
    const std::lock_guard<std::mutex> guard(FLock);
    return FInUse;
}

} // namespace tallyrix
