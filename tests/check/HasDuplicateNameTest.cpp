/*
 * Tests ListHasDuplicateName, which gets a name, a callback giving the row count and a callback
 * giving the name at a row. The table test checks that names match only when every byte is equal.
 * The second test records which rows are read, to show that the search stops at the second match
 * and asks for the count again as it goes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/HasDuplicateName.h"

namespace sorvane {
namespace {

// One table row: `what` labels a failure, `names` is the list, `name` is looked up, and `expected`
// is the answer.
struct DuplicateCase {
    const char* what;
    std::vector<std::string> names;
    std::string name;
    bool expected;
};

TEST(HasDuplicateName, ComparesWholeNamesByteForByte) {
    const std::string gbkCup = "\xb1\xad\xd7\xd3";  // a two-character GBK name
    // "own row only" shows that a single equal row is not a duplicate; only a second equal row
    // makes the answer true.
    const DuplicateCase cases[] = {
        {"empty list", {}, "a", false},
        {"own row only", {"Lamp"}, "Lamp", false},
        {"two rows", {"Lamp", "Vase", "Lamp"}, "Lamp", true},
        {"differs in case", {"Lamp", "lamp"}, "Lamp", false},
        {"prefix is not the name", {"Lamp", "Lamp shade"}, "Lamp", false},
        {"trailing space counts", {"Lamp", "Lamp "}, "Lamp", false},
        {"GBK bytes", {gbkCup, "x", gbkCup}, gbkCup, true},
        {"GBK differing in one trail byte", {gbkCup, "\xb1\xad\xd7\xd4"}, gbkCup, false},
        {"name absent from the list", {"Lamp", "Lamp"}, "Vase", false},
    };
    for (const auto& c : cases) {
        const bool got = ListHasDuplicateName(
            c.name, [&] { return static_cast<int>(c.names.size()); },
            [&](int row) { return c.names[static_cast<std::size_t>(row)]; });
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(HasDuplicateName, StopsAtTheSecondHitAndFollowsAShrinkingList) {
    std::vector<std::string> names = {"a", "a", "b", "a", "c"};
    std::vector<int> read;
    auto count = [&] { return static_cast<int>(names.size()); };
    auto nameAt = [&](int row) {
        read.push_back(row);
        return names[static_cast<std::size_t>(row)];
    };
    EXPECT_TRUE(ListHasDuplicateName("a", count, nameAt));
    // Rows 0 and 1 both hold "a", so reading stops after the second match and rows 2 to 4 are
    // never read.
    EXPECT_EQ(read, (std::vector<int>{0, 1}));

    // Rows removed while the test runs: the count is asked again, so nothing past the end
    // is read.
    read.clear();
    auto shrinkingNameAt = [&](int row) {
        read.push_back(row);
        std::string n = names[static_cast<std::size_t>(row)];
        // After row 1 the list shrinks to two rows, so "b" at row 2 is never reached and the
        // answer is false.
        if (row == 1) names.resize(2);
        return n;
    };
    EXPECT_FALSE(ListHasDuplicateName("b", count, shrinkingNameAt));
    EXPECT_EQ(read, (std::vector<int>{0, 1}));
}

}  // namespace
}  // namespace sorvane
