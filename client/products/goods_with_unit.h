#pragma once
// The check of the product windows that a typed code is a goods code with a base unit.

#include <QString>

namespace dulo::client {

// Whether `code` is a goods code whose base unit is set; when not, the "提示" box `notFound`
// (no such goods) or `noUnit` (no unit) is shown.
[[nodiscard]] bool goodsWithUnit(const QString& code, const QString& notFound,
                                 const QString& noUnit);

}  // namespace dulo::client
