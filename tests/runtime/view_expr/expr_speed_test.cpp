// A filter runs once per row on every Filter(): compiled names and a flat tree must keep it
// close to a loop written by hand over the same rows.

#include "runtime/view/expression.h"
#include "tests/runtime/view_expr/table_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace dulo::view {
namespace {

using testing::TableContext;

double seconds(const std::function<int()>& run, int* result) {
    const auto start = std::chrono::steady_clock::now();
    *result = run();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

TEST(ExprSpeed, FilterOfTwoComparisonsIsWithinTenTimesOfAHandLoop) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "sanitizers weigh on the two loops unequally; timings say nothing there";
#endif
    const int rows = 100'000;
    std::vector<std::vector<QVariant>> data;
    data.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        data.push_back({double(r % 1000), QString(r % 3 == 0 ? "A01" : "B02")});
    }
    const TableContext t({{"ms_qntty", db::ValueType::Number}, {"sc_id", db::ValueType::Char}},
                         std::move(data));
    const Expression filter = Expression::compile("ms_qntty >= 500 and sc_id = \"A01\"", t);
    ASSERT_TRUE(filter.isValid());

    const auto byExpression = [&] {
        int n = 0;
        for (int r = 1; r <= rows; ++r) {
            n += filter.test(t, r) ? 1 : 0;
        }
        return n;
    };
    const QString code("A01");
    const auto byHand = [&] {
        int n = 0;
        for (int r = 1; r <= rows; ++r) {
            n += t.value(r, 0).toDouble() >= 500 && t.value(r, 1).toString() == code ? 1 : 0;
        }
        return n;
    };
    // Turn about, best of seven each, so that a busy machine slows both alike.
    double expressionTime = 1e9;
    double handTime = 1e9;
    int matchedByExpression = 0;
    int matchedByHand = 0;
    for (int i = 0; i < 7; ++i) {
        expressionTime = std::min(expressionTime, seconds(byExpression, &matchedByExpression));
        handTime = std::min(handTime, seconds(byHand, &matchedByHand));
    }

    EXPECT_EQ(matchedByExpression, matchedByHand);
    EXPECT_GT(matchedByHand, 0);
    EXPECT_LT(expressionTime, 10 * handTime) << expressionTime << " s against " << handTime << " s";
    RecordProperty("ratio", std::to_string(expressionTime / handTime));
}

}  // namespace
}  // namespace dulo::view
