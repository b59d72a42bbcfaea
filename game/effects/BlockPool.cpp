/*
 * Hands out blocks of one size from a single array through a stack of free blocks, the last freed
 * going out first, and turns to operator new once that stack is empty. Free tells the two kinds
 * apart by address alone, so blocks carry no header. The counters follow the same split: mInUse
 * for array blocks, mOverflow for heap blocks still out.
 */
#include "game/effects/BlockPool.h"

#include <new>

namespace {
constexpr size_t kAlign = alignof(std::max_align_t);
}

BlockPool::BlockPool(size_t blockSize, int blockCount)
    : mBlockSize((blockSize + kAlign - 1) / kAlign * kAlign), mBlockCount(blockCount < 0 ? 0 : blockCount)
{
    // With a 16-byte alignment, a request for 20 bytes is rounded to 32, two units a block, so
    // every block starts aligned.
    const size_t units = mBlockSize / kAlign * size_t(mBlockCount);
    mStorage.reset(new std::max_align_t[units == 0 ? 1 : units]);
    // Room for all blocks at once, so the push_back in Free never has to reallocate.
    mFree.reserve(size_t(mBlockCount));
    auto* base = reinterpret_cast<unsigned char*>(mStorage.get());
    // Pushed last block first, so blocks come out in address order.
    for (int i = mBlockCount - 1; i >= 0; --i)
        mFree.push_back(base + size_t(i) * mBlockSize);
}

BlockPool::~BlockPool() = default;

bool BlockPool::Owns(const void* block) const
{
    const auto* base = reinterpret_cast<const unsigned char*>(mStorage.get());
    const auto* p = static_cast<const unsigned char*>(block);
    return p >= base && p < base + mBlockSize * size_t(mBlockCount);
}

void* BlockPool::Alloc()
{
    if (!mFree.empty()) {
        void* block = mFree.back();
        mFree.pop_back();
        ++mInUse;
        return block;
    }
    ++mOverflow;
    return ::operator new(mBlockSize);
}

void BlockPool::Free(void* block)
{
    if (!block)
        return;
    if (Owns(block)) {
        mFree.push_back(block);
        --mInUse;
    } else {
        ::operator delete(block);
        --mOverflow;
    }
}
