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
    return QStringLiteral(
               "新操作员的初始密码由设置文件 dulo.ini 中的 %1 设定(未设定时为 %2),"
               "请他登录后在本窗口修改。")
        .arg(kKey, kDelivered);
}

}  // namespace dulo::client
