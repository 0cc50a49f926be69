// dulo-install as the store keeper runs it on the terminal: its usage, and a disk that fills up
// while it installs.

#include "client/password/password.h"
#include "runtime/db/transaction.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <utility>

namespace {

struct Ran {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the installer in `cwd` without DULO_ADMIN_PASSWORD. With `fileLimit` no file it writes
// may grow beyond that many bytes, as on a disk that is full: the write fails, nothing kills it.
Ran install(const QString& cwd, const QStringList& args, qint64 fileLimit = 0) {
    QProcess p;
    p.setWorkingDirectory(cwd);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DULO_ADMIN_PASSWORD"));
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    if (fileLimit > 0) {
        p.setChildProcessModifier([fileLimit] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{rlim_t(fileLimit), rlim_t(fileLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    p.start(QStringLiteral(DULO_INSTALL_PROGRAM), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

TEST(InstallProgram, PrintsItsUsageAndTakesNoOptionForAFolder) {
    QTemporaryDir cwd;
    const struct {
        QStringList args;
        int exitCode;
        bool usageOnOut;
    } cases[] = {
        {{"--help"}, 0, true},
        {{"-h"}, 0, true},
        {{"--verbose", "厂"}, 2, false},
        {{}, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Ran r = install(cwd.path(), c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE((c.usageOnOut ? r.out : r.err).contains(QStringLiteral("用法: dulo-install")))
            << qPrintable(r.out + r.err);
        EXPECT_EQ(entries(cwd.path()), QStringList()) << "no folder made";
    }
}

// The database is made, then the installation files no longer fit (back.bmp is the largest):
// the failure says so and what to do, takes away what it made (the database first of all), puts
// back what an earlier working folder held (its dulo.ini byte for byte and with its mode, and
// its own background picture, larger than the disk takes, whole: a file the installation did
// not change is not written again), and the next run on a disk with room installs and shows the
// password of the database it made.
TEST(InstallProgram, AFullDiskLeavesNothingAndTheNextRunInstalls) {
    QTemporaryDir root;
    const QString earlier = root.filePath(QStringLiteral("earlier"));
    ASSERT_TRUE(QDir().mkpath(earlier));
    const QByteArray iniBefore = "[dulo]\nuser_name=\xe6\x97\xa7\xe5\x8e\x82\n";
    const QFile::Permissions modeBefore =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    const QByteArray pictureBefore(1536 * 1024, '\x5a');
    const std::pair<const char*, QByteArray> kept[] = {
        {"dulo.ini", iniBefore}, {"dulo.dat", iniBefore}, {"back.bmp", pictureBefore}};
    for (const auto& [name, content] : kept) {
        QFile f(QDir(earlier).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        ASSERT_TRUE(f.setPermissions(modeBefore));
    }
    const struct {
        QString folder;
        QStringList left;  // what the folder holds after the failure; none: no folder
    } cases[] = {
        {root.filePath(QStringLiteral("new/工作")), {}},
        {earlier, {"back.bmp", "dulo.dat", "dulo.ini"}},
    };
    const qint64 fullAt = 1024 * 1024;  // the database fits, the background picture does not
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const Ran full = install(root.path(), {c.folder, QStringLiteral("北方机械厂")}, fullAt);
        EXPECT_EQ(full.exitCode, 1);
        EXPECT_TRUE(full.err.contains(QStringLiteral("安装没有完成"))) << qPrintable(full.err);
        EXPECT_TRUE(full.err.contains(
            QStringLiteral("磁盘已满,写不下 %1。请在这个磁盘上腾出空间")
                .arg(QDir(c.folder).absoluteFilePath(QStringLiteral("back.bmp")))))
            << qPrintable(full.err);
        EXPECT_FALSE(full.out.contains(QStringLiteral("初始密码")));
        if (c.left.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("new"))));
        } else {
            EXPECT_EQ(entries(c.folder), c.left);
            for (const auto& [name, content] : kept) {
                SCOPED_TRACE(name);
                QFile file(QDir(c.folder).filePath(QString::fromLatin1(name)));
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_EQ(file.size(), content.size());
                EXPECT_TRUE(file.readAll() == content);
                EXPECT_EQ(
                    file.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                    modeBefore);
            }
        }

        const Ran room = install(root.path(), {c.folder, QStringLiteral("北方机械厂")});
        ASSERT_EQ(room.exitCode, 0) << qPrintable(room.err);
        const QRegularExpressionMatch shown =
            QRegularExpression(QStringLiteral("初始密码\\(只显示这一次,请记下\\): ([A-Z0-9]+)"))
                .match(room.out);
        ASSERT_TRUE(shown.hasMatch()) << qPrintable(room.out);
        dulo::db::Transaction t;
        t.setDbParm(QStringLiteral("ConnectString='DSN=dulo;UID=dba;PWD='"));
        t.setWorkingFolder(c.folder);
        ASSERT_EQ(t.connect(), 0) << qPrintable(t.sqlErrText());
        QString pswd;
        ASSERT_EQ(t.selectInto(QStringLiteral("SELECT op_pswd FROM operators"), {}, {&pswd}), 0);
        EXPECT_TRUE(gf_password_check(shown.captured(1), pswd));
    }
}

// A copy that fails (a folder stands where help.doc goes) says what failed, why and what to do,
// and the keeper's earlier dulo.ini comes through the failed run as it was: its content, its
// mode, its owner (a run by root does not hand it to root) and, where it is a link to the real
// file, the link with the real file's content.
TEST(InstallProgram, AFailedCopySaysWhyAndLeavesTheKeepersSettings) {
    QTemporaryDir root;
    const QByteArray ini = "[dulo]\nuser_name=\xe6\x97\xa7\xe5\x8e\x82\n";
    const bool asRoot = ::geteuid() == 0;
    const uid_t keeper = 4321;
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "dulo.ini is a link" : "dulo.ini is a file");
        const QString folder =
            root.filePath(linked ? QStringLiteral("linked") : QStringLiteral("plain"));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/help.doc")));
        const QString real = linked ? root.filePath(QStringLiteral("real.ini"))
                                    : QDir(folder).filePath(QStringLiteral("dulo.ini"));
        {
            QFile f(real);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(ini);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0600), 0);
        if (asRoot) {
            ASSERT_EQ(::chown(QFile::encodeName(real).constData(), keeper, keeper), 0);
        }
        if (linked) {
            ASSERT_TRUE(QFile::link(real, QDir(folder).filePath(QStringLiteral("dulo.ini"))));
        }

        const Ran r = install(root.path(), {folder, QStringLiteral("北方机械厂")});
        EXPECT_EQ(r.exitCode, 1);
        const QString target = QDir(folder).filePath(QStringLiteral("help.doc"));
        EXPECT_TRUE(r.err.contains(
            QStringLiteral("安装没有完成:无法把安装文件 %1 复制到 %2。\n%2 是一个文件夹,不能写成"
                           "文件。请把这个文件夹移走或改名后再做一次。")
                .arg(QStringLiteral(DULO_INSTALL_FILES "/help.doc"), target)))
            << qPrintable(r.err);
        EXPECT_EQ(entries(folder), (QStringList{"dulo.ini", "help.doc"}));
        EXPECT_EQ(QFileInfo(QDir(folder).filePath(QStringLiteral("dulo.ini"))).isSymLink(), linked);
        QFile f(real);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == ini);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        if (asRoot) {
            EXPECT_EQ(st.st_uid, keeper) << "the keeper's file stays his";
            EXPECT_EQ(st.st_gid, keeper);
        }
    }
}

}  // namespace
