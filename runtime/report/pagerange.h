#pragma once

// Page ranges as an operator types them: "1,3,5-12".

#include <QString>

#include <optional>
#include <vector>

namespace dulo::report {

// The pages a range names, ascending and each once. Pieces are page numbers from 1 or "a-b"
// with a <= b, separated by commas; blanks around numbers are allowed. Pages above `pageCount`
// are dropped. Nothing for a text that is no such range (empty, a letter, "5-3", "0", ",,").
[[nodiscard]] std::optional<std::vector<int>> parsePageRange(const QString& text, int pageCount);

// Whether `text` is a well-formed range, whatever the number of pages.
[[nodiscard]] bool isPageRange(const QString& text);

}  // namespace dulo::report
