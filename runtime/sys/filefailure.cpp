/*
 * Builds operator messages for failed file writes and reads from the system's error number. Each
 * message names the file by its absolute path with native separators and says what to do.
 */
#include "runtime/sys/filefailure.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace dulo::sys {

namespace {

QString shown(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString folderOf(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath());
}

QString systemWords(int systemError) {
    // strerror gives text in the locale's encoding, so it is converted as local 8-bit.
    return QString::fromLocal8Bit(std::strerror(systemError));
}

}  // namespace

bool isNoRoom(int systemError) {
    return systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG;
}

QString diskFull(const QString& path) {
    return QStringLiteral(
               "磁盘已满,写不下 %1。请在这个磁盘上腾出空间(删除或移走不用的文件)"
               "后再做一次。")
        .arg(shown(path));
}

QString writeFailure(const QString& path, int systemError) {
    // ENOSPC, EDQUOT and EFBIG all count as no room, so they get the full-disk message before the
    // switch.
    if (isNoRoom(systemError)) {
        return diskFull(path);
    }
    switch (systemError) {
        case EISDIR:
            return QStringLiteral(
                       "%1 是一个文件夹,不能写成文件。请把这个文件夹移走或改名后再做一次。")
                .arg(shown(path));
        case EACCES:
        case EPERM:
            return QStringLiteral(
                       "没有权限在文件夹 %1 中写入 %2。请让管理员给这个文件夹加上写入权限后"
                       "再做一次。")
                .arg(folderOf(path), shown(path));
        case EROFS:
            return QStringLiteral(
                       "%1 所在的磁盘只能读、不能写。请让管理员把这个磁盘改为可写,或者把"
                       "工作文件夹放到可以写入的磁盘上,再做一次。")
                .arg(shown(path));
        case ENOENT:
        case ENOTDIR:
            return QStringLiteral("文件夹 %1 不存在,写不下 %2。请先建立这个文件夹后再做一次。")
                .arg(folderOf(path), shown(path));
        default:
            break;
    }
    // Error 0 has no system text worth showing, so the operator is asked to try again first.
    if (systemError == 0) {
        return QStringLiteral("%1 没有写成。请再做一次;仍然不成时请把这段文字告诉管理员。")
            .arg(shown(path));
    }
    return QStringLiteral("%1 没有写成(系统的原话:%2)。请把这段文字告诉管理员。")
        .arg(shown(path), systemWords(systemError));
}

QString readFailure(const QString& path, int systemError) {
    switch (systemError) {
        case ENOENT:
        case ENOTDIR:
            // A missing file or folder gets no advice, only the full path.
            return QStringLiteral("找不到文件 %1。").arg(shown(path));
        case EACCES:
        case EPERM:
            return QStringLiteral("没有权限读取 %1。请让管理员给这个文件加上读取权限后再做一次。")
                .arg(shown(path));
        case EISDIR:
            return QStringLiteral("%1 是一个文件夹,不是文件。").arg(shown(path));
        default:
            // Any other error quotes the system's own words for the administrator.
            return QStringLiteral("无法读取 %1(系统的原话:%2)。请把这段文字告诉管理员。")
                .arg(shown(path), systemWords(systemError));
    }
}

}  // namespace dulo::sys
