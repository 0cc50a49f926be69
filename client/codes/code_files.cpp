#include "client/codes/code_files.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cmath>
#include <memory>
#include <vector>

#include "client/billtables/bill_life.h"
#include "runtime/db/transaction.h"
#include "runtime/db/work.h"
#include "runtime/sys/wholefile.h"
#include "runtime/text/gbk.h"
#include "runtime/view/datastore.h"

namespace dulo::client {

namespace {

const QString kWarning = QStringLiteral("警告");
const QString kNotice = QStringLiteral("提示");

// One code file: its view, and what the operator calls each of its fields.
struct FileKind {
    const char* file;
    const char* view;
    QStringList captions;  // in column order
    int keyColumn;         // 0-based
};

const FileKind& classKind() {
    static const FileKind k{kClassFile,
                            "dw_code_mtrlclass",
                            {QStringLiteral("分类组号"), QStringLiteral("分类名称"),
                             QStringLiteral("分类级别"), QStringLiteral("分类编号")},
                            3};
    return k;
}

const FileKind& goodsKind() {
    static const FileKind k{
        kGoodsFile,
        "dw_code_mtrlid",
        {QStringLiteral("货品编码"), QStringLiteral("规格型号"), QStringLiteral("货品名称"),
         QStringLiteral("附加字段2"), QStringLiteral("单位"), QStringLiteral("附加字段3"),
         QStringLiteral("附加单位"), QStringLiteral("附加当量"), QStringLiteral("分类编号")},
        0};
    return k;
}

bool isText(view::ColumnType t) {
    return t == view::ColumnType::Char || t == view::ColumnType::LongText;
}

// --- export -----------------------------------------------------------------------------

// Why a row cannot be written so that it reads back as it is.
enum class Unwritable { LineBreak, NotGbk };

struct UnwritableRow {
    QString key;
    Unwritable why;
};

// The first row with a text that holds a tab or a line break (the line would split), or a
// character that GBK cannot hold (the file would hold a '?' in its place).
std::optional<UnwritableRow> unwritableRow(const view::DataStore& store, const FileKind& kind) {
    const view::ViewDefinition& def = store.definition();
    for (int row = 1; row <= store.rowCount(); ++row) {
        for (int col = 1; col <= def.columns.size(); ++col) {
            if (!isText(def.columns[col - 1].type)) {
                continue;
            }
            const QString v = store.getItem(row, col).toString();
            const QString key = store.getItem(row, kind.keyColumn + 1).toString();
            if (v.contains(QLatin1Char('\t')) || v.contains(QLatin1Char('\r')) ||
                v.contains(QLatin1Char('\n'))) {
                return UnwritableRow{key, Unwritable::LineBreak};
            }
            if (text::firstNonGbk(v) >= 0) {
                return UnwritableRow{key, Unwritable::NotGbk};
            }
        }
    }
    return std::nullopt;
}

// --- import checks ----------------------------------------------------------------------

QString lineFault(const FileKind& kind, int line, const QString& what) {
    return QStringLiteral("文件%1第%2行有误:%3。导入已取消,数据没有任何改动")
        .arg(QLatin1String(kind.file))
        .arg(line)
        .arg(what);
}

// A number field as the database keeps it, or nothing. "nan" and "inf" read as doubles but are
// no numbers of a store (a NaN would be stored as null); a whole number beyond 2^53 would
// come back from its double as another number.
std::optional<QVariant> numberField(const QString& f, view::ColumnType type) {
    bool ok = false;
    if (type == view::ColumnType::Long) {
        constexpr qint64 kExact = qint64(1) << 53;
        const qint64 n = f.toLongLong(&ok);
        if (!ok || n > kExact || n < -kExact) {
            return std::nullopt;
        }
        return QVariant(n);
    }
    const double n = f.toDouble(&ok);
    if (!ok || !std::isfinite(n)) {
        return std::nullopt;
    }
    return QVariant(n);
}

// Reads a file into rows after checking every line; answers the fault, or nothing.
std::optional<CodeNotice> readFile(const QString& folder, const FileKind& kind,
                                   QList<QVariantList>* rows) {
    QFile file(QDir(folder).filePath(QLatin1String(kind.file)));
    if (!file.open(QIODevice::ReadOnly)) {
        return CodeNotice{
            false, kNotice,
            QStringLiteral("找不到用于导入编码信息的%1文件").arg(QLatin1String(kind.file))};
    }
    const QByteArray bytes = file.readAll();
    // Most Chinese characters saved as UTF-8 are valid GBK bytes too: read as GBK they would
    // load as other characters without a word. A file that is UTF-8 throughout is refused.
    if (text::isUtf8BeyondAscii(bytes)) {
        return CodeNotice{
            false, kWarning,
            QStringLiteral("文件%1是以UTF-8编码保存的,本系统的编码文件必须是GBK编码,按GBK读入会变成"
                           "别的文字。请用文本编辑器打开这个文件,选择“另存为”,编码选GBK(简体中文),"
                           "保存后再导入。导入已取消,数据没有任何改动")
                .arg(QLatin1String(kind.file))};
    }
    const QStringList lines = text::gbkLines(bytes);
    const auto def = view::ViewDefinition::byName(QLatin1String(kind.view));
    if (!def) {
        return CodeNotice{false, kWarning, QStringLiteral("在导入编码信息时产生错误,导入失败")};
    }
    const qsizetype ncol = def->columns.size();
    QSet<QString> keys;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        auto fault = [&](const QString& what) {
            return CodeNotice{false, kWarning, lineFault(kind, lineNo, what)};
        };
        if (lines[i].isEmpty()) {
            continue;  // a blank line is no row, as the view engine's own import reads it
        }
        if (lines[i].contains(QChar::ReplacementCharacter)) {
            return fault(QStringLiteral("含有不是GBK编码的文字"));
        }
        const QStringList fields = lines[i].split(QLatin1Char('\t'));
        if (fields.size() != ncol) {
            return fault(QStringLiteral("应有%1个字段,实有%2个").arg(ncol).arg(fields.size()));
        }
        QVariantList row;
        for (qsizetype c = 0; c < ncol; ++c) {
            const view::Column& col = def->columns[c];
            const QString& f = fields[c];
            const QString& caption = kind.captions[c];
            if (f.isEmpty()) {
                row.append(QVariant());
            } else if (isText(col.type)) {
                if (col.width > 0 && text::gbkWidth(f) > col.width) {
                    return fault(
                        QStringLiteral("%1“%2”超过%3个字节").arg(caption, f).arg(col.width));
                }
                row.append(f);
            } else {
                const std::optional<QVariant> n = numberField(f, col.type);
                if (!n) {
                    return fault(QStringLiteral("%1“%2”不是数字").arg(caption, f));
                }
                row.append(*n);
            }
        }
        const QVariant& key = row[kind.keyColumn];
        const QString& keyCaption = kind.captions[kind.keyColumn];
        if (key.isNull()) {
            return fault(keyCaption + QStringLiteral("为空"));
        }
        if (keys.contains(key.toString())) {
            return fault(QStringLiteral("%1%2重复出现").arg(keyCaption, key.toString()));
        }
        keys.insert(key.toString());
        rows->append(row);
    }
    return std::nullopt;
}

// --- loading ----------------------------------------------------------------------------

// Inserts the rows through the view and saves them: false on any failure.
bool insertRows(db::Transaction& tx, const char* viewName, const QList<QVariantList>& rows) {
    view::DataStore store;
    if (!store.setDataObject(QLatin1String(viewName))) {
        return false;
    }
    store.setTransObject(tx);
    if (store.retrieve() < 0) {
        return false;
    }
    for (const QVariantList& values : rows) {
        const int row = store.insertRow(0);
        if (row < 0) {
            return false;
        }
        for (int c = 0; c < values.size(); ++c) {
            if (store.setItem(row, c + 1, values[c]) != 1) {
                return false;
            }
        }
    }
    return store.update() == 1;
}

}  // namespace

