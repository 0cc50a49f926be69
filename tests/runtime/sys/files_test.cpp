/*
 * Tests the runtime's file layer. It checks handle calls that read and write GBK lines and answer
 * with integer codes, and fileCopy's answers of 1, -1 and -2. Five ways of writing a file,
 * gathered by writers(), are run through the same loops: on a disk that fills up, with failure
 * messages, and for keeping mode, symlink and owner. Each test runs in the fixture's fresh
 * temporary folder, and entries() checks that no temporary file is left beside the result. The
 * file also covers playback-device detection and Settings values and modes.
 */
#include "runtime/sys/files.h"
#include "runtime/sys/settings.h"
#include "runtime/sys/sound.h"
#include "runtime/sys/wholefile.h"
#include "runtime/text/gbk.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <functional>

#include "tests/support/filelimit.h"
#include "tests/support/files.h"

using namespace dulo::sys;

namespace {

// Answers "<missing>" when the file cannot be opened, so an expectation can tell an absent file
// from an empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A failed ASSERT_TRUE here returns only from this helper; the calling test goes on.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Each test gets its own QTemporaryDir, which is removed with the fixture.
class Files : public ::testing::Test {
  protected:
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
};

TEST_F(Files, WritesAndReadsLinesWithTheClassicAnswers) {
    const int out = fileOpen(path("last.dat"), FileMode::Write);
    ASSERT_GT(out, 0);
    // Answers the line's GBK byte count: four Chinese characters at two bytes each give 8. An
    // empty line answers 0 but still adds a line end, as the file check below shows.
    EXPECT_EQ(fileWrite(out, QStringLiteral("超级用户")), 8);
    EXPECT_EQ(fileWrite(out, QStringLiteral("")), 0);
    EXPECT_EQ(fileWrite(out, QStringLiteral("ab")), 2);
    // A name GBK cannot hold is refused whole, never written with a '?' in it.
    EXPECT_EQ(fileWrite(out, QStringLiteral("张") + QString::fromUtf8("😀")), -1);
    // A handle opened for writing refuses reads with -1, even with a null line pointer.
    EXPECT_EQ(fileRead(out, nullptr), -1);  // not open for reading
    EXPECT_EQ(fileClose(out), 1);
    // Every accepted line is followed by CRLF; the refused line left no bytes at all.
    EXPECT_EQ(readAll(path("last.dat")),
              dulo::text::toGbk(QStringLiteral("超级用户")) + "\r\n\r\nab\r\n");

    const int in = fileOpen(path("last.dat"), FileMode::Read);
    ASSERT_GT(in, 0);
    QString line = QStringLiteral("unchanged");
    // Reading answers the same GBK byte count that writing did.
    EXPECT_EQ(fileRead(in, &line), 8);
    EXPECT_EQ(line, QStringLiteral("超级用户"));
    EXPECT_EQ(fileRead(in, &line), 0);
    EXPECT_EQ(line, QStringLiteral(""));
    EXPECT_EQ(fileRead(in, &line), 2);
    line = QStringLiteral("unchanged");
    // At the end of the file the answer is -100, and the line is left as it was.
    EXPECT_EQ(fileRead(in, &line), -100);
    EXPECT_EQ(line, QStringLiteral("unchanged"));
    EXPECT_EQ(fileWrite(in, QStringLiteral("x")), -1);  // not open for writing
    EXPECT_EQ(fileClose(in), 1);
    // A second close answers -1, and so does any read on the closed handle.
    EXPECT_EQ(fileClose(in), -1);
    EXPECT_EQ(fileRead(in, &line), -1);
}

// Bare LF ends a line too, and a last line with no end is still read (3 bytes).
TEST_F(Files, ReadsLfLinesAndALastLineWithoutEnd) {
    writeAll(path("lf.txt"), "one\ntwo");
    const int h = fileOpen(path("lf.txt"), FileMode::Read);
    QString line;
    EXPECT_EQ(fileRead(h, &line), 3);
    EXPECT_EQ(fileRead(h, &line), 3);
    EXPECT_EQ(line, QStringLiteral("two"));
    EXPECT_EQ(fileRead(h, &line), -100);
    fileClose(h);
}

// A folder counts as neither an openable nor an existing file.
TEST_F(Files, OpenFailsForMissingFilesAndFolders) {
    EXPECT_EQ(fileOpen(path("missing.txt"), FileMode::Read), -1);
    EXPECT_EQ(fileOpen(path("no/folder/x.txt"), FileMode::Write), -1);
    EXPECT_EQ(fileOpen(dir.path(), FileMode::Read), -1);
    EXPECT_FALSE(fileExists(path("missing.txt")));
    EXPECT_FALSE(fileExists(dir.path()));
    EXPECT_TRUE(directoryExists(dir.path()));
    EXPECT_FALSE(directoryExists(path("missing")));
}

TEST_F(Files, CopyAnswersOneMinusOneOrMinusTwo) {
    writeAll(path("source.db"), "new content");
    writeAll(path("old.db"), "old content");
    struct Case {
        const char* what;
        const char* source;
        const char* target;
        bool replace;
        int answer;
        QByteArray targetAfter;
    };
    const Case cases[] = {
        {"copy to a new file", "source.db", "copy.db", false, 1, "new content"},
        {"missing source", "missing.db", "other.db", true, -1, "<missing>"},
        {"source is a folder", ".", "other.db", true, -1, "<missing>"},
        {"target folder missing", "source.db", "backup/dulo.db", true, -2, "<missing>"},
        {"existing target kept", "source.db", "old.db", false, -2, "old content"},
        {"existing target replaced", "source.db", "old.db", true, 1, "new content"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileCopy(path(c.source), path(c.target), c.replace), c.answer) << c.what;
        EXPECT_EQ(readAll(path(c.target)), c.targetAfter) << c.what;
    }
}

// With replace set, even an owner-read-only (0400) target is overwritten, and it keeps that 0400
// mode.
TEST_F(Files, CopyReplacesAReadOnlyTarget) {
    writeAll(path("source.db"), "fresh");
    writeAll(path("copy.db"), "stale");
    QFile::setPermissions(path("copy.db"), QFile::ReadOwner);
    EXPECT_EQ(fileCopy(path("source.db"), path("copy.db"), true), 1);
    EXPECT_EQ(readAll(path("copy.db")), "fresh");
    // A replaced copy keeps its own mode, a new one takes the source's; nothing is left beside.
    EXPECT_EQ(dulo::testing::fileMode(path("copy.db")), 0400);
    // Gives the source a known 0600 mode, which the new copy is then expected to take.
    QFile::setPermissions(path("source.db"), QFile::ReadOwner | QFile::WriteOwner);
    writeAll(path("source.db"), "fresher");
    EXPECT_EQ(fileCopy(path("source.db"), path("new.db"), true), 1);
    EXPECT_EQ(readAll(path("new.db")), "fresher");
    EXPECT_EQ(dulo::testing::fileMode(path("new.db")), 0600);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"copy.db", "new.db", "source.db"}));
}

