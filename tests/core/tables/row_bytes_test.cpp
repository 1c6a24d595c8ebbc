#include "core/tables/row_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Room handed out stays where it is while more is handed out, and a store that was moved from
// hands out room of its own, never room inside the blocks it gave away.
TEST(RowBytes, RoomStaysInPlaceAndAMovedFromStoreStartsAfresh) {
    RowBytes bytes;
    std::vector<std::pair<char*, std::string>> given;
    for (int i = 0; i < 5000; ++i) {
        const std::string text(static_cast<size_t>(1 + i % 300), static_cast<char>('a' + i % 26));
        char* at = bytes.allocate(text.size());
        std::memcpy(at, text.data(), text.size());
        given.emplace_back(at, text);
    }
    for (const auto& [at, text] : given)
        ASSERT_EQ(std::string(at, text.size()), text);

    RowBytes taken = std::move(bytes);
    EXPECT_EQ(bytes.liveBytes(), 0u);
    // Both go on handing out room: neither's may lie on the other's.
    char* ours = taken.allocate(64);
    char* theirs = bytes.allocate(64);
    std::memset(ours, 'y', 64);
    std::memset(theirs, 'z', 64);
    EXPECT_EQ(std::string(ours, 64), std::string(64, 'y'));
    for (const auto& [at, text] : given)
        ASSERT_EQ(std::string(at, text.size()), text);
}