CodeNotice exportCodes(db::Transaction& tx, const QString& folder) {
    const CodeNotice failed{false, kWarning, QStringLiteral("在导出编码信息时产生错误,导出失败")};
    bool error = false;
    view::DataStore classes;
    view::DataStore goods;
    struct Out {
        const FileKind& kind;
        view::DataStore& store;
        bool read;
    };
    Out outs[] = {{classKind(), classes, false}, {goodsKind(), goods, false}};
    for (Out& out : outs) {
        if (!out.store.setDataObject(QLatin1String(out.kind.view))) {
            error = true;
            continue;
        }
        out.store.setTransObject(tx);
        // A table that could not be read must not become an empty file.
        out.read = out.store.retrieve() >= 0;
        error = error || !out.read;
        if (!out.read) {
            continue;
        }
        if (auto bad = unwritableRow(out.store, out.kind)) {
            const QString what = bad->why == Unwritable::LineBreak
                                     ? QStringLiteral("制表符或换行符")
                                     : QStringLiteral("GBK编码无法保存的字符");
            return {false, kWarning,
                    QStringLiteral("%1为%2的记录含有%3,无法写入%4,导出失败")
                        .arg(out.kind.captions[out.kind.keyColumn], bad->key, what,
                             QLatin1String(out.kind.file))};
        }
    }
    // The two files belong together: each is written beside its place, and both take their
    // places only when both are complete, so that a full disk leaves the earlier pair as it
    // was. A table that could not be read leaves its file alone.
    std::vector<std::unique_ptr<sys::WholeFile>> files;
    bool written = true;
    for (const Out& out : outs) {
        if (!out.read) {
            continue;
        }
        files.push_back(
            std::make_unique<sys::WholeFile>(QDir(folder).filePath(QLatin1String(out.kind.file))));
        written = out.store.saveAs(*files.back(), view::SaveAsType::Text, false) == 1 &&
                  files.back()->finish() && written;
    }
    for (const auto& file : files) {
        written = written && file->commit();
    }
    error = error || !written;
    if (error) {
        // The Part's sentence, then why each file could not be written.
        CodeNotice notice = failed;
        for (const auto& file : files) {
            if (const QString why = file->failure(); !why.isEmpty()) {
                notice.text += u'\n' + why;
            }
        }
        return notice;
    }
    return {true, kNotice,
            QStringLiteral("编码信息被存储到当前应用程序所在目录下的文件名为rst_mtrlclass.txt,"
                           "rst_mtrlid.txt的文件中")};
}