// --- files put in place whole -----------------------------------------------------------------

// Every way the program writes a file: `write` puts `bytes` into `path` and answers whether it
// did. The copy's source lies in a folder of its own.
struct Writer {
    // Used in SCOPED_TRACE so a failure names the writer.
    const char* name;
    std::function<bool(const QString& path, const QByteArray& bytes)> write;
};

// `sources` is a folder of its own so the copy's source file never shows in the test folder that
// entries() checks.
std::vector<Writer> writers(const QString& sources) {
    return {
        {"whole file", [](const QString& p, const QByteArray& b) { return writeWholeFile(p, b); }},
        {"lines", [](const QString& p,
                     const QByteArray& b) { return writeGbkLines(p, {QString::fromLatin1(b)}); }},
        {"handle",
         [](const QString& p, const QByteArray& b) {
             const int h = fileOpen(p, FileMode::Write);
             // The write counts only when open gave a positive handle and fileWrite answered a
             // byte count (0 or more).
             const bool wrote = h > 0 && fileWrite(h, QString::fromLatin1(b)) >= 0;
             // Close comes first in the condition so it always runs, even after a failed write.
             // With `wrote` first, && would skip it.
             return fileClose(h) == 1 && wrote;
         }},
        {"copy",
         [sources](const QString& p, const QByteArray& b) {
             // The source is written only when it differs: a test may make it beforehand.
             const QString source = QDir(sources).filePath(QStringLiteral("source"));
             // Under the full-disk test the source is already made before the limit, so only the
             // copy itself meets the limit.
             if (readAll(source) != b) {
                 QFile f(source);
                 // A short write counts as failure as well as a failed open.
                 if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size()) {
                     return false;
                 }
             }
             return fileCopy(source, p, true) == 1;
         }},
        {"settings",
         [](const QString& p, const QByteArray& b) {
             // Stores the bytes as the value of app/value, so the file holds INI text around them.
             // Tests therefore check contains("fresh") or a size, not exact bytes.
             return Settings(p).write({{QStringLiteral("app/value"), QString::fromLatin1(b)}});
         }},
    };
}

