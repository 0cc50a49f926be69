#pragma once
// The form of the codes an operator types for a store or an employee.

#include <QString>

namespace dulo::client {

// Whether `text` is a code of exactly three digits "0" to "9".
[[nodiscard]] bool isThreeDigitCode(const QString& text);

}  // namespace dulo::client
