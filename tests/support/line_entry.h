#pragma once
// Lines typed by keys alone into a grid that saves each line as it is typed, in the rhythms in
// which operators end a line and correct a stored one, for the table of every such grid: the
// keys never take the cursor onto another line, so no value lands on a line it was not typed for.

#include <gtest/gtest.h>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "runtime/ui/datawindow.h"
#include "runtime/ui/testing/driver.h"

namespace dulo::testing {

// How each line is ended.
enum class Rhythm {
    TabPastAndTab,  // code Tab value, Tab past the line's last cell, and one Tab more
    TabPast,        // code Tab value, Tab past the line's last cell
    ReturnPast,     // code Tab value, Return past the line's last cell
    ReturnThrough,  // code Return value, Return past the line's last cell
    // The lines typed as TabPast, then each in turn: Up to it, a new value, past it by Tab (by
    // Return), and a new line at once.
    CorrectTab,
    CorrectReturn,
};

inline const char* rhythmName(Rhythm r) {
    static const char* const names[] = {"code Tab value Tab.. Tab", "code Tab value Tab..",
                                        "code Tab value Return..",  "code Return value Return..",
                                        "correction Tab..",         "correction Return.."};
    return names[static_cast<int>(r)];
}

inline const std::vector<Rhythm>& everyRhythm() {
    static const std::vector<Rhythm> all{Rhythm::TabPastAndTab, Rhythm::TabPast,
                                         Rhythm::ReturnPast,    Rhythm::ReturnThrough,
                                         Rhythm::CorrectTab,    Rhythm::CorrectReturn};
    return all;
}

// The orders in which five lines are typed (1 is the code that sorts first): each line before
// the ones typed earlier, and mixed.
inline const std::vector<std::vector<int>>& everyOrder() {
    static const std::vector<std::vector<int>> all{{5, 4, 3, 2, 1}, {3, 1, 5, 2, 4}};
    return all;
}

// Runs `typeCase` for every rhythm and every order, each traced by its name.
inline void forEveryRhythmAndOrder(
    const std::function<void(Rhythm, const std::vector<int>&)>& typeCase) {
    for (const Rhythm rhythm : everyRhythm()) {
        for (const std::vector<int>& order : everyOrder()) {
            SCOPED_TRACE(rhythmName(rhythm));
            SCOPED_TRACE(::testing::PrintToString(order));
            typeCase(rhythm, order);
        }
    }
}

// Ten codes: `prefix` and the numbers 1 to 10 in `digits` digits.
inline QStringList numberedCodes(const QString& prefix, int digits) {
    QStringList codes;
    for (int i = 1; i <= 10; ++i) {
        codes << prefix + QStringLiteral("%1").arg(i, digits, 10, QLatin1Char('0'));
    }
    return codes;
}

// Goods M00001 to M00010, each with a unit, for the grids whose codes are goods.
inline const QString kTenGoods = QStringLiteral(
    "INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_units) VALUES ('M00001', '材料1', '件'), "
    "('M00002', '材料2', '件'), ('M00003', '材料3', '件'), ('M00004', '材料4', '件'), "
    "('M00005', '材料5', '件'), ('M00006', '材料6', '件'), ('M00007', '材料7', '件'), "
    "('M00008', '材料8', '件'), ('M00009', '材料9', '件'), ('M00010', '材料10', '件')");

// What was typed, as the stored lines read back: "code<between>value<after>", in code order.
inline QStringList typedLines(const QMap<QString, QString>& typed,
                              const QString& between = QStringLiteral("|"),
                              const QString& after = {}) {
    QStringList lines;
    for (auto it = typed.begin(); it != typed.end(); ++it) {
        lines << it.key() + between + it.value() + after;
    }
    return lines;
}

struct LineGrid {
    ui::DataWindow* dw = nullptr;
    QString key;    // the code column
    QString value;  // the column typed after the code; empty when a line is its code alone
    // The keys from the value cell (from the code cell when there is no value) past the line's
    // last cell that takes input.
    int stepsPast = 1;
};

// Types lines of `codes` (ascending) by keys alone: the first five in `order`, in `rhythm`; a
// correction rhythm types codes[5..9] as the new lines after the corrections. The cursor starts
// on the first blank row's code cell. Answers what was typed for each line: code -> value.
inline QMap<QString, QString> typeLines(ui::testing::Driver& d, const LineGrid& g, Rhythm rhythm,
                                        const QStringList& codes, const std::vector<int>& order) {
    ui::DataWindow& dw = *g.dw;
    QMap<QString, QString> typed;
    const auto press = [&d](int key, int times) {
        for (int i = 0; i < times; ++i) {
            d.pressKey(key);
        }
    };
    const auto newLine = [&](const QString& code, const QString& value, Rhythm r) {
        SCOPED_TRACE(code.toStdString());
        // Every line starts on a blank row's code: no key took the cursor onto a stored line.
        EXPECT_EQ(dw.getColumnName(), g.key);
        EXPECT_TRUE(d.shownCell(dw, dw.getRow(), g.key).text.isEmpty())
            << "the cursor is on row " << dw.getRow() << ", which holds a line";
        d.typeAtFocus(code);
        const int next = r == Rhythm::ReturnThrough ? Qt::Key_Return : Qt::Key_Tab;
        const int past =
            r == Rhythm::ReturnPast || r == Rhythm::ReturnThrough ? Qt::Key_Return : Qt::Key_Tab;
        if (g.value.isEmpty()) {
            press(past, g.stepsPast);
        } else {
            press(next, 1);
            EXPECT_EQ(dw.getColumnName(), g.value);
            d.typeAtFocus(value);
            press(past, g.stepsPast);
        }
        if (r == Rhythm::TabPastAndTab) {
            press(Qt::Key_Tab, 1);
        }
        typed[code] = g.value.isEmpty() ? QString() : value;
    };
    const bool correct = rhythm == Rhythm::CorrectTab || rhythm == Rhythm::CorrectReturn;
    for (const int i : order) {
        newLine(codes.at(i - 1), QString::number(100 * i), correct ? Rhythm::TabPast : rhythm);
    }
    if (!correct) {
        return typed;
    }
    const int past = rhythm == Rhythm::CorrectReturn ? Qt::Key_Return : Qt::Key_Tab;
    for (const int i : order) {
        const QString code = codes.at(i - 1);
        SCOPED_TRACE(("correcting " + code).toStdString());
        int at = 0;
        for (int r = 1; r <= dw.store().rowCount() && at == 0; ++r) {
            at = dw.store().getItemString(r, g.key) == code ? r : 0;
        }
        if (at == 0 || at >= dw.getRow()) {
            ADD_FAILURE() << "the line is not above the cursor";
            return typed;
        }
        press(Qt::Key_Up, dw.getRow() - at);
        if (g.value.isEmpty()) {
            // The code alone: another code over it is refused with a word.
            d.answerBoxes({1});
            d.typeAtFocus(codes.at(9));
        } else {
            press(Qt::Key_Tab, 1);
            EXPECT_EQ(dw.getColumnName(), g.value);
            typed[code] = QString::number(100 * i + 7);
            d.typeAtFocus(typed[code]);
        }
        press(past, g.stepsPast);
        newLine(codes.at(4 + i), QString::number(100 * (4 + i) + 1), Rhythm::TabPast);
    }
    return typed;
}

}  // namespace dulo::testing
