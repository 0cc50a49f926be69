/*
 * Checks a typed code in two reads of the goods table, first that a row exists and then that its
 * unit is filled; the first miss shows its box.
 */
#include "client/products/goods_with_unit.h"

#include "client/app/application.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

bool goodsWithUnit(const QString& code, const QString& notFound, const QString& noUnit) {
    db::Transaction& sqlca = app().sqlca;
    qint64 goods = 0;
    sqlca.selectInto(QStringLiteral("SELECT count(mtrl_id) FROM mtrl_coding WHERE mtrl_id = ?"),
                     {code}, {&goods});
    if (goods == 0) {
        ui::messageBox(QStringLiteral("提示"), notFound);
        return false;
    }
    QString units;
    sqlca.selectInto(QStringLiteral("SELECT mtrl_units FROM mtrl_coding WHERE mtrl_id = ?"), {code},
                     {&units});
    // A null unit counts as empty too, so a unit that was never set is refused.
    if (units.isEmpty()) {
        ui::messageBox(QStringLiteral("提示"), noUnit);
        return false;
    }
    return true;
}

}  // namespace dulo::client
