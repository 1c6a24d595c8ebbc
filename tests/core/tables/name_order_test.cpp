#include "core/tables/name_order.h"

#include "core/tables/charset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace {

// caselessOrder gives the order a stable sort by compareCaseless gives: names that agree past
// their 16th letter, names that differ in case or accent only, empty names, a NUL byte, and
// thousands of names numbered in order.
TEST(NameOrder, CaselessOrderIsTheStableOrderOfCompareCaseless) {
    std::vector<std::string> texts = {"Customer Number 0002",
                                      "customer number 0001 (vip)",
                                      "CUSTOMER NUMBER 0001",
                                      cp1252FromUtf8("Íde Nolan").value(),
                                      "Ide Nolan",
                                      "ide nolan",
                                      "",
                                      std::string("a\0b", 3),
                                      "a",
                                      "",
                                      cp1252FromUtf8("€uro Shop").value(),
                                      "Customer Number 0001 (vip)"};
    for (int i = 3000; i > 0; i -= 3)
        texts.push_back("Customer " + std::to_string(i * 7 % 10007));
    std::vector<uint32_t> expected(texts.size());
    std::iota(expected.begin(), expected.end(), 0u);
    std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
        return compareCaseless(texts[a], texts[b]) < 0;
    });
    EXPECT_EQ(caselessOrder(texts), expected);
    EXPECT_TRUE(caselessOrder({}).empty());
}

} // namespace
