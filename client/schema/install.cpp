#include "client/schema/install.h"

#include "client/password/password.h"
#include "client/schema/delivered.h"
#include "client/settings/settings.h"
#include "runtime/db/failuretext.h"
#include "runtime/db/serverdriver.h"
#include "runtime/db/transaction.h"
#include "runtime/sys/filefailure.h"
#include "runtime/sys/files.h"
#include "runtime/sys/settings.h"
#include "runtime/sys/wholefile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <openssl/rand.h>

#include <sys/stat.h>
#include <vector>

namespace dulo::schema {

namespace {

bool makeFolder(const QString& path, QString* error) {
    if (!QDir().mkpath(path)) {
        *error = QStringLiteral("无法建立文件夹 %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

// An installation never touches a folder that has a database (its records would be lost or
// left behind), nor one that holds anything but an earlier working folder (its settings file
// tells): the working files would be strewn among files of another program.
bool refusedFolder(const QDir& dir, QString* error) {
    const QString shown = QDir::toNativeSeparators(dir.absolutePath());
    const QFileInfo info(dir.absolutePath());
    if (info.exists() && !info.isDir()) {
        *error = QStringLiteral("%1 不是文件夹,没有做任何改动").arg(shown);
        return true;
    }
    if (QFileInfo::exists(dir.filePath(QStringLiteral("dulo.db")))) {
        *error = QStringLiteral("文件夹 %1 中已有数据库,没有做任何改动").arg(shown);
        return true;
    }
    const bool empty =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
            .isEmpty();
    if (info.exists() && !empty &&
        !QFileInfo(dir.filePath(QString::fromLatin1(client::Settings::kFileName))).isFile()) {
        *error = QStringLiteral(
                     "文件夹 %1 中已有其他文件,不能作为工作文件夹,没有做任何改动。"
                     "请选择一个新的或空的文件夹")
                     .arg(shown);
        return true;
    }
    return false;
}

// What an installation made in its folder, taken away again when it fails midway (a full disk):
// a database left behind would hold a first password that was never shown, and every new try
// would be refused for it. What the folder held before stays: the files the installation
// rewrites (`kept`, those of them that exist) get back their content and mode.
class MadeHere {
  public:
    MadeHere(const QString& folder, const QStringList& kept)
        : folder_(QDir(folder).absolutePath()) {
        // The outermost folder that is missing: the installation makes it with those below.
        for (QString path = folder_; !QFileInfo::exists(path);) {
            created_ = path;
            const QString parent = QFileInfo(path).absolutePath();
            if (parent == path) {
                break;
            }
            path = parent;
        }
        if (!created_.isEmpty()) {
            return;
        }
        before_ = entries();
        for (const QString& path : kept) {
            QFile file(path);
            if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly)) {
                kept_.push_back({path, file.readAll(), file.permissions(), modeOf(path)});
            }
        }
    }

    void undo() const {
        if (!created_.isEmpty()) {
            QDir(created_).removeRecursively();
            return;
        }
        // The deepest first, so that a folder is empty when its turn comes. What was made goes
        // before anything is written back, which then finds the room it took.
        const QStringList now = entries();
        for (auto it = now.crbegin(); it != now.crend(); ++it) {
            if (before_.contains(*it)) {
                continue;
            }
            const QFileInfo info(*it);
            if (info.isDir() && !info.isSymLink()) {
                QDir().rmdir(*it);
            } else {
                QFile::remove(*it);
            }
        }
        for (const Kept& k : kept_) {
            restore(k);
        }
    }

  private:
    struct Kept {
        QString path;
        QByteArray content;
        QFile::Permissions permissions;
        mode_t mode;
    };

    static mode_t modeOf(const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777
                                                                     : S_IRUSR | S_IWUSR;
    }

    // Only what differs is written back, whole (a write that fails on a full disk leaves the
    // file as the installation left it, never cut short), with the file's owner and link kept
    // and the mode it had before: a private file is never readable by others, not even for a
    // moment.
    static void restore(const Kept& k) {
        QFile current(k.path);
        if (current.open(QIODevice::ReadOnly) && current.readAll() == k.content) {
            if (current.permissions() != k.permissions) {
                current.setPermissions(k.permissions);
            }
            return;
        }
        current.close();
        sys::WholeFile file(k.path);
        file.setMode(k.mode);
        if (file.open() && file.write(k.content)) {
            [[maybe_unused]] const bool ignored = file.commit();
        }
    }

    QStringList entries() const {
        QStringList out;
        QDirIterator it(folder_,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            out << it.next();
        }
        out.sort();
        return out;
    }

    QString folder_;
    QString created_;
    QStringList before_;
    std::vector<Kept> kept_;
};

// The files of `folder` that installClientFiles and the network settings write: dulo.ini and
// the installation files.
QStringList rewrittenFiles(const QString& folder, const QString& filesFolder) {
    const QDir dir(folder);
    QStringList files{dir.filePath(QString::fromLatin1(client::Settings::kFileName))};
    if (!filesFolder.isEmpty() && QFileInfo(filesFolder).isDir()) {
        const QDir source(filesFolder);
        QDirIterator it(filesFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << dir.filePath(source.relativeFilePath(it.next()));
        }
    }
    return files;
}

// The settings file that could not be written, and why.
QString settingsNotWritten(const QString& ini, const QString& failure) {
    const QString sentence =
        QStringLiteral("无法写入设置文件 %1").arg(QDir::toNativeSeparators(ini));
    return failure.isEmpty() ? sentence : sentence + QStringLiteral("。\n") + failure;
}

bool refusedEnterprise(const QString& enterprise, QString* error) {
    if (enterprise.trimmed().isEmpty()) {
        *error = QStringLiteral("请填写企业名称,报表的表头都要印上它");
        return true;
    }
    return false;
}

// The administrator's first password: one he can type at the login.
bool refusedAdminPassword(const QString& password, QString* error) {
    if (password.isEmpty()) {
        *error = QStringLiteral("超级用户的初始密码不能为空");
        return true;
    }
    if (const QString problem = client::passwordProblem(password); !problem.isEmpty()) {
        *error = QStringLiteral("超级用户的初始密码不能使用:%1").arg(problem);
        return true;
    }
    return false;
}

}  // namespace

QString generatePassword(int length) {
    static const char kSymbols[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    constexpr int kCount = sizeof kSymbols - 1;
    constexpr int kLimit =
        256 - 256 % kCount;  // rejecting the rest keeps every symbol equally likely
    QString password;
    while (password.size() < length) {
        unsigned char byte = 0;
        if (RAND_bytes(&byte, 1) != 1) {
            qFatal("no secure random source for a password");
        }
        if (byte < kLimit) {
            password.append(QLatin1Char(kSymbols[byte % kCount]));
        }
    }
    return password;
}

bool installWorkingFolder(const QString& folder, const QString& enterprise,
                          const QString& adminPassword, const QString& filesFolder,
                          QString* error) {
    const QDir dir(folder);
    if (refusedFolder(dir, error) || refusedEnterprise(enterprise, error) ||
        refusedAdminPassword(adminPassword, error)) {
        return false;
    }
    const MadeHere made(folder, rewrittenFiles(folder, filesFolder));
    if (makeFolder(dir.absolutePath(), error) &&
        createDeliveredDatabase(folder, adminPassword, error) &&
        installClientFiles(folder, enterprise, filesFolder, error)) {
        return true;
    }
    made.undo();
    return false;
}

bool installClientFiles(const QString& folder, const QString& enterprise,
                        const QString& filesFolder, QString* error) {
    const QDir dir(folder);
    if (!makeFolder(dir.absolutePath(), error)) {
        return false;
    }
    const QString ini = dir.filePath(QString::fromLatin1(client::Settings::kFileName));
    QString failure;
    if ((!QFileInfo::exists(ini) && !client::Settings::writeDefaults(folder, &failure)) ||
        !client::Settings::writeUserName(folder, enterprise.trimmed(), &failure)) {
        *error = settingsNotWritten(ini, failure);
        return false;
    }
    if (!filesFolder.isEmpty() && QFileInfo(filesFolder).isDir()) {
        const QDir source(filesFolder);
        QDirIterator it(filesFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString relative = source.relativeFilePath(file);
            const QString target = dir.filePath(relative);
            QDir().mkpath(QFileInfo(target).absolutePath());
            int systemError = 0;
            if (const int copied = sys::fileCopy(file, target, true, &systemError); copied != 1) {
                // What failed, then why, with what to do.
                *error = QStringLiteral("无法把安装文件 %1 复制到 %2。\n%3")
                             .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(target),
                                  copied == -1 ? sys::readFailure(file, systemError) +
                                                     QStringLiteral("程序的安装文件不完整,请重新"
                                                                    "取得本程序后再安装。")
                                               : sys::writeFailure(target, systemError));
                return false;
            }
        }
    }
    return makeFolder(dir.filePath(QStringLiteral("backup")), error);
}

bool installNetworkFolder(const QString& folder, const QString& enterprise,
                          const client::ServerSettings& server, const QString& adminPassword,
                          const QString& filesFolder, bool* made, QString* error) {
    const QDir dir(folder);
    *made = false;
    if (refusedFolder(dir, error) || refusedEnterprise(enterprise, error)) {
        return false;
    }
    // The server first: a folder is only made for a server the client can work on.
    if (!readyServerDatabase(server, adminPassword, made, error)) {
        return false;
    }
    const MadeHere madeHere(folder, rewrittenFiles(folder, filesFolder));
    if (!installClientFiles(folder, enterprise, filesFolder, error)) {
        madeHere.undo();
        return false;
    }
    // The edition label of the frame title and the About box goes with the server.
    const QString ini = dir.filePath(QString::fromLatin1(client::Settings::kFileName));
    QString failure;
    if (!client::Settings::writeServer(folder, server, &failure) ||
        !sys::Settings(ini).write({{QStringLiteral("dulo/appclass"), QStringLiteral("网络版")}},
                                  &failure)) {
        *error = settingsNotWritten(ini, failure);
        madeHere.undo();
        return false;
    }
    return true;
}

bool installServerDatabase(const client::ServerSettings& server, const QString& adminPassword,
                           QString* error) {
    if (refusedAdminPassword(adminPassword, error)) {
        return false;
    }
    return createServerDatabase(server, adminPassword, error);
}

namespace {

// Connects to the network edition's database as the client does, tables checked.
int connectServer(const client::ServerSettings& server, QString* error) {
    db::Transaction t;
    t.setDbParm(db::serverConnectString(server.host, server.port, server.database, server.user,
                                        server.password));
    t.setRequiredTables(requiredTables());
    const int code = t.connect();
    *error = t.sqlErrText();
    return code;
}

}  // namespace

bool readyServerDatabase(const client::ServerSettings& server, const QString& adminPassword,
                         bool* made, QString* error) {
    *made = false;
    QString driverFile;
    if (const db::ServerDriver driver = db::serverDriver(&driverFile);
        driver != db::ServerDriver::Installed) {
        *error = db::failuretext::serverDriverMissing(driver, driverFile);
        return false;
    }
    QString ignored;
    if (connectServer(server, &ignored) == 0) {
        return true;
    }
    if (!installServerDatabase(server, adminPassword, error)) {
        return false;
    }
    *made = true;
    if (connectServer(server, error) != 0) {
        *error = QStringLiteral("无法连接数据库服务器上的数据库:%1").arg(*error);
        return false;
    }
    return true;
}

}  // namespace dulo::schema
