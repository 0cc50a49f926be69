/*
 * Reads the initial password of new operators from dulo.ini in the current working folder, with a
 * built-in default when the key is unset. It also builds the sentence that tells the administrator
 * that password and whether it comes from the file or from the default.
 */
#include "client/admin/accounts.h"

#include <QDir>

#include "client/app/application.h"
#include "runtime/sys/settings.h"

namespace dulo::client {

namespace {
const QString kKey = QStringLiteral("init_password");
const QString kDelivered = QStringLiteral("QJV");
}  // namespace

QString initialPassword() {
    const sys::Settings ini(QDir::current().filePath(QStringLiteral("dulo.ini")));
    return ini.value(QStringLiteral("dulo/") + kKey, kDelivered);
}

QString initialPasswordSource() {
    const sys::Settings ini(QDir::current().filePath(QStringLiteral("dulo.ini")));
    // The null default is what isNull() below tests, so an unset key is told apart from a value
    // the file gives.
    const QString set = ini.value(QStringLiteral("dulo/") + kKey, QString());
    const QString source =
        set.isNull() ? QStringLiteral("设置文件 dulo.ini 中的 %1 没有设定时的默认值").arg(kKey)
                     : QStringLiteral("由设置文件 dulo.ini 中的 %1 设定").arg(kKey);
    // Either branch yields the value initialPassword() answers, so the sentence names the password
    // addOperator gives.
    return QStringLiteral("新操作员的初始密码是 %1(%2),请他登录后在本窗口修改。")
        .arg(set.isNull() ? kDelivered : set, source);
}

}  // namespace dulo::client
