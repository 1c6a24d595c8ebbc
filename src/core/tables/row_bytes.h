#pragma once

// The stored bytes of a table's rows, kept in a few large blocks instead of an allocation each.
// A table of a million rows then costs a million pointers, not a million heap blocks: no
// allocator overhead per row, no walk of the heap's free lists when the table is emptied, and a
// copy of many rows writes into memory in one stream.
//
// A row that changes gets new bytes and its old ones are left in place, counted as dropped;
// when the dropped bytes outweigh the live ones, the table moves its rows into fresh blocks
// (see TdxMemData::compactRowBytes), so a table edited for a whole day does not grow without end.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class RowBytes {
public:
    RowBytes() = default;
    // A moved-from store is empty: its room went with its blocks.
    RowBytes(RowBytes&& other) noexcept { *this = std::move(other); }
    RowBytes& operator=(RowBytes&& other) noexcept {
        blocks_ = std::exchange(other.blocks_, {});
        next_ = std::exchange(other.next_, nullptr);
        left_ = std::exchange(other.left_, 0);
        held_ = std::exchange(other.held_, 0);
        live_ = std::exchange(other.live_, 0);
        dropped_ = std::exchange(other.dropped_, 0);
        return *this;
    }
    RowBytes(const RowBytes&) = delete;
    RowBytes& operator=(const RowBytes&) = delete;

    // Room for n bytes that stays where it is until clear(); its bytes are not cleared first.
    char* allocate(size_t n) {
        if (n > left_)
            newBlock(n);
        char* p = next_;
        next_ += n;
        left_ -= n;
        live_ += n;
        return p;
    }
    // n bytes handed out earlier are no longer used.
    void drop(size_t n) { dropped_ += n; }
    // The next block holds at least n bytes: a reader that knows how much is coming asks once.
    void expect(size_t n) {
        if (n > left_)
            newBlock(n);
    }
    // Whether the live rows would fit in much less room than they take.
    bool worthCompacting() const { return dropped_ > kSmallBlock && dropped_ * 2 > live_; }
    size_t liveBytes() const { return live_ - dropped_; }
    // Gives all the blocks back.
    void clear() { *this = RowBytes(); }

private:
    static constexpr size_t kSmallBlock = 64 * 1024;
    static constexpr size_t kLargestBlock = size_t{64} << 20;
    void newBlock(size_t atLeast);

    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    size_t left_ = 0;
    size_t held_ = 0;    // the size of all blocks
    size_t live_ = 0;    // handed out, dropped ones included
    size_t dropped_ = 0; // handed out and no longer used
};
