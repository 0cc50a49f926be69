/*
 * Turns an operator's page range into the sorted, duplicate-free page numbers it names, splitting
 * on commas and then on a hyphen. isPageRange runs the same parse with no pages, so only the form
 * of the text decides.
 */
#include "runtime/report/pagerange.h"

#include <QStringList>

#include <algorithm>
#include <climits>
#include <set>

namespace dulo::report {

namespace {

// A page number of plain ASCII digits, 1 or more; 0 for anything else.
int pageNumber(const QString& piece) {
    const QString t = piece.trimmed();
    // Nine digits at most keep toInt within int, since 999999999 fits.
    if (t.isEmpty() || t.size() > 9) {
        return 0;
    }
    for (const QChar c : t) {
        if (c < u'0' || c > u'9') {
            return 0;
        }
    }
    return t.toInt();
}

}  // namespace

std::optional<std::vector<int>> parsePageRange(const QString& text, int pageCount) {
    std::set<int> pages;
    for (const QString& piece : text.split(u',')) {
        const QStringList ends = piece.split(u'-');
        if (ends.size() > 2) {
            return std::nullopt;
        }
        const int from = pageNumber(ends.front());
        const int to = pageNumber(ends.back());
        if (from == 0 || to == 0 || from > to) {
            return std::nullopt;
        }
        // Pages above pageCount add nothing, so "9-12" on a 5-page report is valid and yields no
        // pages.
        for (int page = from; page <= std::min(to, pageCount); ++page) {
            pages.insert(page);
        }
    }
    return std::vector<int>(pages.begin(), pages.end());
}

bool isPageRange(const QString& text) {
    return parsePageRange(text, 0).has_value();
}

}  // namespace dulo::report
