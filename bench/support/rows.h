#pragma once
// Rows read straight from a statement as a careful hand-written reader keeps them: a fixed cell
// per value (a number, or where its text lies) and every text in the file's own encoding
// (UTF-16 in the program's files) one after another in one block, without a heap block per
// text. The floors of the benchmarks read what the system reads into these.

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/support/database.h"

namespace dulo::bench {

template <typename Unit>
class CompactRows {
  public:
    // Room for `rows` rows of `columns` cells and `units` text units in all, where the reader
    // knows what comes.
    void reserve(std::size_t rows, int columns, std::size_t units) {
        cells_.reserve(rows * std::size_t(columns));
        texts_.reserve(units);
    }

    // The rest of `s` stepped to its end, every row appended.
    void read(sqlite3_stmt* s) {
        columns_ = sqlite3_column_count(s);
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < columns_; ++c) {
                Cell cell;
                switch (sqlite3_column_type(s, c)) {
                    case SQLITE_NULL:
                        cell.size = kNull;
                        break;
                    case SQLITE_INTEGER:
                    case SQLITE_FLOAT:
                        cell.size = kNumber;
                        cell.number = sqlite3_column_double(s, c);
                        break;
                    default:
                        append(s, c, &cell);
                }
                cells_.push_back(cell);
            }
        }
    }

    [[nodiscard]] std::size_t rowCount() const {
        return columns_ == 0 ? 0 : cells_.size() / std::size_t(columns_);
    }
    [[nodiscard]] bool isText(std::size_t row, int column) const {
        return cell(row, column).size < kNumber;
    }
    [[nodiscard]] bool isNull(std::size_t row, int column) const {
        return cell(row, column).size == kNull;
    }
    // Empty for a cell that is not a text.
    [[nodiscard]] std::basic_string_view<Unit> text(std::size_t row, int column) const {
        const Cell& c = cell(row, column);
        return c.size < kNumber ? std::basic_string_view<Unit>(texts_.data() + c.at, c.size)
                                : std::basic_string_view<Unit>();
    }
    // 0 for a cell that is not a number.
    [[nodiscard]] double number(std::size_t row, int column) const {
        return cell(row, column).number;
    }

  private:
    static constexpr std::uint32_t kNumber = UINT32_MAX - 1;
    static constexpr std::uint32_t kNull = UINT32_MAX;
    struct Cell {
        double number = 0;
        std::uint32_t at = 0;    // a text's first unit in texts_
        std::uint32_t size = 0;  // a text's units, or kNumber or kNull
    };

    const Cell& cell(std::size_t row, int column) const {
        return cells_[row * std::size_t(columns_) + std::size_t(column)];
    }

    void append(sqlite3_stmt* s, int c, Cell* cell) {
        const Unit* p = nullptr;
        std::size_t n = 0;
        if constexpr (sizeof(Unit) == 2) {
            p = static_cast<const Unit*>(sqlite3_column_text16(s, c));
            n = std::size_t(sqlite3_column_bytes16(s, c)) / 2;
        } else {
            p = reinterpret_cast<const Unit*>(sqlite3_column_text(s, c));
            n = std::size_t(sqlite3_column_bytes(s, c));
        }
        cell->at = std::uint32_t(texts_.size());
        cell->size = std::uint32_t(n);
        texts_.append(p, n);
    }

    int columns_ = 0;
    std::vector<Cell> cells_;
    std::basic_string<Unit> texts_;
};

// What a window shows, read by hand: the rows as the engine hands them, in the file's own
// encoding, and the order they are shown in.
struct Shown {
    CompactRows<char16_t> rows;
    std::vector<std::size_t> order;
};

// The view's SQL stepped through sqlite3, its arguments bound by name; then, where the window
// sorts what its SQL does not order, a stable sort on the columns named, each ascending or
// descending, comparing texts by code unit and numbers as numbers.
inline Shown readShown(sqlite3* db, const QString& view,
                       const std::map<std::string, std::string>& args,
                       const std::vector<std::pair<std::string, bool>>& sort = {}) {
    sqlite3_stmt* s = prepareView(db, view, args);
    std::vector<std::pair<int, bool>> keys;
    for (const auto& [name, ascending] : sort) {
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            if (name == sqlite3_column_name(s, c)) {
                keys.emplace_back(c, ascending);
            }
        }
    }
    Shown out;
    out.rows.read(s);
    sqlite3_finalize(s);
    out.order.resize(out.rows.rowCount());
    std::iota(out.order.begin(), out.order.end(), std::size_t(0));
    if (keys.empty()) {
        return out;
    }
    const auto& rows = out.rows;
    std::stable_sort(out.order.begin(), out.order.end(), [&](std::size_t a, std::size_t b) {
        for (const auto& [c, ascending] : keys) {
            int cmp = rows.text(a, c).compare(rows.text(b, c));
            const double x = rows.number(a, c);
            const double y = rows.number(b, c);
            if (cmp == 0 && x != y) {
                cmp = x < y ? -1 : 1;
            }
            if (cmp != 0) {
                return ascending ? cmp < 0 : cmp > 0;
            }
        }
        return false;
    });
    return out;
}

}  // namespace dulo::bench
