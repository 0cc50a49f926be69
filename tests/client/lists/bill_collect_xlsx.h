#pragma once
// Reads the first sheet of an .xlsx back as a spreadsheet program would: the zip package's
// entries inflated with zlib, the shared strings and the sheet's cells parsed. Each cell keeps
// how it is stored (a number, a text or a formula), not only its text.

#include <zlib.h>

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <map>

namespace dulo::client::testing {

struct SheetCell {
    enum Kind { Number, Text, Formula } kind = Text;
    QString text;  // the number as written, the text, or the formula
};

// Cells by (row, column), both from 1.
using Sheet = std::map<std::pair<int, int>, SheetCell>;

namespace detail {

inline quint32 le(const QByteArray& b, qsizetype at, int bytes) {
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(b.at(at + i));
    }
    return v;
}

// The entries of a zip package by name, inflated; empty when the package cannot be read.
inline QHash<QString, QByteArray> unzip(const QByteArray& zip) {
    QHash<QString, QByteArray> out;
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > zip.size()) {
        return out;
    }
    const int entries = static_cast<int>(le(zip, end + 10, 2));
    qsizetype at = le(zip, end + 16, 4);
    for (int e = 0; e < entries && at + 46 <= zip.size(); ++e) {
        const int method = static_cast<int>(le(zip, at + 10, 2));
        const quint32 packed = le(zip, at + 20, 4);
        const quint32 size = le(zip, at + 24, 4);
        const int nameLength = static_cast<int>(le(zip, at + 28, 2));
        const int extra = static_cast<int>(le(zip, at + 30, 2));
        const int comment = static_cast<int>(le(zip, at + 32, 2));
        const qsizetype local = le(zip, at + 42, 4);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLength));
        at += 46 + nameLength + extra + comment;
        const qsizetype data =
            local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);  // past the local header
        const QByteArray raw = zip.mid(data, packed);
        if (method == 0) {
            out.insert(name, raw);
            continue;
        }
        QByteArray plain(static_cast<qsizetype>(size), '\0');
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
            return {};
        }
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
        z.avail_in = static_cast<uInt>(raw.size());
        z.next_out = reinterpret_cast<Bytef*>(plain.data());
        z.avail_out = static_cast<uInt>(plain.size());
        const int rc = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        if (rc != Z_STREAM_END) {
            return {};
        }
        out.insert(name, plain);
    }
    return out;
}

// "C12" → (12, 3).
inline std::pair<int, int> cellAt(const QString& ref) {
    int column = 0;
    int i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i) {
        column = column * 26 + (ref[i].toLatin1() - 'A' + 1);
    }
    return {ref.mid(i).toInt(), column};
}

}  // namespace detail

// The first sheet; `ok` false when the file is no readable package.
inline Sheet readSheet(const QString& path, bool* ok) {
    *ok = false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QHash<QString, QByteArray> parts = detail::unzip(f.readAll());
    if (!parts.contains(QStringLiteral("xl/worksheets/sheet1.xml"))) {
        return {};
    }
    QStringList shared;
    QXmlStreamReader strings(parts.value(QStringLiteral("xl/sharedStrings.xml")));
    while (!strings.atEnd()) {
        strings.readNext();
        if (strings.isStartElement() && strings.name() == QLatin1String("si")) {
            shared << QString();
        } else if (strings.isStartElement() && strings.name() == QLatin1String("t")) {
            if (shared.isEmpty()) {
                return {};  // a text outside any shared string: no package a program reads
            }
            shared.last() += strings.readElementText();
        }
    }
    Sheet sheet;
    QXmlStreamReader xml(parts.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    std::pair<int, int> at;
    QString type;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.name() == QLatin1String("c")) {
            at = detail::cellAt(xml.attributes().value(QLatin1String("r")).toString());
            type = xml.attributes().value(QLatin1String("t")).toString();
        } else if (xml.name() == QLatin1String("f")) {
            sheet[at] = {SheetCell::Formula, xml.readElementText()};
        } else if (xml.name() == QLatin1String("v") && !sheet.count(at)) {
            const QString v = xml.readElementText();
            sheet[at] =
                type == QLatin1String("s")
                    ? SheetCell{SheetCell::Text, shared.value(v.toInt())}
                    : SheetCell{type.isEmpty() || type == QLatin1String("n") ? SheetCell::Number
                                                                             : SheetCell::Text,
                                v};
        } else if (xml.name() == QLatin1String("is")) {
            QString text;
            while (!(xml.isEndElement() && xml.name() == QLatin1String("is")) && !xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == QLatin1String("t")) {
                    text += xml.readElementText();
                }
            }
            sheet[at] = {SheetCell::Text, text};
        }
    }
    *ok = !xml.hasError();
    return sheet;
}

}  // namespace dulo::client::testing
