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
#include <cstring>
#include <memory>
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

    [[nodiscard]] int size() const { return block_ ? int(block_->count) : 0; }
    [[nodiscard]] bool isEmpty() const { return block_ == nullptr; }
    [[nodiscard]] Kind kind(int column) const {
        if (!block_ || column < 0 || quint32(column) >= block_->count) {
            return Kind::Null;
        }
        return block_->kinds()[column];
    }
    [[nodiscard]] bool isNull(int column) const { return kind(column) == Kind::Null; }
    // The cell as the view hands it out: QString, qint64, double, QDate, QDateTime or null.
    [[nodiscard]] QVariant value(int column) const;
    // The cell read in place (a text borrowed, valid while the cells stay as they are).
    [[nodiscard]] detail::ValueRef ref(int column) const {
        using VK = detail::Value::Kind;
        detail::ValueRef r;
        const Kind k = kind(column);
        switch (k) {
            case Kind::Null:
                break;
            case Kind::Long:
            case Kind::Date:
            case Kind::DateTime:
                r.kind = k == Kind::Long ? VK::Long : (k == Kind::Date ? VK::Date : VK::DateTime);
                r.l = qint64(block_->words()[column]);
                break;
            case Kind::Number:
                r.kind = VK::Number;
                std::memcpy(&r.d, block_->words() + column, sizeof r.d);
                break;
            case Kind::Text:
                r.kind = VK::Text;
                r.s = text(column);
                break;
            case Kind::Other:
                return otherRef(column);
        }
        return r;
    }
    // The text of a Text cell, empty for any other.
    [[nodiscard]] QStringView text(int column) const {
        if (kind(column) != Kind::Text) {
            return {};
        }
        const quint64 word = block_->words()[column];
        // Never a null view: an empty text is a text, not a null.
        return QStringView(block_->text() + quint32(word), qsizetype(word >> 32));
    }
    // Stores a value in one cell; the others keep theirs.
    void set(int column, const QVariant& value);
    [[nodiscard]] QVector<QVariant> toVariants() const;
    // Where the value of a cell lies, for a loop that asks for it ahead of use.
    [[nodiscard]] const void* where(int column) const;

  private:
    friend class CellsBuilder;
    // The block: this header, a word of eight bytes per cell, a kind byte per cell (padded to
    // an even count) and the texts. A Text word holds the text's offset and length in UTF-16
    // units; an Other word a QVariant* the block owns.
    struct Block {
        quint32 count;
        quint32 textLength;

        quint64* words() { return reinterpret_cast<quint64*>(this + 1); }
        const quint64* words() const { return reinterpret_cast<const quint64*>(this + 1); }
        Kind* kinds() { return reinterpret_cast<Kind*>(words() + count); }
        const Kind* kinds() const { return reinterpret_cast<const Kind*>(words() + count); }
        char16_t* text() { return reinterpret_cast<char16_t*>(kinds() + paddedCount(count)); }
        const char16_t* text() const {
            return reinterpret_cast<const char16_t*>(kinds() + paddedCount(count));
        }
        static quint32 paddedCount(quint32 n) { return (n + 1) & ~1U; }
        static size_t bytes(quint32 n, quint32 textLength);
        static Block* make(quint32 n, quint32 textLength);
        QVariant* other(int column) const {
            return reinterpret_cast<QVariant*>(static_cast<quintptr>(words()[column]));
        }
    };
    explicit Cells(Block* block) : block_(block) {}
    [[nodiscard]] detail::ValueRef otherRef(int column) const;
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
    // Room for `units` more units of text after those held, not yet counted as held.
    char16_t* textRoom(size_t units);
    int columns_;
    std::vector<quint64> words_;
    std::vector<Cells::Kind> kinds_;
    std::unique_ptr<char16_t[]> text_;  // the texts of the row's cells, one after another
    size_t textSize_ = 0;
    size_t textCapacity_ = 0;
    std::vector<QVariant> others_;  // values of kind Other; the word holds the index
};

}  // namespace dulo::view
