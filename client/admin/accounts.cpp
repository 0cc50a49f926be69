#include "client/admin/accounts.h"

#include <QDir>

#include "client/app/application.h"
#include "runtime/sys/settings.h"

namespace dulo::client {

QString initialPassword() {
    const sys::Settings ini(QDir::current().filePath(QStringLiteral("dulo.ini")));
    return ini.value(QStringLiteral("dulo/init_password"), QStringLiteral("QJV"));
}

}  // namespace dulo::client
