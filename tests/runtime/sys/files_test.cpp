#include "runtime/sys/files.h"
#include "runtime/sys/settings.h"
#include "runtime/sys/sound.h"
#include "runtime/text/gbk.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/files.h"

using namespace dulo::sys;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class Files : public ::testing::Test {
  protected:
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
};

TEST_F(Files, WritesAndReadsLinesWithTheClassicAnswers) {
    const int out = fileOpen(path("last.dat"), FileMode::Write);
    ASSERT_GT(out, 0);
    EXPECT_EQ(fileWrite(out, QStringLiteral("超级用户")), 8);
    EXPECT_EQ(fileWrite(out, QStringLiteral("")), 0);
    EXPECT_EQ(fileWrite(out, QStringLiteral("ab")), 2);
    // A name GBK cannot hold is refused whole, never written with a '?' in it.
    EXPECT_EQ(fileWrite(out, QStringLiteral("张") + QString::fromUtf8("😀")), -1);
    EXPECT_EQ(fileRead(out, nullptr), -1);  // not open for reading
    EXPECT_EQ(fileClose(out), 1);
    EXPECT_EQ(readAll(path("last.dat")),
              dulo::text::toGbk(QStringLiteral("超级用户")) + "\r\n\r\nab\r\n");

    const int in = fileOpen(path("last.dat"), FileMode::Read);
    ASSERT_GT(in, 0);
    QString line = QStringLiteral("unchanged");
    EXPECT_EQ(fileRead(in, &line), 8);
    EXPECT_EQ(line, QStringLiteral("超级用户"));
    EXPECT_EQ(fileRead(in, &line), 0);
    EXPECT_EQ(line, QStringLiteral(""));
    EXPECT_EQ(fileRead(in, &line), 2);
    line = QStringLiteral("unchanged");
    EXPECT_EQ(fileRead(in, &line), -100);
    EXPECT_EQ(line, QStringLiteral("unchanged"));
    EXPECT_EQ(fileWrite(in, QStringLiteral("x")), -1);  // not open for writing
    EXPECT_EQ(fileClose(in), 1);
    EXPECT_EQ(fileClose(in), -1);
    EXPECT_EQ(fileRead(in, &line), -1);
}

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

TEST_F(Files, CopyReplacesAReadOnlyTarget) {
    writeAll(path("source.db"), "fresh");
    writeAll(path("copy.db"), "stale");
    QFile::setPermissions(path("copy.db"), QFile::ReadOwner);
    EXPECT_EQ(fileCopy(path("source.db"), path("copy.db"), true), 1);
    EXPECT_EQ(readAll(path("copy.db")), "fresh");
    // The copy takes the source's permissions and leaves nothing beside it.
    QFile::setPermissions(path("source.db"), QFile::ReadOwner | QFile::WriteOwner);
    writeAll(path("source.db"), "fresher");
    EXPECT_EQ(fileCopy(path("source.db"), path("copy.db"), true), 1);
    EXPECT_EQ(readAll(path("copy.db")), "fresher");
    EXPECT_EQ(dulo::testing::fileMode(path("copy.db")), 0600);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"copy.db", "source.db"}));
}

// A machine without a playback device plays nothing: no player starts to complain of it.
TEST_F(Files, SoundPlaysOnlyWithAPlaybackDevice) {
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
            writeAll(devices.filePath(name), "");
        }
        EXPECT_EQ(hasPlaybackDevice(devices.path()), c.playback) << c.what;
    }
    EXPECT_FALSE(hasPlaybackDevice(path("no-such-folder")));
}

TEST_F(Files, SettingsGiveTheDefaultUntilAKeyIsWritten) {
    const Settings ini(path("app.ini"));
    EXPECT_EQ(ini.value(QStringLiteral("app/name"), QStringLiteral("none")),
              QStringLiteral("none"));
    EXPECT_FALSE(QFile::exists(ini.filePath())) << "reading makes no file";

    ASSERT_TRUE(ini.write({{QStringLiteral("app/name"), QStringLiteral("北方机械厂")},
                           {QStringLiteral("app/empty"), QStringLiteral("")}}));
    EXPECT_EQ(ini.value(QStringLiteral("app/name"), QStringLiteral("none")),
              QStringLiteral("北方机械厂"));
    EXPECT_EQ(ini.value(QStringLiteral("app/empty"), QStringLiteral("none")), QStringLiteral(""));
    // A second write changes its keys and keeps the others.
    ASSERT_TRUE(ini.write({{QStringLiteral("app/empty"), QStringLiteral("x")}}));
    EXPECT_EQ(ini.value(QStringLiteral("app/name"), QString()), QStringLiteral("北方机械厂"));
    EXPECT_EQ(ini.value(QStringLiteral("app/empty"), QString()), QStringLiteral("x"));
    EXPECT_EQ(Settings(path("app.ini")).value(QStringLiteral("app/empty"), QString()),
              QStringLiteral("x"));
}

// The file may hold a password: no other local user reads it, even one written before as
// readable by all.
TEST_F(Files, SettingsAreWrittenForTheOwnerAlone) {
    writeAll(path("old.ini"), "[app]\nkept=1\n");
    QFile::setPermissions(path("old.ini"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                               QFile::ReadOther);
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
