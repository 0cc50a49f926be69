/*
 * Computes and stores bill numbers: calcu_next_bino derives the serial after a given number and
 * writes it as the kind's bt_next_bino, and takeNextBino wraps the read and that write in a
 * savepoint so that the number read and the number stored move together or not at all.
 */
#include "client/bills/numbering.h"

#include "runtime/db/transaction.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

namespace {
constexpr qint64 kLastSerial = 99999999;
constexpr int kSerialDigits = 8;
constexpr int kBinoLength = 10;
}  // namespace

qint64 binoValue(const QString& bino) {
    bool ok = false;
    const qint64 v = bino.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

std::optional<QString> calcu_next_bino(db::Transaction& sqlca, const QString& old_bino,
                                       const QString& btid, const QDate& bill_date) {
    Q_UNUSED(bill_date);
    long merror = 0;
    // A serial that is not a number (letters, blanks) counts as 0.
    const qint64 bi_order = binoValue(old_bino.right(kSerialDigits)) + 1;
    if (bi_order > kLastSerial) {
        ui::messageBox(QStringLiteral("警告"),
                       QStringLiteral("在计算新单据编号时,产生流水号溢出错误,请与开发商联系"));
        merror = -1;
    }
    QString next_bino = QString::number(bi_order);
    if (next_bino.size() < kSerialDigits) {
        next_bino = QString(kSerialDigits - next_bino.size(), QLatin1Char('0')) + next_bino;
    }
    next_bino = old_bino.left(2) + next_bino;
    // Catches a number that is not ten characters: an old number of one character gives nine, and
    // after an overflow the nine-digit serial gives eleven.
    if (next_bino.size() != kBinoLength) {
        merror = -1;
        ui::messageBox(QStringLiteral("提示"),
                       QStringLiteral("在计算下一个单据编号时产生了非法单号 ") + next_bino);
    }
    // The update runs only on a well-formed number, so a refused number never reaches bill_type.
    if (merror == 0) {
        if (sqlca.execute(QStringLiteral("UPDATE bill_type SET bt_next_bino = ? WHERE bt_id = ?"),
                          {next_bino, btid}) < 0) {
            merror = -1;
        }
    }
    if (merror == -1) {
        return std::nullopt;
    }
    return next_bino;
}

TakenNumber takeNextBino(db::Transaction& sqlca, const QString& btid, const QDate& bill_date) {
    const QString savepoint = QStringLiteral("take_bino");
    TakenNumber taken{QStringLiteral(""), std::nullopt};
    if (sqlca.savepoint(savepoint) < 0) {
        return taken;
    }
    // Writing first takes the database's write lock: a second client waits here until this
    // one has moved the number on, and then reads the moved number.
    bool ok = sqlca.execute(QStringLiteral("UPDATE bill_type SET bt_next_bino = bt_next_bino "
                                           "WHERE bt_id = ?"),
                            {btid}) == 0;
    if (ok) {
        QString bino;
        ok = sqlca.selectInto(QStringLiteral("SELECT bt_next_bino FROM bill_type WHERE bt_id = ?"),
                              {btid}, {&bino}) == 0;
        if (ok) {
            taken.bino = bino.isNull() ? QStringLiteral("") : bino;
            taken.next = calcu_next_bino(sqlca, taken.bino, btid, bill_date);
            ok = taken.next.has_value();
        }
    }
    if (ok) {
        ok = sqlca.release(savepoint) == 0;
    } else {
        sqlca.rollbackTo(savepoint);
        sqlca.release(savepoint);
    }
    if (!ok) {
        taken.next.reset();
    }
    return taken;
}

}  // namespace dulo::client