// Lists hidden entries too, so a leftover dot-named temporary would show; "." and ".." are left
// out.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A disk that fills up midway: every writer fails and leaves the old file byte for byte, with
// no temporary beside it. Without the limit each of them writes.
TEST_F(Files, AFullDiskLeavesTheOldFileByteForByte) {
    QTemporaryDir sources;
    const QByteArray old = "[app]\nvalue=old\n";
    // 64 KiB is far more than the 4096 given to FullDisk below, so every writer meets the limit
    // partway.
    const QByteArray big(64 * 1024, 'n');
    for (const Writer& w : writers(sources.path())) {
        SCOPED_TRACE(w.name);
        const QString file = path("dulo.dat");
        writeAll(file, old);
        {
            const QByteArray source(64 * 1024, 'n');
            QFile f(sources.filePath(QStringLiteral("source")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(source);
        }
        {
            // The limit lasts only for this block; the write after it runs without the limit.
            const dulo::testing::FullDisk full(4096);
            EXPECT_FALSE(w.write(file, big));
        }
        EXPECT_TRUE(readAll(file) == old);
        EXPECT_EQ(entries(dir.path()), QStringList{"dulo.dat"});
        EXPECT_TRUE(w.write(file, big));
        // A size floor instead of exact bytes, since the settings writer wraps the value in INI
        // text.
        EXPECT_GT(QFileInfo(file).size(), 60 * 1024);
        EXPECT_EQ(entries(dir.path()), QStringList{"dulo.dat"});
    }
}

// A write that fails says why, with what to do, and leaves the old file.
TEST_F(Files, AFailedWriteSaysItsCause) {
    // Sets up three obstacles: a file to keep, a folder named like a file, and a folder whose
    // owner may read and enter it but not write.
    writeAll(path("kept.txt"), "kept");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.txt")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    writeAll(path("locked/kept.txt"), "kept");
    ASSERT_TRUE(QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::ExeOwner));
    // Root ignores folder permissions, so the locked case is skipped when running as root.
    const bool root = ::geteuid() == 0;
    const struct {
        const char* what;
        const char* file;
        long long fullAt;  // 0: room enough
        QString cause;
    } cases[] = {
        {"a full disk", "kept.txt", 2,
         QStringLiteral("磁盘已满,写不下 %1。请在这个磁盘上腾出空间(删除或移走不用的文件)"
                        "后再做一次。")
             .arg(path("kept.txt"))},
        {"a folder in the way", "folder.txt", 0,
         QStringLiteral("%1 是一个文件夹,不能写成文件。请把这个文件夹移走或改名后再做一次。")
             .arg(path("folder.txt"))},
        {"no folder", "missing/kept.txt", 0,
         QStringLiteral("文件夹 %1 不存在,写不下 %2。请先建立这个文件夹后再做一次。")
             .arg(path("missing"), path("missing/kept.txt"))},
        {"a folder without permission to write", "locked/kept.txt", 0,
         QStringLiteral("没有权限在文件夹 %1 中写入 %2。请让管理员给这个文件夹加上写入权限后"
                        "再做一次。")
             .arg(path("locked"), path("locked/kept.txt"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (root && QByteArray(c.file).startsWith("locked")) {
            continue;  // root writes into any folder
        }
        QString failure;
        {
            // Holds a FullDisk only for cases with a nonzero fullAt, and releases it when the
            // block ends, before the checks.
            std::unique_ptr<dulo::testing::FullDisk> full;
            if (c.fullAt > 0) {
                full = std::make_unique<dulo::testing::FullDisk>(c.fullAt);
            }
            EXPECT_FALSE(writeWholeFile(path(c.file), "new content", &failure));
        }
        EXPECT_EQ(failure, c.cause);
        // Only cases whose target was a regular file check its content. folder.txt is a folder,
        // and missing/kept.txt never existed.
        if (QFileInfo(path(c.file)).isFile()) {
            EXPECT_EQ(readAll(path(c.file)), "kept");
        }
    }
    // Gives the owner write permission back so the temporary folder and the file inside it can be
    // removed.
    QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(entries(dir.path()), (QStringList{"folder.txt", "kept.txt", "locked"}));
    EXPECT_EQ(entries(path("locked")), QStringList{"kept.txt"});
}

// The new file keeps the old one's mode, and a link stays a link to the file it names, which
// gets the new content. Settings lose what group and others had: they may hold a password.
TEST_F(Files, ANewFileKeepsTheModeAndTheLinkOfTheOldOne) {
    // The link's target lies in another temporary folder, so entries(dir) lists only link.ini and
    // plain.ini.
    QTemporaryDir sources;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("real.ini"));
    for (const Writer& w : writers(sources.path())) {
        SCOPED_TRACE(w.name);
        const bool settings = QByteArray(w.name) == "settings";
        writeAll(path("plain.ini"), "[app]\nvalue=old\n");
        // The two modes differ (0640 against 0604), so each check shows which file's mode the
        // result took.
        ASSERT_EQ(::chmod(QFile::encodeName(path("plain.ini")).constData(), 0640), 0);
        writeAll(target, "[app]\nvalue=old\n");
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0604), 0);
        // Removes the link left by the previous writer; QFile::link does not create a link over an
        // existing name.
        QFile::remove(path("link.ini"));
        ASSERT_TRUE(QFile::link(target, path("link.ini")));

        ASSERT_TRUE(w.write(path("plain.ini"), "fresh"));
        EXPECT_EQ(dulo::testing::fileMode(path("plain.ini")), settings ? 0600 : 0640);
        ASSERT_TRUE(w.write(path("link.ini"), "fresh"));
        EXPECT_TRUE(QFileInfo(path("link.ini")).isSymLink());
        // Writing through the link leaves the link itself in place, still naming the same target.
        EXPECT_EQ(QFileInfo(path("link.ini")).symLinkTarget(), target);
        EXPECT_TRUE(readAll(target).contains("fresh"));
        EXPECT_EQ(dulo::testing::fileMode(target), settings ? 0600 : 0604);
        // No temporary is left beside the real file in its own folder either.
        EXPECT_EQ(entries(elsewhere.path()), QStringList{"real.ini"});
        EXPECT_EQ(entries(dir.path()), (QStringList{"link.ini", "plain.ini"}));
    }
}

// A program run by root that rewrites a keeper's file gives it back to him, his group too.
TEST_F(Files, RootGivesTheNewFileTheOldOnesOwner) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    QTemporaryDir sources;
    // Plain numeric ids: chown run by root accepts ids that no account uses.
    const uid_t keeper = 4321;
    const gid_t group = 4322;
    for (const Writer& w : writers(sources.path())) {
        SCOPED_TRACE(w.name);
        writeAll(path("dulo.ini"), "[app]\nvalue=old\n");
        ASSERT_EQ(::chown(QFile::encodeName(path("dulo.ini")).constData(), keeper, group), 0);
        ASSERT_TRUE(w.write(path("dulo.ini"), "fresh"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path("dulo.ini")).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, keeper);
        EXPECT_EQ(st.st_gid, group);
        EXPECT_TRUE(readAll(path("dulo.ini")).contains("fresh"));
    }
}

