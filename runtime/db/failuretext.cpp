#include "runtime/db/failuretext.h"

#include "runtime/db/dialect.h"

#include <QFileInfo>

namespace dulo::db::failuretext {

namespace {

constexpr int kLocked = -6;  // a table of this connection's own database is in use

QString withEngineText(const QString& sentence, const QString& engineText) {
    return engineText.isEmpty() ? sentence : sentence + u'\n' + engineText;
}

}  // namespace

bool isBusy(int code) {
    return code == dialect::kBusy || code == kLocked;
}

QString busy(const QString& engineText) {
    return withEngineText(QStringLiteral("数据库正忙:另一个客户端正在处理数据,这一步没有完成。"
                                         "请稍候片刻再试一次。"),
                          engineText);
}

QString fileNotOpened(const QString& path, const QString& engineText) {
    const QString file = QFileInfo(path).absoluteFilePath();
    if (!QFileInfo::exists(file)) {
        return withEngineText(QStringLiteral("找不到数据库文件 %1。请在存放数据库的工作文件夹中"
                                             "启动程序;文件丢失时请管理员从备份恢复。")
                                  .arg(file),
                              engineText);
    }
    return withEngineText(QStringLiteral("无法打开数据库文件 %1:它不是数据库、已经损坏,或者不能"
                                         "读写。请管理员检查这个文件和它所在文件夹的权限,"
                                         "必要时从备份恢复。")
                              .arg(file),
                          engineText);
}

QString notTheProgramsDatabase(const QString& where, const QString& missing) {
    return QStringLiteral(
               "%1 不是本系统的数据库(缺少数据表 %2)。请在存放本系统数据库的工作"
               "文件夹中启动程序,或检查设置中的数据库。")
        .arg(where, missing);
}

QString serverNotReached(const QString& host, const QString& port, const QString& database,
                         const QString& engineText) {
    return withEngineText(
        QStringLiteral("无法连接数据库服务器 %1:%2 上的数据库 %3。请检查服务器地址和端口是否"
                       "正确、服务器是否在运行、网络是否畅通,以及设置中的数据库名、用户名和"
                       "密码是否正确。")
            .arg(host, port.isEmpty() ? QStringLiteral("5432") : port, database),
        engineText);
}

QString serverValues(const QString& what) {
    return QStringLiteral("数据库服务器的连接设置不能使用:%1。请检查设置文件中的服务器设置。")
        .arg(what);
}

QString serverDriverMissing() {
    return QStringLiteral(
        "没有安装连接数据库服务器所需的 ODBC 驱动(PostgreSQL Unicode)。"
        "请管理员安装后再启动程序。");
}

}  // namespace dulo::db::failuretext
