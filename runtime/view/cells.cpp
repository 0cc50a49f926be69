// The cells of a row in one block.

#include "runtime/view/cells.h"

#include <QDateTime>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace dulo::view {

using K = Cells::Kind;

// A block is one allocation laid out as the header, then one 64-bit word per cell, then the padded
// run of one-byte kinds, then the text as UTF-16 units at two bytes each.
size_t Cells::Block::bytes(quint32 n, quint32 textLength) {
    return sizeof(Block) + n * sizeof(quint64) + paddedCount(n) + textLength * 2;
}

// Only the count and text length are set; the words, kinds and text are left as malloc gave them,
// and each caller fills them before the block is read.
Cells::Block* Cells::Block::make(quint32 n, quint32 textLength) {
    void* memory = std::malloc(bytes(n, textLength));
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    auto* b = static_cast<Block*>(memory);
    b->count = n;
    b->textLength = textLength;
    return b;
}

namespace {

// The offset into the block's text goes in the low 32 bits and the length in the high 32: offset 5
// and length 3 give 0x0000000300000005.
quint64 textWord(quint32 offset, quint32 length) {
    return quint64(offset) | (quint64(length) << 32);
}

// Copies the bits of the double unchanged; memcpy reads them without breaking the aliasing rules
// that a pointer cast would.
quint64 numberWord(double value) {
    quint64 word = 0;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

double wordNumber(quint64 word) {
    double value = 0;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// Far dates have no count of milliseconds; such a datetime stays a QVariant.
constexpr qint64 kFarDay = 1'000'000'000'000;

// Writes the UTF-16 of `bytes` to `out` (room for `n` units: never more units than bytes) when
// they are well-formed UTF-8 of characters that every decoder reads alike, and answers the
// units written; -1 otherwise, and QString::fromUtf8 reads them.
qsizetype decodeUtf8(const unsigned char* p, qsizetype n, char16_t* out) {
    // True only for a continuation byte (10xxxxxx) that lies inside the input, so a sequence cut
    // short by the end fails here instead of reading past it.
    auto tail = [&](qsizetype i) { return i < n && (p[i] & 0xC0) == 0x80; };
    char16_t* o = out;
    qsizetype i = 0;
    while (i < n) {
        const unsigned c = p[i];
        if (c < 0x80) {
            *o++ = char16_t(c);
            ++i;
        } else if (c >= 0xC2 && c <= 0xDF && tail(i + 1)) {
            *o++ = char16_t(((c & 0x1F) << 6) | (p[i + 1] & 0x3F));
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF && tail(i + 1) && tail(i + 2)) {
            const unsigned u = ((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
            // Not overlong, no surrogate, and no noncharacter or byte order mark, whose
            // reading differs between decoders.
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF) || (u >= 0xFDD0 && u <= 0xFDEF) ||
                (u & 0xFFFE) == 0xFFFE || u == 0xFEFF) {
                return -1;
            }
            *o++ = char16_t(u);
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF4 && tail(i + 1) && tail(i + 2) && tail(i + 3)) {
            const unsigned u = ((c & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) |
                               ((p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
            // Lead bytes above F4, or F4 followed by 90 or more, give values past U+10FFFF and are
            // refused, as are overlong forms and the two noncharacters at the end of each plane.
            if (u < 0x10000 || u > 0x10FFFF || (u & 0xFFFE) == 0xFFFE) {
                return -1;
            }
            *o++ = char16_t(0xD800 + ((u - 0x10000) >> 10));
            *o++ = char16_t(0xDC00 + ((u - 0x10000) & 0x3FF));
            i += 4;
        } else {
            return -1;
        }
    }
    // Units written, which is at most n, because every sequence of two or more bytes yields no
    // more than two units.
    return o - out;
}

}  // namespace

// --- Cells --------------------------------------------------------------------------------

Cells::Cells(int columns) {
    // Zero or negative columns leave block_ null, so there is no allocation and the size is taken
    // as zero.
    if (columns > 0) {
        block_ = Block::make(quint32(columns), 0);
        std::memset(block_->words(), 0, sizeof(quint64) * quint32(columns));
        std::memset(block_->kinds(), 0, Block::paddedCount(quint32(columns)));
    }
}

Cells::Cells(const Cells& other) {
    if (other.block_ == nullptr) {
        return;
    }
    const size_t bytes = Block::bytes(other.block_->count, other.block_->textLength);
    block_ = static_cast<Block*>(std::malloc(bytes));
    if (block_ == nullptr) {
        throw std::bad_alloc();
    }
    // The memcpy also copies the words of Other cells, which point at the other row's QVariants;
    // the loop below replaces each one with a new heap copy, so each Cells deletes only its own
    // values.
    std::memcpy(static_cast<void*>(block_), other.block_, bytes);
    for (quint32 c = 0; c < block_->count; ++c) {
        if (block_->kinds()[c] == K::Other) {
            block_->words()[c] =
                quint64(reinterpret_cast<quintptr>(new QVariant(*other.block_->other(int(c)))));
        }
    }
}

Cells& Cells::operator=(const Cells& other) {
    if (this != &other) {
        // Builds the copy first, so if allocation throws, *this is left unchanged.
        Cells copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Cells& Cells::operator=(Cells&& other) noexcept {
    if (this != &other) {
        // Frees the current block and its Other values before taking over the new pointer; the
        // destructor leaves block_ null.
        this->~Cells();
        block_ = other.block_;
        other.block_ = nullptr;
    }
    return *this;
}

Cells::~Cells() {
    if (block_ == nullptr) {
        return;
    }
    for (quint32 c = 0; c < block_->count; ++c) {
        // An Other word holds a pointer to a heap QVariant that this row owns, so it is deleted
        // before the block's memory is freed.
        if (block_->kinds()[c] == K::Other) {
            delete block_->other(int(c));
        }
    }
    std::free(block_);
    block_ = nullptr;
}

QVariant Cells::value(int column) const {
    const K k = kind(column);
    if (k == K::Null) {
        return {};
    }
    const quint64 word = block_->words()[column];
    switch (k) {
        case K::Long:
            return QVariant(qlonglong(word));
        case K::Number:
            return QVariant(wordNumber(word));
        case K::Text: {
            const QStringView t = text(column);
            // Copies the units into a QString that owns them, because the block is freed once the
            // row is.
            return QVariant(QString(reinterpret_cast<const QChar*>(t.utf16()), t.size()));
        }
        case K::Date:
            // A Date word is a Julian day number, as written by setDate.
            return QVariant(QDate::fromJulianDay(qint64(word)));
        case K::DateTime:
            return QVariant(detail::fromMs(qint64(word)));
        case K::Other:
            // Returns a copy, so the stored value stays inside the row.
            return *block_->other(column);
        case K::Null:
            break;
    }
    return {};
}

detail::ValueRef Cells::otherRef(int column) const {
    return detail::ValueRef::of(*block_->other(column));
}

void Cells::set(int column, const QVariant& value) {
    if (column < 0 || column >= size()) {
        return;
    }
    // The block has a fixed layout with the text packed after the cells, so changing one cell
    // rebuilds the whole row: the present cells are loaded, one is replaced, and a new block is
    // taken. The cost grows with the column count and the text length.
    CellsBuilder builder(size());
    builder.load(*this);
    builder.setValue(column, value);
    *this = builder.take();
}

QVector<QVariant> Cells::toVariants() const {
    QVector<QVariant> out;
    out.reserve(size());
    for (int c = 0; c < size(); ++c) {
        out.append(value(c));
    }
    return out;
}

const void* Cells::where(int column) const {
    // Gives the address of the column's word, or null for a row with no block; the column is not
    // checked against the size.
    return block_ ? static_cast<const void*>(block_->words() + column) : nullptr;
}

// --- CellsBuilder -------------------------------------------------------------------------

CellsBuilder::CellsBuilder(int columns)
    : columns_(std::max(columns, 0)),
      words_(size_t(columns_), 0),
      kinds_(size_t(columns_), K::Null) {}

void CellsBuilder::setWord(int column, Cells::Kind kind, quint64 word) {
    // The column is not checked, so the caller must keep it in [0, columns_).
    kinds_[size_t(column)] = kind;
    words_[size_t(column)] = word;
}

void CellsBuilder::setNull(int column) {
    setWord(column, K::Null, 0);
}

void CellsBuilder::setLong(int column, qint64 value) {
    setWord(column, K::Long, quint64(value));
}

void CellsBuilder::setNumber(int column, double value) {
    setWord(column, K::Number, numberWord(value));
}

void CellsBuilder::setDate(int column, qint64 julianDay) {
    setWord(column, K::Date, quint64(julianDay));
}

char16_t* CellsBuilder::textRoom(size_t units) {
    // Growth takes the largest of the room needed, double the old capacity, and 256: with 200
    // used, 256 held and 100 asked for, the capacity becomes 512. The pointer returned is not
    // advanced, and any earlier pointer is invalid after growth.
    if (textSize_ + units > textCapacity_) {
        const size_t capacity = std::max({textSize_ + units, textCapacity_ * 2, size_t(256)});
        auto grown = std::make_unique_for_overwrite<char16_t[]>(capacity);
        if (textSize_ > 0) {
            std::memcpy(grown.get(), text_.get(), textSize_ * sizeof(char16_t));
        }
        text_ = std::move(grown);
        textCapacity_ = capacity;
    }
    return text_.get() + textSize_;
}

void CellsBuilder::setText(int column, QStringView text) {
    // Text is only appended, so setting a column again leaves its old units in the buffer; take
    // drops them.
    const auto offset = quint32(textSize_);
    const auto n = size_t(text.size());
    if (n > 0) {
        std::memcpy(textRoom(n), text.utf16(), n * sizeof(char16_t));
        textSize_ += n;
    }
    setWord(column, K::Text, textWord(offset, quint32(n)));
}

void CellsBuilder::setUtf8(int column, const char* bytes, qsizetype size) {
    const auto offset = quint32(textSize_);
    // Reserves one unit per byte, which is always enough. textSize_ moves only after decoding
    // succeeds, so a failed attempt's partial output is overwritten.
    const qsizetype n =
        decodeUtf8(reinterpret_cast<const unsigned char*>(bytes), size, textRoom(size_t(size)));
    if (n < 0) {
        // QString::fromUtf8 handles the input decodeUtf8 refused, and setText appends its result
        // at the same offset.
        setText(column, QString::fromUtf8(bytes, size));
        return;
    }
    textSize_ += size_t(n);
    setWord(column, K::Text, textWord(offset, quint32(n)));
}

void CellsBuilder::setValue(int column, const QVariant& value) {
    if (!value.isValid()) {
        setNull(column);
        return;
    }
    const void* p = value.constData();
    switch (value.typeId()) {
        case QMetaType::LongLong:
            setLong(column, *static_cast<const qlonglong*>(p));
            return;
        case QMetaType::Double:
            setNumber(column, *static_cast<const double*>(p));
            return;
        case QMetaType::QString: {
            const QString& s = *static_cast<const QString*>(p);
            // A null QString falls through and is kept as Other, so it stays apart from an empty
            // text.
            if (!s.isNull()) {
                setText(column, s);
                return;
            }
            break;
        }
        case QMetaType::QDate: {
            const QDate& d = *static_cast<const QDate*>(p);
            if (d.isValid()) {
                setDate(column, d.toJulianDay());
                return;
            }
            break;
        }
        case QMetaType::QDateTime: {
            const QDateTime& dt = *static_cast<const QDateTime*>(p);
            const qint64 day = dt.date().toJulianDay();
            // Only local-time datetimes with a date inside ±kFarDay days are stored as
            // milliseconds; any other time spec is kept as Other so it is not lost.
            if (dt.isValid() && dt.timeSpec() == Qt::LocalTime && day > -kFarDay && day < kFarDay) {
                setWord(column, K::DateTime, quint64(detail::toMs(dt)));
                return;
            }
            break;
        }
        default:
            break;
    }
    others_.push_back(value);
    // Until take, an Other word is an index into others_, not a pointer.
    setWord(column, K::Other, others_.size() - 1);
}

void CellsBuilder::load(const Cells& cells) {
    // Only columns both rows have are loaded; the rest keep whatever the builder already held.
    for (int c = 0; c < std::min(cells.size(), columns_); ++c) {
        switch (cells.kind(c)) {
            case K::Text:
                setText(c, cells.text(c));
                break;
            case K::Other:
                setValue(c, cells.value(c));
                break;
            default:
                // For the other kinds the word is self-contained, so it is copied unchanged.
                setWord(c, cells.kind(c), cells.block_->words()[c]);
                break;
        }
    }
}

Cells CellsBuilder::take() {
    if (columns_ == 0) {
        return {};
    }
    quint32 length = 0;
    for (int c = 0; c < columns_; ++c) {
        if (kinds_[size_t(c)] == K::Text) {
            // length counts only the text the cells still refer to, which is less than textSize_
            // whenever a column was set twice.
            length += quint32(words_[size_t(c)] >> 32);
        }
    }
    Cells::Block* b = Cells::Block::make(quint32(columns_), length);
    quint64* words = b->words();
    K* kinds = b->kinds();
    char16_t* text = b->text();
    // Both conditions are needed for a direct copy: no text left unreferenced, so every offset
    // already fits the block, and no Other index that would still need to become a pointer.
    if (length == textSize_ && others_.empty()) {
        // Each cell set once, as a row read from the database is: the texts fill the room with
        // no text left behind, so they and the cells go over as they lie.
        std::memcpy(words, words_.data(), sizeof(quint64) * size_t(columns_));
        std::memcpy(kinds, kinds_.data(), size_t(columns_));
        if (length > 0) {
            std::memcpy(text, text_.get(), length * sizeof(char16_t));
        }
        std::fill(words_.begin(), words_.end(), 0);
        std::fill(kinds_.begin(), kinds_.end(), K::Null);
    } else {
        quint32 at = 0;
        for (int c = 0; c < columns_; ++c) {
            const quint64 word = words_[size_t(c)];
            const K k = kinds_[size_t(c)];
            kinds[c] = k;
            if (k == K::Text) {
                // Only the texts the cells hold: one set twice left its first text behind.
                const auto n = quint32(word >> 32);
                if (n > 0) {
                    std::memcpy(text + at, text_.get() + quint32(word), n * sizeof(char16_t));
                }
                words[c] = textWord(at, n);
                at += n;
            } else if (k == K::Other) {
                // The value is moved out of others_ into a heap QVariant that the new row owns,
                // and the index becomes that pointer.
                words[c] =
                    quint64(reinterpret_cast<quintptr>(new QVariant(std::move(others_[word]))));
            } else {
                words[c] = word;
            }
            // Each cell is reset as it is taken, so the builder can be reused for the next row.
            words_[size_t(c)] = 0;
            kinds_[size_t(c)] = K::Null;
        }
    }
    if (columns_ % 2 != 0) {
        // The byte after the last kind is set to Null rather than left as malloc gave it.
        kinds[columns_] = K::Null;
    }
    // The text buffer keeps its capacity for the next row; only its fill is reset.
    textSize_ = 0;
    others_.clear();
    return Cells(b);
}

}  // namespace dulo::view
