#include "runtime/db/connectstring.h"

#include "runtime/db/server.h"
#include "runtime/db/serverdriver.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace dulo::db {

QString quoteConnectValue(const QString& value) {
    QString quoted = value;
    quoted.replace(u'}', QStringLiteral("}}"));
    return u'{' + quoted + u'}';
}

QString serverConnectString(const QString& host, int port, const QString& database,
                            const QString& user, const QString& password) {
    return QStringLiteral("ConnectString='DRIVER={") + QLatin1String(kServerOdbcDriver) +
           QStringLiteral("};SERVER=") + quoteConnectValue(host) + QStringLiteral(";PORT=") +
           quoteConnectValue(QString::number(port)) + QStringLiteral(";DATABASE=") +
           quoteConnectValue(database) + QStringLiteral(";UID=") + quoteConnectValue(user) +
           QStringLiteral(";PWD=") + quoteConnectValue(password) + u'\'';
}

QHash<QString, QString> connectStringValues(const QString& dbParm) {
    static const QRegularExpression head(QStringLiteral("ConnectString\\s*=\\s*'"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto match = head.match(dbParm);
    if (!match.hasMatch()) {
        return {};
    }
    QHash<QString, QString> pairs;
    const qsizetype end = dbParm.size();
    qsizetype i = match.capturedEnd();
    while (i < end && dbParm[i] != u'\'') {
        qsizetype stop = i;
        while (stop < end && dbParm[stop] != u'=' && dbParm[stop] != u';' &&
               dbParm[stop] != u'\'') {
            ++stop;
        }
        const QString key = dbParm.mid(i, stop - i).trimmed().toUpper();
        if (stop == end || dbParm[stop] != u'=') {
            i = stop < end && dbParm[stop] == u';' ? stop + 1 : stop;  // a part without a value
            continue;
        }
        i = stop + 1;
        while (i < end && dbParm[i] == u' ') {
            ++i;
        }
        QString value;
        if (i < end && dbParm[i] == u'{') {
            // Braced: any text up to the "}" that is not doubled.
            bool closed = false;
            for (++i; i < end && !closed; ++i) {
                if (dbParm[i] != u'}') {
                    value += dbParm[i];
                } else if (i + 1 < end && dbParm[i + 1] == u'}') {
                    value += u'}';
                    ++i;
                } else {
                    closed = true;
                }
            }
            while (i < end && dbParm[i] == u' ') {
                ++i;
            }
            if (!closed || (i < end && dbParm[i] != u';' && dbParm[i] != u'\'')) {
                return {};
            }
        } else {
            stop = i;
            while (stop < end && dbParm[stop] != u';' && dbParm[stop] != u'\'') {
                ++stop;
            }
            value = dbParm.mid(i, stop - i).trimmed();
            i = stop;
        }
        // As ODBC does, the first value of a key counts.
        if (!key.isEmpty() && !pairs.contains(key)) {
            pairs.insert(key, value);
        }
        if (i < end && dbParm[i] == u';') {
            ++i;
        }
    }
    if (i >= end) {
        return {};  // the quote is never closed
    }
    return pairs;
}

bool namesServer(const QHash<QString, QString>& pairs) {
    return pairs.contains(QStringLiteral("DRIVER"));
}

QString dataSourceFile(const QHash<QString, QString>& pairs, const QString& folder,
                       QString* error) {
    const QString dsn = pairs.value(QStringLiteral("DSN"));
    if (dsn.isEmpty() || dsn.contains(u'/') || dsn.contains(u'\\') || dsn.startsWith(u'.')) {
        *error = QStringLiteral("Data source name not found and no default driver specified");
        return {};
    }
    const QString uid = pairs.value(QStringLiteral("UID"));
    if (!uid.isEmpty() && uid.compare(QStringLiteral("dba"), Qt::CaseInsensitive) != 0) {
        *error = QStringLiteral("Invalid user ID or password");
        return {};
    }
    return QFileInfo(QDir(folder).filePath(dsn + QStringLiteral(".db"))).absoluteFilePath();
}

bool fitsConnectName(const QString& name) {
    static const QRegularExpression refused(QStringLiteral("[;{}=]|^\\s|\\s$"));
    return !name.contains(refused);
}

namespace server {

QString odbcConnectString(const QHash<QString, QString>& pairs, int busyMs, QString* error) {
    for (const char* key : {"DRIVER", "SERVER", "DATABASE"}) {
        if (pairs.value(QString::fromLatin1(key)).trimmed().isEmpty()) {
            *error = QStringLiteral("连接设置中缺少 %1").arg(QString::fromLatin1(key));
            return {};
        }
    }
    QString text;
    for (const char* key : {"DRIVER", "SERVER", "PORT", "DATABASE", "UID", "PWD"}) {
        const QString k = QString::fromLatin1(key);
        if (!pairs.contains(k)) {
            continue;
        }
        if (k == QLatin1String("PORT")) {
            // The driver takes no braces around a number; only digits pass.
            bool ok = false;
            const int port = pairs.value(k).trimmed().toInt(&ok);
            if (!ok || port <= 0 || port > 65535) {
                *error = QStringLiteral("连接设置中的 PORT 不是端口号");
                return {};
            }
            text += QStringLiteral("PORT=%1;").arg(port);
            continue;
        }
        const QString value = pairs.value(k);
        if (k == QLatin1String("PWD") || k == QLatin1String("DRIVER")) {
            text += k + u'=' + quoteConnectValue(value) + u';';
            continue;
        }
        // The driver reads braces only around the password; a name that could end its pair
        // or open another is refused rather than passed on.
        if (!fitsConnectName(value)) {
            *error = QStringLiteral("连接设置中的 %1 含有不能使用的字符").arg(k);
            return {};
        }
        text += k + u'=' + value + u';';
    }
    // Statements are compiled by the server once and kept; their host values go without a type
    // of their own, so that a value takes the type of the column it meets as on the embedded
    // engine (the dialect types the few that meet none). The driver's own undoing of a failed
    // statement is off: it loses its way beside the program's savepoints, and the transaction
    // object undoes the statement itself.
    //
    // A connect to a server that does not answer gives up after the time a call may take; an
    // idle connection is probed once it has been silent for the busy time, and sent data left
    // unacknowledged that long ends it, so that a server gone from the network is noticed.
    const int boundS = (callBoundMs(busyMs) + 999) / 1000;
    const int idleS = std::max((busyMs + 999) / 1000, 1);
    return text + QStringLiteral("UseServerSidePrepare=1;Protocol=7.4-0;") +
           QStringLiteral(
               "pqopt={connect_timeout=%1 keepalives=1 keepalives_idle=%2 "
               "keepalives_interval=%3 keepalives_count=3 tcp_user_timeout=%4};")
               .arg(std::max(boundS, 2))
               .arg(idleS)
               .arg(std::max(idleS / 3, 1))
               .arg(callBoundMs(busyMs));
}

}  // namespace server

}  // namespace dulo::db
