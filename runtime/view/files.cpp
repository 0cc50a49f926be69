// ImportFile and SaveAs of a DataStore: GBK tab-separated text, and .xlsx spreadsheets.

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include "runtime/sys/wholefile.h"
#include "runtime/text/gbk.h"
#include "runtime/view/datastore.h"
#include "runtime/view/datastore_p.h"

namespace dulo::view {

namespace {

// Gives a cell its text for the tab-separated save. A null or invalid value gives an empty field,
// a double goes through shortestNumber and a date uses db::kDateFormat. A date-time shows
// milliseconds only when it has some, so 10:05:00.250 keeps .250 while 10:05:00.000 ends at :00.
QString fieldText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        return QString();
    }
    switch (v.typeId()) {
        case QMetaType::Double:
            return shortestNumber(v.toDouble());
        case QMetaType::QDate:
            return v.toDate().toString(QLatin1String(db::kDateFormat));
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
        default:
            return v.toString();
    }
}

}  // namespace

// Reads the file as GBK lines and makes each non-empty line a new row, one tab-separated field per
// column. Rows collect in a local list and join the primary rows only after every line has passed,
// so any error code leaves the store unchanged. Returns the number of rows added, 0 when every
// line is empty.
int DataStore::importFile(const QString& path) {
    QStringList lines;
    if (!text::readGbkLines(path, &lines)) {
        return ImportCannotOpen;
    }
    const ViewDefinition& def = d->def;
    const int n = d->ncol();
    // Every line is checked before any row is added: a bad file adds nothing.
    RowList rows;
    for (const QString& line : lines) {
        if (line.isEmpty()) {
            continue;
        }
        // A byte sequence that did not decode as GBK shows up as the replacement character.
        if (line.contains(QChar::ReplacementCharacter)) {
            return ImportBadEncoding;
        }
        const QStringList fields = line.split(QLatin1Char('\t'));
        // A trailing tab adds an empty field, so it fails a line that would otherwise fit.
        if (fields.size() != n) {
            return ImportFieldCount;
        }
        CellsBuilder cells(n);
        for (int c = 0; c < n; ++c) {
            const Column& col = def.columns[c];
            // An empty field leaves the cell null; it is not coerced.
            if (fields[c].isEmpty()) {
                continue;
            }
            QVariant value;
            if (!coerce(fields[c], col.type, &value)) {
                return ImportBadValue;
            }
            cells.setValue(c, value);
            // Width is counted in GBK units, and only for Char columns with a positive width.
            if (col.type == ColumnType::Char && col.width > 0 &&
                text::gbkWidth(fields[c]) > col.width) {
                return ImportTooWide;
            }
        }
        RowData row;
        row.values = cells.take();
        // Imported rows are new and modified, with every column dirty.
        row.isNew = true;
        row.modified = true;
        row.changes().dirty.fill(true, n);
        rows.push_back(std::move(row));
    }
    if (rows.empty()) {
        return 0;
    }
    // Positions are 1-based: with 5 rows present and 3 imported, first is 6, last is 8 and 3 is
    // returned.
    const int first = static_cast<int>(d->primary.size()) + 1;
    for (RowData& r : rows) {
        r.seq = d->seqBefore(0);
        d->primary.push_back(std::move(r));
    }
    d->rowsChanged();
    const int last = static_cast<int>(d->primary.size());
    emit rowsInserted(first, last);
    d->clampCurrentRow();
    return last - first + 1;
}