// A machine without a playback device plays nothing: no player starts to complain of it.
TEST_F(Files, SoundPlaysOnlyWithAPlaybackDevice) {
    // In these cases only names of the pcmC…D…p form count. Control, timer and capture (…c) names
    // do not.
    struct Case {
        const char* what;
        QStringList devices;
        bool playback;
    } cases[] = {
        {"no sound card", {}, false},
        {"capture and control only", {"controlC0", "pcmC0D0c", "timer"}, false},
        {"a playback device", {"controlC0", "pcmC0D0c", "pcmC0D0p"}, true},
        {"a second card's", {"pcmC1D3p"}, true},
    };
    for (const Case& c : cases) {
        QTemporaryDir devices;
        for (const QString& name : c.devices) {
            // Empty files stand in for device nodes; only their names are checked.
            writeAll(devices.filePath(name), "");
        }
        EXPECT_EQ(hasPlaybackDevice(devices.path()), c.playback) << c.what;
    }
    // A missing device folder answers false.
    EXPECT_FALSE(hasPlaybackDevice(path("no-such-folder")));
}

TEST_F(Files, SettingsGiveTheDefaultUntilAKeyIsWritten) {
    // Only reading, so no file may appear; `ini` is const, and write is called on it below.
    const Settings ini(path("app.ini"));
    EXPECT_EQ(ini.value(QStringLiteral("app/name"), QStringLiteral("none")),
              QStringLiteral("none"));
    EXPECT_FALSE(QFile::exists(ini.filePath())) << "reading makes no file";

    ASSERT_TRUE(ini.write({{QStringLiteral("app/name"), QStringLiteral("北方机械厂")},
                           {QStringLiteral("app/empty"), QStringLiteral("")}}));
    EXPECT_EQ(ini.value(QStringLiteral("app/name"), QStringLiteral("none")),
              QStringLiteral("北方机械厂"));
    // A written empty value is returned as such, not replaced by the default.
    EXPECT_EQ(ini.value(QStringLiteral("app/empty"), QStringLiteral("none")), QStringLiteral(""));
    // A second write changes its keys and keeps the others.
    ASSERT_TRUE(ini.write({{QStringLiteral("app/empty"), QStringLiteral("x")}}));
    EXPECT_EQ(ini.value(QStringLiteral("app/name"), QString()), QStringLiteral("北方机械厂"));
    EXPECT_EQ(ini.value(QStringLiteral("app/empty"), QString()), QStringLiteral("x"));
    // A fresh Settings on the same path reads the value back from the file.
    EXPECT_EQ(Settings(path("app.ini")).value(QStringLiteral("app/empty"), QString()),
              QStringLiteral("x"));
}

// The file may hold a password: no other local user reads it, even one written before as
// readable by all.
TEST_F(Files, SettingsAreWrittenForTheOwnerAlone) {
    // Starts the old file as readable by group and others (0644).
    writeAll(path("old.ini"), "[app]\nkept=1\n");
    QFile::setPermissions(path("old.ini"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                               QFile::ReadOther);
    // A new file and an existing readable one both end up 0600. The old file's other key survives
    // the rewrite.
    for (const char* name : {"new.ini", "old.ini"}) {
        SCOPED_TRACE(name);
        const Settings ini(path(name));
        ASSERT_TRUE(ini.write({{QStringLiteral("app/password"), QStringLiteral("S3cret")}}));
        EXPECT_EQ(dulo::testing::fileMode(ini.filePath()), 0600);
    }
    EXPECT_EQ(Settings(path("old.ini")).value(QStringLiteral("app/kept"), QString()),
              QStringLiteral("1"));
}

}  // namespace
