/*
 * Checks TSlotPool, an allocator that hands out fixed-size slots cut from blocks whose size is a
 * power of two, and its use by TParsedTransaction through the shared pool Slots(). The tests cover
 * slots staying apart and keeping their bytes, emptied blocks going back except one kept for
 * reuse, the block-size rule, which classes take slots, and two threads allocating at once.
 * BlockAddress masks a pointer down to its block start, which relies on each block being aligned
 * to its own size.
 */
#include "model/SlotPool.h"
#include "model/ParsedTransaction.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace tallyrix;

namespace {

// 176 bytes is the size TParsedTransaction must fit, as the slot-class test checks; 4096 meets the
// power-of-two rule.
constexpr std::size_t kSlot = 176;
constexpr std::size_t kBlock = 4096;

std::uintptr_t BlockAddress(const void* p) {
    // Clears the low bits: with 4096-byte blocks an address 0x12345 maps to 0x12000, so two
    // pointers lie in one block exactly when their masked values match.
    return reinterpret_cast<std::uintptr_t>(p) & ~(std::uintptr_t(kBlock) - 1);
}

// A live slot and the byte it was filled with.
struct Held {
    unsigned char* p;
    unsigned char fill;
};

void Fill(const Held& h) {
    std::memset(h.p, h.fill, kSlot);
}

// Every byte must still hold the fill written at allocation, so any write through an overlapping
// slot shows up.
bool Intact(const Held& h) {
    return std::all_of(h.p, h.p + kSlot, [&](unsigned char c) { return c == h.fill; });
}

// A transaction with members of its own: too large for a slot.
class WideTransaction : public TParsedTransaction {
public:
    // The destructor adds 1 when the last payload element still holds 7 and 100 otherwise, so a
    // total of 2 later means two objects, each destroyed once with its payload intact.
    WideTransaction(int& destroyed) : FDestroyed(destroyed) { FPayload.fill(7); }
    ~WideTransaction() override { FDestroyed += FPayload[31] == 7 ? 1 : 100; }

private:
    int& FDestroyed;
    std::array<std::int64_t, 32> FPayload{};
};

// A subclass that adds behaviour but no members: it has the size of a slot.
int gCountedDestroyed = 0;
class CountedTransaction : public TParsedTransaction {
public:
    ~CountedTransaction() override { ++gCountedDestroyed; }
};

} // namespace

// Each slot gets the next fill byte, which wraps after 255, so two live slots can share one;
// overlap is judged by bytes and distinctness by address. The counts 2000 - 1500 + 700 - 300 + 100
// leave 1000 live slots, and an ASSERT inside a lambda stops only that lambda.
TEST(SlotPoolTest, SlotsStayApartWhileTakenAndGivenBackInMixedOrderAcrossBlocks) {
    TSlotPool pool(kSlot, kBlock);
    ASSERT_EQ(pool.SlotBytes(), kSlot);
    ASSERT_GT(pool.SlotsPerBlock(), 10u);
    std::mt19937 random(7);
    std::vector<Held> live;
    unsigned char nextFill = 1;
    const auto take = [&](int n) {
        for (int i = 0; i < n; ++i) {
            Held h{static_cast<unsigned char*>(pool.Allocate()), nextFill++};
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(h.p) % alignof(std::max_align_t), 0u);
            // The whole slot lies inside its block.
            ASSERT_EQ(BlockAddress(h.p), BlockAddress(h.p + kSlot - 1));
            Fill(h);
            live.push_back(h);
        }
    };
    const auto giveBack = [&](size_t n) {
        std::shuffle(live.begin(), live.end(), random);
        for (size_t i = 0; i < n && !live.empty(); ++i) {
            ASSERT_TRUE(Intact(live.back())); // nobody else wrote into it
            pool.Release(live.back().p);
            live.pop_back();
        }
    };

    take(2000);
    giveBack(1500);
    take(700);
    giveBack(300);
    take(100);

    EXPECT_EQ(pool.SlotsInUse(), live.size());
    std::set<unsigned char*> distinct;
    std::set<std::uintptr_t> blocks;
    for (const Held& h : live) {
        EXPECT_TRUE(Intact(h));
        distinct.insert(h.p);
        blocks.insert(BlockAddress(h.p));
    }
    EXPECT_EQ(distinct.size(), live.size());
    // Blocks held: those with a live slot and at most one kept empty.
    EXPECT_LE(pool.BlockCount(), blocks.size() + 1);

    giveBack(live.size());
    EXPECT_EQ(pool.SlotsInUse(), 0u);
    // With every slot given back, one emptied block is still held for later.
    EXPECT_EQ(pool.BlockCount(), 1u);
}

