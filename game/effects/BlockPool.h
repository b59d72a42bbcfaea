#pragma once

// A fixed-size block allocator: one storage area of count blocks and a stack of free blocks.
// Past its count it hands out heap blocks and counts them, so a caller that never asks beyond
// the count never touches the general heap.

#include <cstddef>
#include <memory>
#include <vector>

class BlockPool
{
public:
    BlockPool(size_t blockSize, int blockCount);
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    void* Alloc();
    void Free(void* block);

    int GetBlockCount() const { return mBlockCount; }
    int GetInUse() const { return mInUse; }
    int GetOverflowCount() const { return mOverflow; }
    bool IsFull() const { return mInUse >= mBlockCount; }

private:
    bool Owns(const void* block) const;

    size_t mBlockSize;
    int mBlockCount;
    int mInUse = 0;
    int mOverflow = 0;
    std::unique_ptr<std::max_align_t[]> mStorage;
    std::vector<void*> mFree;
};
