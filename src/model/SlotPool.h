#pragma once

#include <cstddef>
#include <mutex>

namespace tallyrix {

// Hands out memory slots of one fixed size from large blocks, for a class of which a program
// holds millions of small objects (one per statement row): a slot costs no allocator header, and
// taking or giving one back is a few pointer moves instead of a trip through the general heap.
//
// Blocks are as large as they are aligned (a power of two), so a slot's block is its address with
// the low bits cleared: giving a slot back never searches. Blocks come from the general heap
// (TAlignedMemory), so that they reuse what the program freed before. Each block keeps its own
// list of given-back slots and a count of slots in use; slots never used yet are taken in address
// order, so a fresh block is touched page by page as it fills. A block whose slots are all free
// again goes back to the heap, except for one empty block kept for the next request (so that a
// lone object made and destroyed over and over does not cost a block each time). Memory therefore
// follows the objects alive: after a large statement is cleared, only that one block stays.
//
// Every function may be called from any thread; one lock guards the pool.
class TSlotPool {
public:
    // Slots of slotBytes (rounded up to the alignment of any fundamental type) in blocks aligned
    // to blockBytes, a power of two with room for at least one slot.
    TSlotPool(std::size_t slotBytes, std::size_t blockBytes);
    // Gives every block back; no slot may be in use any more.
    ~TSlotPool();

    TSlotPool(const TSlotPool&) = delete;
    TSlotPool& operator=(const TSlotPool&) = delete;

    // A slot of SlotBytes, aligned for any fundamental type. Throws std::bad_alloc when no block
    // can be had.
    void* Allocate();
    // Takes back a slot that Allocate of this pool handed out.
    void Release(void* slot);

    std::size_t SlotBytes() const { return FSlotBytes; }
    std::size_t SlotsPerBlock() const { return FSlotsPerBlock; }
    // Blocks held (the empty one kept for later included) and slots in use.
    std::size_t BlockCount() const;
    std::size_t SlotsInUse() const;

private:
    struct Block;
    struct FreeSlot;

    Block* BlockOf(void* slot) const;
    void* SlotAt(Block* b, std::size_t index) const;
    Block* NewBlock();
    void DropBlock(Block* b);
    void LinkRoomy(Block* b);
    void UnlinkRoomy(Block* b);

    const std::size_t FSlotBytes;
    const std::size_t FBlockBytes;
    std::size_t FHeadroom = 0;  // bytes at a block's end left to the heap
    std::size_t FFirstSlot = 0; // offset of slot 0 behind the block's header
    std::size_t FSlotsPerBlock = 0;

    mutable std::mutex FLock;
    Block* FRoomy = nullptr; // blocks in use with at least one free slot, last linked first
    Block* FSpare = nullptr; // the empty block kept for later
    std::size_t FBlocks = 0;
    std::size_t FInUse = 0;
};

} // namespace tallyrix
