#pragma once
// Rows read straight from a statement as a careful hand-written reader keeps them: an 8-byte
// cell per value (a number, or where its text lies) with a byte telling which, and every text in
// the file's own encoding (UTF-16 in the program's files) one after another in large blocks,
// without a heap block per text. The floors of the benchmarks read what the system reads into
// these.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/support/database.h"

namespace dulo::bench {

template <typename Unit>
class CompactRows {
  public:
    // The rest of `s` stepped to its end, every row appended.
    void read(sqlite3_stmt* s) {
        columns_ = sqlite3_column_count(s);
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < columns_; ++c) {
                Cell cell{};
                Kind kind = kText;
                switch (sqlite3_column_type(s, c)) {
                    case SQLITE_NULL:
                        kind = kNull;
                        break;
                    case SQLITE_INTEGER:
                    case SQLITE_FLOAT:
                        kind = kNumber;
                        cell.number = sqlite3_column_double(s, c);
                        break;
                    default:
                        cell.text = append(s, c);
                }
                if (count_ % kCells == 0) {
                    blocks_.push_back(std::unique_ptr<Block>(new Block));
                }
                Block& block = *blocks_.back();
                block.cells[count_ % kCells] = cell;
                block.kinds[count_ % kCells] = kind;
                ++count_;
            }
        }
    }

    [[nodiscard]] std::size_t rowCount() const {
        return columns_ == 0 ? 0 : count_ / std::size_t(columns_);
    }
    [[nodiscard]] bool isText(std::size_t row, int column) const {
        return kind(at(row, column)) == kText;
    }
    [[nodiscard]] bool isNull(std::size_t row, int column) const {
        return kind(at(row, column)) == kNull;
    }
    // Empty for a cell that is not a text.
    [[nodiscard]] std::basic_string_view<Unit> text(std::size_t row, int column) const {
        const std::size_t i = at(row, column);
        if (kind(i) != kText) {
            return {};
        }
        const TextAt t = blocks_[i / kCells]->cells[i % kCells].text;
        return {texts_[t.block].data() + t.at, t.size};
    }
    // 0 for a cell that is not a number.
    [[nodiscard]] double number(std::size_t row, int column) const {
        const std::size_t i = at(row, column);
        return kind(i) == kNumber ? blocks_[i / kCells]->cells[i % kCells].number : 0;
    }

  private:
    enum Kind : std::uint8_t { kText, kNumber, kNull };
    // Where a text lies: its block of texts, its first unit there and its units.
    struct TextAt {
        std::uint16_t block;
        std::uint16_t size;
        std::uint32_t at;
    };
    union Cell {
        double number;
        TextAt text;
    };
    // Cells and texts go into blocks that never move once made: growing copies nothing.
    static constexpr std::size_t kCells = std::size_t(1) << 16;
    static constexpr std::size_t kBlock = std::size_t(1) << 20;  // text units
    struct Block {
        Cell cells[kCells];
        Kind kinds[kCells];
    };

    [[nodiscard]] std::size_t at(std::size_t row, int column) const {
        return row * std::size_t(columns_) + std::size_t(column);
    }
    [[nodiscard]] Kind kind(std::size_t i) const { return blocks_[i / kCells]->kinds[i % kCells]; }

    TextAt append(sqlite3_stmt* s, int c) {
        const Unit* p = nullptr;
        std::size_t n = 0;
        if constexpr (sizeof(Unit) == 2) {
            p = static_cast<const Unit*>(sqlite3_column_text16(s, c));
            n = std::size_t(sqlite3_column_bytes16(s, c)) / 2;
        } else {
            p = reinterpret_cast<const Unit*>(sqlite3_column_text(s, c));
            n = std::size_t(sqlite3_column_bytes(s, c));
        }
        if (texts_.empty() || texts_.back().size() + n > texts_.back().capacity()) {
            texts_.emplace_back().reserve(std::max(kBlock, n));
        }
        std::basic_string<Unit>& block = texts_.back();
        const TextAt t{std::uint16_t(texts_.size() - 1), std::uint16_t(n),
                       std::uint32_t(block.size())};
        block.append(p, n);
        return t;
    }

    int columns_ = 0;
    std::size_t count_ = 0;  // cells
    std::vector<std::unique_ptr<Block>> blocks_;
    std::vector<std::basic_string<Unit>> texts_;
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
    const auto& rows = out.rows;
    out.order.resize(rows.rowCount());
    if (keys.empty()) {
        for (std::size_t r = 0; r < out.order.size(); ++r) {
            out.order[r] = r;
        }
        return out;
    }
    // Each row's first key beside its number, so that most comparisons read no further; the
    // other keys on a tie.
    struct Entry {
        std::basic_string_view<char16_t> text;
        double number;
        std::size_t row;
    };
    std::vector<Entry> entries(rows.rowCount());
    for (std::size_t r = 0; r < entries.size(); ++r) {
        entries[r] = {rows.text(r, keys.front().first), rows.number(r, keys.front().first), r};
    }
    const auto compare = [](std::basic_string_view<char16_t> a, double x,
                            std::basic_string_view<char16_t> b, double y) {
        const int cmp = a.compare(b);
        return cmp != 0 ? cmp : x < y ? -1 : x > y ? 1 : 0;
    };
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        int cmp = compare(a.text, a.number, b.text, b.number);
        for (std::size_t k = 1; cmp == 0 && k < keys.size(); ++k) {
            const int c = keys[k].first;
            cmp = compare(rows.text(a.row, c), rows.number(a.row, c), rows.text(b.row, c),
                          rows.number(b.row, c));
            if (cmp != 0) {
                return keys[k].second ? cmp < 0 : cmp > 0;
            }
        }
        return cmp != 0 && (keys.front().second ? cmp < 0 : cmp > 0);
    });
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out.order[i] = entries[i].row;
    }
    return out;
}

// The engine's part of a floor: the view's SQL stepped to its end, every text read in the file's
// encoding as the floor reads it, nothing kept. The rows stepped.
inline std::size_t stepAlone(sqlite3* db, const QString& view,
                             const std::map<std::string, std::string>& args) {
    sqlite3_stmt* s = prepareView(db, view, args);
    const int columns = sqlite3_column_count(s);
    std::size_t n = 0;
    std::size_t bytes = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++n;
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(s, c) == SQLITE_TEXT) {
                sqlite3_column_text16(s, c);
                bytes += std::size_t(sqlite3_column_bytes16(s, c));
            }
        }
    }
    sqlite3_finalize(s);
    benchmark::DoNotOptimize(bytes);
    return n;
}

}  // namespace dulo::bench