namespace {

// Uses the text of a Text object named after the column plus _t (column price looks for price_t).
// With no such object, or one of another kind, the heading is the column name.
QString headingOf(const ViewDefinition& def, const Column& column) {
    const ViewObject* heading = def.object(column.name + QStringLiteral("_t"));
    return heading && heading->kind == ObjectKind::Text ? heading->text : column.name;
}

int saveText(sys::WholeFile& file, const ViewDefinition& def, const RowList& rows, bool headings) {
    QStringList lines;
    if (headings) {
        QStringList names;
        for (const Column& c : def.columns) {
            names << headingOf(def, c);
        }
        lines << names.join(QLatin1Char('\t'));
    }
    for (const RowData& r : rows) {
        QStringList fields;
        for (int c = 0; c < r.values.size(); ++c) {
            fields << fieldText(r.values.value(c));
        }
        lines << fields.join(QLatin1Char('\t'));
    }
    QByteArray bytes;
    // The file is written only when the GBK encoding succeeded; a failure of either gives -1.
    return text::gbkFileBytes(lines, &bytes) && file.write(bytes) ? 1 : -1;
}

int saveXlsx(sys::WholeFile& file, const ViewDefinition& def, const RowList& rows, bool headings) {
    // The library writes the package by its name: into the temporary, which takes the file's
    // place when complete. Its own scratch files go to the same disk.
    const QByteArray name = QFile::encodeName(file.temporaryPath());
    const QByteArray folder = QFile::encodeName(QFileInfo(file.temporaryPath()).absolutePath());
    lxw_workbook_options options{};
    // tmpdir takes a non-const pointer. name and folder stay alive until workbook_close below.
    options.tmpdir = const_cast<char*>(folder.constData());
    lxw_workbook* book = workbook_new_opt(name.constData(), &options);
    if (!book) {
        file.fail(errno);
        return -1;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    lxw_format* dateTimeFormat = workbook_add_format(book);
    format_set_num_format(dateTimeFormat, "yyyy-mm-dd hh:mm:ss");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    // Every cell is checked: a text the format cannot hold (longer than 32767 characters) or
    // a row past its last one fails the save rather than leaving the cell out.
    bool cellsOk = true;
    // Records whether every cell write succeeded; writing goes on after a failure and the flag is
    // read only at the end.
    auto wrote = [&cellsOk](lxw_error e) { cellsOk = cellsOk && e == LXW_NO_ERROR; };
    lxw_row_t at = 0;
    if (headings) {
        for (int c = 0; c < def.columns.size(); ++c) {
            wrote(worksheet_write_string(sheet, at, static_cast<lxw_col_t>(c),
                                         headingOf(def, def.columns[c]).toUtf8().constData(),
                                         bold));
        }
        ++at;
    }
    for (const RowData& r : rows) {
        for (int c = 0; c < r.values.size(); ++c) {
            const QVariant v = r.values.value(c);
            const auto col = static_cast<lxw_col_t>(c);
            if (!v.isValid() || v.isNull()) {
                continue;
            }
            switch (v.typeId()) {
                case QMetaType::Double:
                case QMetaType::LongLong:
                case QMetaType::Int:
                    wrote(worksheet_write_number(sheet, at, col, v.toDouble(), nullptr));
                    break;
                case QMetaType::QDate:
                case QMetaType::QDateTime: {
                    const QDateTime dt =
                        v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
                    // Milliseconds become a fraction of the second, so 08:15:30.250 gives 30.25;
                    // the date-time format shows whole seconds only.
                    lxw_datetime x{
                        dt.date().year(),   dt.date().month(),
                        dt.date().day(),    dt.time().hour(),
                        dt.time().minute(), dt.time().second() + dt.time().msec() / 1000.0};
                    wrote(worksheet_write_datetime(
                        sheet, at, col, &x,
                        v.typeId() == QMetaType::QDate ? dateFormat : dateTimeFormat));
                    break;
                }
                default:
                    wrote(worksheet_write_string(sheet, at, col, v.toString().toUtf8().constData(),
                                                 nullptr));
            }
        }
        ++at;
    }
    // errno is cleared so a close failure hands file.fail its own error number, or 0 if the
    // library set none.
    errno = 0;
    const bool closed = workbook_close(book) == LXW_NO_ERROR;
    if (!closed) {
        file.fail(errno);
    }
    // Returns 1 only when the package closed and every cell write succeeded.
    return closed && cellsOk ? 1 : -1;
}

}  // namespace

int DataStore::saveAs(sys::WholeFile& file, SaveAsType type, bool headings) {
    // An empty temporary path means the file is not yet open. Any type other than Excel is saved
    // as GBK text.
    if (file.temporaryPath().isEmpty() && !file.open()) {
        return -1;
    }
    return type == SaveAsType::Excel ? saveXlsx(file, d->def, d->primary, headings)
                                     : saveText(file, d->def, d->primary, headings);
}

int DataStore::saveAs(const QString& path, SaveAsType type, bool headings, QString* failure) {
    sys::WholeFile file(path);
    // commit runs only after a save that returned 1. On any failure the file's failure text goes
    // to failure when it is given.
    if (saveAs(file, type, headings) == 1 && file.commit()) {
        return 1;
    }
    if (failure != nullptr) {
        *failure = file.failure();
    }
    return -1;
}

}  // namespace dulo::view
