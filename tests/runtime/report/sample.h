#pragma once

// A small report for the tests: goods grouped by store, a heading that shows the page's first
// store and the page number, subtotals, a grand total and a signature footer.

#include <QString>

#include <memory>
#include <utility>
#include <vector>

#include "runtime/view/datastore.h"

namespace dulo::report::testing {

struct SampleRow {
    QString store;
    QString goods;
    double qty;
};

// Header 200, detail 60, group trailer 60 (by store), summary 80, footer 60; margins 100.
// `rowsPerPage` > 0 fixes the lines on a page.
view::ViewDefinition sampleDefinition(int rowsPerPage = 0);

// The sample view holding `rows` in the given order (not sorted).
std::unique_ptr<view::DataStore> sampleStore(const std::vector<SampleRow>& rows,
                                             int rowsPerPage = 0);

// `n` rows "货品1".."货品n" of quantity 1..n, all in store "一库".
std::vector<SampleRow> sampleRows(int n);

// A composite like the stock report: a heading report in its header, a body report of `rows`
// goods flowing through its detail band (with its own column headings and a "合计" summary), and
// two signature lines in its footer.
std::unique_ptr<view::DataStore> compositeStore(int rows);

}  // namespace dulo::report::testing