std::optional<CodeNotice> readCodeFiles(const QString& folder, CodeFileRows* rows) {
    *rows = {};
    if (auto fault = readFile(folder, classKind(), &rows->classes)) {
        return fault;
    }
    if (auto fault = readFile(folder, goodsKind(), &rows->goods)) {
        return fault;
    }
    // Goods may carry the number of a class deleted since (they show under the root only), so
    // the system's own export holds such lines: they load as they are.
    return std::nullopt;
}

CodeNotice resetAndLoadCodes(db::Transaction& tx, const CodeFileRows& rows) {
    db::Work work(tx);
    bool error = clearBills(tx) < 0;
    // Composition lines go with their products by the database's cascade.
    for (const char* table : {"mtrl_store", "mtrl_price", "product", "mtrl_class", "mtrl_coding"}) {
        error = tx.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table)) < 0 || error;
    }
    error = !insertRows(tx, classKind().view, rows.classes) || error;
    error = !insertRows(tx, goodsKind().view, rows.goods) || error;
    // Anything short of a kept commit goes back whole.
    if (error || !work.commit()) {
        return {false, kWarning,
                QStringLiteral("在导入编码信息时产生错误,导入失败,数据已恢复到导入前的状态")};
    }
    return {true, kNotice, QStringLiteral("编码信息已经被成功导入")};
}

CodeNotice importCodes(db::Transaction& tx, const QString& folder) {
    CodeFileRows rows;
    if (auto fault = readCodeFiles(folder, &rows)) {
        return *fault;
    }
    return resetAndLoadCodes(tx, rows);
}

}  // namespace dulo::client
