#pragma once
// What the product windows share: the check that a typed code is a goods code with a base unit,
// and the dropping of blank rows before a save or a generation.

#include <QString>

namespace dulo::view {
class DataStore;
}

namespace dulo::client {

// Whether `code` is a goods code whose base unit is set; when not, the "提示" box `notFound`
// (no such goods) or `noUnit` (no unit) is shown.
[[nodiscard]] bool goodsWithUnit(const QString& code, const QString& notFound,
                                 const QString& noUnit);

// Drops the rows without a value in `keyColumn`; they were never saved, so nothing is deleted.
void discardBlankRows(view::DataStore& dw, const QString& keyColumn);

}  // namespace dulo::client
