/*
 * Builds the operator's messages for database failures, and the tests that choose among them: a
 * caller checks an engine code, a SQLSTATE or the engine's text with an is* function, then calls
 * the matching builder. Each builder that takes engineText passes its sentence through
 * withEngineText, which puts the engine's words on a new line after kEngineWords. withAdvice later
 * finds that same newline and label to put advice between the sentence and the engine's words. The
 * file's disk-full text and the no-room test come from the sys layer. The server texts deal with
 * PostgreSQL reached over ODBC.
 */
#include "runtime/db/failuretext.h"

#include "runtime/db/dialect.h"
#include "runtime/sys/filefailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace dulo::db::failuretext {

namespace {

constexpr int kLocked = -6;  // a table of this connection's own database is in use

}  // namespace

QString withEngineText(const QString& sentence, const QString& engineText) {
    // The engine text is trimmed, so text that is only whitespace gives the bare sentence. For
    // example, ("S", "  ") gives "S", and ("S", " E\n") gives "S", a newline, kEngineWords, then
    // "E".
    const QString words = engineText.trimmed();
    return words.isEmpty() ? sentence : sentence + u'\n' + kEngineWords + words;
}

bool isBusy(int code) {
    return code == dialect::kBusy;
}

QString busy(const QString& engineText) {
    return withEngineText(QStringLiteral("数据库正忙:另一个客户端正在处理数据,这一步没有完成。"
                                         "请稍候片刻再试一次。"),
                          engineText);
}

bool isLocked(int code) {
    return code == kLocked;
}

QString locked(const QString& engineText) {
    return withEngineText(QStringLiteral("这一步没有完成:本客户端自己还在读取要修改的数据表"
                                         "(与其他客户端无关,等待也不会好转)。请关闭刚才的"
                                         "查询或窗口后再试一次;仍然出现时请把这段文字告诉"
                                         "管理员。"),
                          engineText);
}

QString fileNotOpened(const QString& path, const QString& engineText) {
    // An absolute path names the file the same way whatever the working folder is. Whether the
    // path exists picks between the missing-file text and the cannot-open text.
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

bool isFull(int code) {
    return code == dialect::kFull;
}

QString full(const QString& databaseFile, const QString& engineText) {
    // An empty databaseFile stands for the server's disk. Any other value gets the sys layer's
    // disk-full text for that file. Both are followed by the engine's words.
    if (databaseFile.isEmpty()) {
        return withEngineText(QStringLiteral("数据库服务器的磁盘已满,写不下这一步的数据,这一步"
                                             "没有完成。请服务器的管理员在服务器的磁盘上腾出"
                                             "空间后再做一次。"),
                              engineText);
    }
    return withEngineText(diskFull(databaseFile), engineText);
}

QString failed(const QString& engineText) {
    return withEngineText(QStringLiteral("数据库没有完成这一步。请把这段文字告诉管理员。"),
                          engineText);
}

bool isNoRoom(int systemError) {
    return sys::isNoRoom(systemError);
}

QString diskFull(const QString& path) {
    return sys::diskFull(path);
}

QString serverNotReached(const QString& host, const QString& port, const QString& database,
                         const QString& engineText) {
    // An empty port is shown as 5432.
    return withEngineText(
        QStringLiteral("无法连接数据库服务器 %1:%2 上的数据库 %3。请检查服务器地址和端口是否"
                       "正确、服务器是否在运行、网络是否畅通,以及设置中的数据库名、用户名和"
                       "密码是否正确。")
            .arg(host, port.isEmpty() ? QStringLiteral("5432") : port, database),
        engineText);
}

bool isRefused(const QString& engineText) {
    // The ODBC driver gives every failed connection the same state, so the server's refusals
    // (a wrong password, no such user, or one that its rules do not let in) are known by the
    // words it sends with them, and an empty password by the words of the client library.
    static const char* const refusals[] = {
        "authentication failed for user", "no pg_hba.conf entry", "pg_hba.conf rejects",
        "is not permitted to log in",     "no password supplied",
    };
    // These are plain case-sensitive substring tests; any one hit counts as a refusal.
    for (const char* words : refusals) {
        if (engineText.contains(QLatin1String(words))) {
            return true;
        }
    }
    // The pattern is compiled once, is not anchored, and may match anywhere in the engine text.
    static const QRegularExpression noRole(QStringLiteral("role \".*\" does not exist"));
    return engineText.contains(noRole);
}

// The SQLSTATE is checked first, then the English words, then the Chinese pattern. An empty or
// unknown sqlState falls through to the text checks.
bool isRefused(const QString& sqlState, const QString& engineText) {
    // 28000: the server's rules do not let the user in; 28P01: a wrong password.
    if (sqlState == QLatin1String("28000") || sqlState == QLatin1String("28P01")) {
        return true;
    }
    if (isRefused(engineText)) {
        return true;
    }
    // A server whose messages are Chinese says the same in its own catalog's words: a failed
    // password or other authentication ("用户 "…" Password 认证失败", "用户 "…" 的密码认证失败"),
    // no line of pg_hba.conf for the client, or one that rejects it, a role that may not log in,
    // or none of the name.
    static const QRegularExpression chinese(
        QStringLiteral("用户\\s*\"[^\"]*\".*认证失败|pg_hba\\.conf\\s*记录|"
                       "不允许角色\\s*\"[^\"]*\"\\s*进行登录|角色\\s*\"[^\"]*\"\\s*不存在"));
    return engineText.contains(chinese);
}

bool isNoDatabase(const QString& sqlState, const QString& engineText) {
    // As with refusals, a known SQLSTATE decides at once; otherwise the English or Chinese wording
    // is matched.
    if (sqlState == QLatin1String("3D000")) {  // invalid_catalog_name
        return true;
    }
    static const QRegularExpression words(
        QStringLiteral("database\\s+\"[^\"]*\"\\s+does not exist|数据库\\s*\"[^\"]*\"\\s*不存在"));
    return engineText.contains(words);
}

QString serverNoDatabase(const QString& host, const QString& port, const QString& database,
                         const QString& engineText) {
    return withEngineText(QStringLiteral("数据库服务器 %1:%2 上没有名为 %3 的数据库。")
                              .arg(host, port.isEmpty() ? QStringLiteral("5432") : port, database),
                          engineText);
}

QString notWritable(const QString& path, const QString& engineText) {
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    // As the user the program runs as (its effective one).
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK, AT_EACCESS) == 0) {
        return {};
    }
    return withEngineText(
        QStringLiteral("工作文件夹 %1 是只读的,本程序不能在里面写入,所以无法使用其中的数据库"
                       "文件 %2(数据库工作时要在它旁边写入文件)。请管理员让运行本程序的用户"
                       "可以写入这个文件夹和其中的数据库文件,然后重新启动程序。")
            .arg(QDir::toNativeSeparators(folder),
                 QDir::toNativeSeparators(file.absoluteFilePath())),
        engineText);
}

