#pragma once
// The cells of one row of a view, in one block of memory: per cell eight bytes of value and a
// byte that says what they hold, the row's texts after them as UTF-16. A row read and never
// touched costs that block alone, and a filter reads a cell where it lies, without a QVariant.
// Not for use outside runtime/view.

#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVector>

#include <cstdint>
#include <vector>

#include "runtime/view/expr_value.h"

namespace dulo::view {

class Cells {
  public:
    // What a cell holds. `Other` keeps a value of no other kind (a null text, an invalid date,
    // a datetime not in local time) as the QVariant it came as, so that it reads back the same.
    enum class Kind : std::uint8_t { Null, Long, Number, Text, Date, DateTime, Other };

    Cells() = default;
    explicit Cells(int columns);  // every cell null
    Cells(const Cells& other);
    Cells& operator=(const Cells& other);
    Cells(Cells&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    Cells& operator=(Cells&& other) noexcept;
    ~Cells();

    [[nodiscard]] int size() const;
    [[nodiscard]] bool isEmpty() const { return block_ == nullptr; }
    [[nodiscard]] Kind kind(int column) const;
    [[nodiscard]] bool isNull(int column) const { return kind(column) == Kind::Null; }
    // The cell as the view hands it out: QString, qint64, double, QDate, QDateTime or null.
    [[nodiscard]] QVariant value(int column) const;
    // The cell read in place (a text borrowed, valid while the cells stay as they are).
    [[nodiscard]] detail::ValueRef ref(int column) const;
    // The text of a Text cell, empty for any other.
    [[nodiscard]] QStringView text(int column) const;
    // Stores a value in one cell; the others keep theirs.
    void set(int column, const QVariant& value);
    [[nodiscard]] QVector<QVariant> toVariants() const;
    // Where the value of a cell lies, for a loop that asks for it ahead of use.
    [[nodiscard]] const void* where(int column) const;

  private:
    friend class CellsBuilder;
    struct Block;
    explicit Cells(Block* block) : block_(block) {}
    Block* block_ = nullptr;
};

// Builds rows of cells one after another, reusing its room: set each cell of a row, then take
// the row's block. Cells not set are null.
class CellsBuilder {
  public:
    explicit CellsBuilder(int columns);

    void setNull(int column);
    void setLong(int column, qint64 value);
    void setNumber(int column, double value);
    void setDate(int column, qint64 julianDay);
    void setText(int column, QStringView text);
    // A UTF-8 text, read as QString::fromUtf8 reads it.
    void setUtf8(int column, const char* bytes, qsizetype size);
    void setValue(int column, const QVariant& value);
    // Starts from the cells of a row.
    void load(const Cells& cells);
    [[nodiscard]] Cells take();

  private:
    void setWord(int column, Cells::Kind kind, quint64 word);
    int columns_;
    std::vector<quint64> words_;
    std::vector<Cells::Kind> kinds_;
    std::vector<char16_t> text_;
    std::vector<QVariant> others_;  // values of kind Other; the word holds the index
};

}  // namespace dulo::view
