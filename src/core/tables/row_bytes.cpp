#include "core/tables/row_bytes.h"

#include "core/base/huge_pages.h"

#include <algorithm>

void RowBytes::newBlock(size_t atLeast) {
    // Each block as large as all before it, up to a limit: a table read from a large file takes
    // a handful of blocks, a table of ten rows one small one. The rest of the block before goes
    // unused; its pages are never touched, so it costs little more than address space.
    const size_t size = std::max(atLeast, std::clamp(held_, kSmallBlock, kLargestBlock));
    auto block = std::make_unique_for_overwrite<char[]>(size);
    adviseHugePages(block.get(), size);
    next_ = block.get();
    left_ = size;
    held_ += size;
    blocks_.push_back(std::move(block));
}