// Four times SlotsPerBlock allocations fill exactly four blocks of a fresh pool. Emptying the
// first keeps its block, emptying the second sends one back (4, then 3), and once all are freed
// only one stays; a thousand allocate-release rounds then reuse it without adding a block.
TEST(SlotPoolTest, AnEmptiedBlockGoesBackExceptOneKeptForLater) {
    TSlotPool pool(kSlot, kBlock);
    const size_t perBlock = pool.SlotsPerBlock();
    std::map<std::uintptr_t, std::vector<void*>> byBlock;
    for (size_t i = 0; i < 4 * perBlock; ++i) {
        void* p = pool.Allocate();
        byBlock[BlockAddress(p)].push_back(p);
    }
    ASSERT_EQ(byBlock.size(), 4u);
    ASSERT_EQ(pool.BlockCount(), 4u);

    auto block = byBlock.begin();
    for (void* p : block->second)
        pool.Release(p);
    EXPECT_EQ(pool.BlockCount(), 4u) << "the first emptied block is kept";
    ++block;
    for (void* p : block->second)
        pool.Release(p);
    EXPECT_EQ(pool.BlockCount(), 3u) << "a second empty one goes back";

    // A large load cleared, then small loads: they live in the block kept, nothing more is held.
    for (++block; block != byBlock.end(); ++block) {
        for (void* p : block->second)
            pool.Release(p);
    }
    EXPECT_EQ(pool.BlockCount(), 1u);
    for (int round = 0; round < 1000; ++round) {
        void* p = pool.Allocate();
        pool.Release(p);
    }
    EXPECT_EQ(pool.BlockCount(), 1u);
    EXPECT_EQ(pool.SlotsInUse(), 0u);
}

TEST(SlotPoolTest, BlockSizeMustBeAPowerOfTwoWithRoomForASlot) {
    // 3000 is no power of two and 128 has no room for a 176-byte slot; 256 meets both rules.
    EXPECT_THROW(TSlotPool(kSlot, 3000), std::invalid_argument);
    EXPECT_THROW(TSlotPool(kSlot, 128), std::invalid_argument);
    EXPECT_NO_THROW(TSlotPool(kSlot, 256));
}

TEST(TransactionSlotsTest, ExactlyTheClassTakesSlotsAndSubclassesStillWork) {
    // Slots() is one pool shared by every transaction in the process, so counts are compared with
    // the value taken at the start rather than with zero.
    const TSlotPool& slots = TParsedTransaction::Slots();
    const size_t before = slots.SlotsInUse();
    EXPECT_LE(sizeof(TParsedTransaction), 176u);

    auto plain = std::make_unique<TParsedTransaction>();
    plain->SetPayee(QStringLiteral("ACME"));
    EXPECT_EQ(slots.SlotsInUse(), before + 1);

    int destroyed = 0;
    std::unique_ptr<TParsedTransaction> wide = std::make_unique<WideTransaction>(destroyed);
    // WideTransaction is larger than a slot and comes from the general heap, so the count stays at
    // before + 1.
    EXPECT_EQ(slots.SlotsInUse(), before + 1) << "a larger subclass comes from the general heap";
    static_assert(sizeof(CountedTransaction) == sizeof(TParsedTransaction));
    gCountedDestroyed = 0;
    std::unique_ptr<TParsedTransaction> counted = std::make_unique<CountedTransaction>();
    EXPECT_EQ(slots.SlotsInUse(), before + 2) << "a subclass of the same size takes a slot";

    // Split parts are owned and destroyed by their parent, whatever their class.
    plain->AddSplitTransaction(new WideTransaction(destroyed));
    plain->AddSplitTransaction(new TParsedTransaction);
    wide.reset();
    counted.reset();
    plain.reset();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(gCountedDestroyed, 1);
    EXPECT_EQ(slots.SlotsInUse(), before);
}

TEST(TransactionSlotsTest, ALargeLoadClearedLeavesNoBlocksBehind) {
    const TSlotPool& slots = TParsedTransaction::Slots();
    const size_t blocksBefore = slots.BlockCount();
    const size_t inUseBefore = slots.SlotsInUse();
    {
        std::vector<std::unique_ptr<TParsedTransaction>> load;
        for (int i = 0; i < 20000; ++i) {
            load.push_back(std::make_unique<TParsedTransaction>());
            load.back()->SetRow(i + 1);
        }
        // 20000 objects need at least 20000 / SlotsPerBlock new blocks; shuffling makes the vector
        // destroy them in an order unlike their making.
        EXPECT_GE(slots.BlockCount(), blocksBefore + 20000 / slots.SlotsPerBlock());
        for (int i = 0; i < 20000; ++i)
            ASSERT_EQ(load[static_cast<size_t>(i)]->Row(), i + 1);
        // Destroyed in an order unlike the order of making.
        std::shuffle(load.begin(), load.end(), std::mt19937(3));
    }
    EXPECT_EQ(slots.SlotsInUse(), inUseBefore);
    // After the scope ends, at most one emptied block is kept beyond those held before.
    EXPECT_LE(slots.BlockCount(), blocksBefore + 1);
}

TEST(TransactionSlotsTest, TwoThreadsMakeAndDestroyTransactionsAtOnce) {
    const TSlotPool& slots = TParsedTransaction::Slots();
    const size_t before = slots.SlotsInUse();
    // Each thread keeps a window of live transactions, destroying the oldest half whenever it is
    // full, and checks that none of its transactions was written by the other thread.
    const auto work = [](int tag, int* bad) {
        std::vector<std::unique_ptr<TParsedTransaction>> live;
        for (int i = 0; i < 60000; ++i) {
            live.push_back(std::make_unique<TParsedTransaction>());
            live.back()->SetRow(tag);
            live.back()->SetCategory(i);
            if (live.size() == 4000) {
                for (const auto& t : live)
                    *bad += t->Row() != tag;
                live.erase(live.begin(), live.begin() + 2000);
            }
        }
        for (const auto& t : live)
            *bad += t->Row() != tag;
    };
    int badA = 0;
    int badB = 0;
    std::thread a(work, 1, &badA);
    std::thread b(work, 2, &badB);
    a.join();
    b.join();
    EXPECT_EQ(badA, 0);
    EXPECT_EQ(badB, 0);
    EXPECT_EQ(slots.SlotsInUse(), before);
}