QString serverRefused(const QString& host, const QString& port, const QString& database,
                      const QString& user, const QString& engineText) {
    return withEngineText(
        QStringLiteral("数据库服务器 %1:%2 拒绝了用户“%3”登录数据库 %4:用户名或密码不对,"
                       "或者服务器不许这个用户登录。")
            .arg(host, port.isEmpty() ? QStringLiteral("5432") : port, user, database),
        engineText);
}

QString withAdvice(const QString& text, const QString& advice) {
    // The advice goes before the first newline followed by kEngineWords. For example, with advice
    // "A", "S\n<label>E" becomes "SA\n<label>E". Without the label, the advice is appended at the
    // end. Nothing is put between the sentence and the advice, so the advice must carry its own
    // spacing.
    const qsizetype words = text.indexOf(u'\n' + kEngineWords);
    return words < 0 ? text + advice : text.left(words) + advice + text.mid(words);
}

QString serverValues(const QString& what) {
    return QStringLiteral("数据库服务器的连接设置不能使用:%1。请检查设置文件中的服务器设置。")
        .arg(what);
}

QString serverDriverMissing(ServerDriver missing, const QString& file) {
    // Any value other than NoDriverFile and NoQtOdbcDriver gets the text for an unregistered
    // server driver. None of the three texts ends with a full stop.
    if (missing == ServerDriver::NoDriverFile) {
        return QStringLiteral(
                   "本机登记了数据库服务器的 ODBC 驱动程序“%1”,但它的文件 %2 不在了"
                   "(Debian 软件包 odbc-postgresql),无法连接数据库服务器")
            .arg(QLatin1String(kServerOdbcDriver), file);
    }
    if (missing == ServerDriver::NoQtOdbcDriver) {
        return QStringLiteral(
            "本机没有安装 Qt 的 ODBC 数据库驱动(Debian 软件包 libqt6sql6-odbc),"
            "无法连接数据库服务器");
    }
    return QStringLiteral(
               "本机没有安装数据库服务器的 ODBC 驱动程序“%1”(Debian 软件包 "
               "odbc-postgresql),无法连接数据库服务器")
        .arg(QLatin1String(kServerOdbcDriver));
}

}  // namespace dulo::db::failuretext
