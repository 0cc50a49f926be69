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

double bestSeconds(const std::function<int()>& run, int* result) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        *result = run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

TEST(ExprSpeed, FilterOfTwoComparisonsIsWithinTenTimesOfAHandLoop) {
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

    int byExpression = 0;
    int byHand = 0;
    const double expressionTime = bestSeconds(
        [&] {
            int n = 0;
            for (int r = 1; r <= rows; ++r) {
                n += filter.test(t, r) ? 1 : 0;
            }
            return n;
        },
        &byExpression);
    const QString code("A01");
    const double handTime = bestSeconds(
        [&] {
            int n = 0;
            for (int r = 1; r <= rows; ++r) {
                n += t.value(r, 0).toDouble() >= 500 && t.value(r, 1).toString() == code ? 1 : 0;
            }
            return n;
        },
        &byHand);

    EXPECT_EQ(byExpression, byHand);
    EXPECT_LT(expressionTime, 10 * handTime) << expressionTime << " s against " << handTime << " s";
    RecordProperty("ratio", std::to_string(expressionTime / handTime));
}

}  // namespace
}  // namespace dulo::view
