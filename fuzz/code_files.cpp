// The import of the code files (goods classes and goods codes) into a working database. A
// refused import changes not one row of any table; an accepted one leaves exactly the rows of
// the files in the two code tables, holding what the files say, and no bill, stock or cost.
//
// An input is the class file, a NUL byte and the goods file; without the NUL there is no goods
// file at all.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include "client/codes/code_files.h"
#include "client/schema/delivered.h"
#include "fuzz/driver.h"
#include "runtime/db/transaction.h"
#include "runtime/text/gbk.h"

namespace {

using dulo::fuzz::check;
using namespace dulo;

// The working folder holds the database, the start.db snapshot and the two code files; it is
// created once in LLVMFuzzerInitialize and lives for the whole process.
QTemporaryDir* gDir = nullptr;
// The one connection that every input shares; restore closes it and opens it again on a fresh
// copy.
db::Transaction* gTx = nullptr;

// everything() reads these tables, so a refused import must leave each of them exactly as it was,
// row for row.
const char* const kTables[] = {"mtrl_class",       "mtrl_coding", "store_coding", "employee_coding",
                               "mtrl_store",       "mtrl_price",  "bill_type",    "curr_bill",
                               "curr_bill_detail", "bill",        "bill_detail",  "product",
                               "product_detail",   "operators",   "oprt_power",   "system_status"};

QString file(const QString& name) {
    return gDir->filePath(name);
}

void exec(const char* sql) {
    // A failed statement aborts the run and reports the SQL with the database's error text.
    check(gTx->execute(QString::fromUtf8(sql)) == 0, sql, gTx->sqlErrText().toStdString());
}

void connect() {
    gTx->setDbms(QStringLiteral("ODBC"));
    gTx->setUserId(QStringLiteral("dba"));
    gTx->setDbParm(QStringLiteral("ConnectString='DSN=dulo;UID=dba;PWD=sql'"));
    gTx->setWorkingFolder(gDir->path());
    check(gTx->connect() == 0, "connect", gTx->sqlErrText().toStdString());
}

// Back to the database every input starts from (after an import that took).
void restore() {
    // The connection is closed before the files go. The WAL and SHM files are removed too, so no
    // journal of the changed database is left beside the fresh copy.
    gTx->disconnect();
    for (const char* f : {"dulo.db", "dulo.db-wal", "dulo.db-shm"}) {
        QFile::remove(file(QLatin1String(f)));
    }
    // start.db is the snapshot taken in LLVMFuzzerInitialize after the work rows were inserted.
    check(QFile::copy(file(QStringLiteral("start.db")), file(QStringLiteral("dulo.db"))),
          "the starting database cannot be copied");
    connect();
}

// Every row of every table, as text with the type of each value.
QStringList everything() {
    QStringList out;
    for (const char* table : kTables) {
        // The table name comes before that table's rows, so a row that moves from one table to
        // another still changes the list.
        out << QLatin1String(table);
        gTx->select(
            QStringLiteral("SELECT * FROM ") + QLatin1String(table), {}, [&](const db::Row& r) {
                QStringList fields;
                for (int c = 0; c < r.columnCount(); ++c) {
                    const QVariant v = r.raw(c);
                    // Each value carries its type name, so a text '1' and an integer 1 differ;
                    // nulls read as <null>.
                    fields << (r.isNull(c)
                                   ? QStringLiteral("<null>")
                                   : QLatin1String(v.typeName()) + QLatin1Char(':') + v.toString());
                }
                out << fields.join(QLatin1Char('|'));
                return true;
            });
    }
    return out;
}

qint64 count(const char* table) {
    // If the select fails, -1 stays, and the callers' check against zero then fails.
    qint64 n = -1;
    gTx->selectInto(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table), {}, {&n});
    return n;
}

// A value as read from a file against the same value as stored.
bool same(const QVariant& read, const QVariant& stored) {
    if (read.isNull() || stored.isNull()) {
        // A null matches only another null.
        return read.isNull() && stored.isNull();
    }
    switch (read.typeId()) {
        case QMetaType::LongLong:
            // An integer from a file must be stored as an integer, so 2 stored as the real 2.0
            // fails. A double matches any stored value that converts to the same number, and every
            // other value is compared as text.
            return stored.typeId() == QMetaType::LongLong &&
                   stored.toLongLong() == read.toLongLong();
        case QMetaType::Double:
            return stored.toDouble() == read.toDouble();
        default:
            return stored.toString() == read.toString();
    }
}

// The rows of a code table against the rows of its file, matched by key.
void checkStored(const char* sql, const QList<QVariantList>& rows, int key, const char* what) {
    QMap<QString, QVariantList> stored;
    gTx->select(QString::fromUtf8(sql), {}, [&](const db::Row& r) {
        QVariantList values;
        for (int c = 0; c < r.columnCount(); ++c) {
            values << r.raw(c);
        }
        // Rows are keyed by the key column's text, so duplicate keys collapse into one entry and
        // the size check below then fails.
        stored.insert(values[key].toString(), values);
        return true;
    });
    // Equal counts, with every file row found by its key, make the stored rows and the file's
    // lines match one to one.
    check(stored.size() == rows.size(), what, "the rows stored are not the lines");
    for (const QVariantList& row : rows) {
        // A key that is missing yields an empty list, which fails the size check.
        const QVariantList s = stored.value(row[key].toString());
        check(s.size() == row.size(), what,
              "a line was not stored: " + row[key].toString().toStdString());
        for (qsizetype c = 0; c < row.size(); ++c) {
            // Column c of the file row is compared with column c of the SELECT, so each SELECT
            // lists its columns in the order of a file line.
            check(same(row[c], s[c]), what,
                  "column " + std::to_string(c + 1) + ": '" + row[c].toString().toStdString() +
                      "' stored as '" + s[c].toString().toStdString() + "'");
        }
    }
}

void writeFile(const QString& name, const std::string& bytes) {
    QFile f(file(name));
    // Truncate keeps the bytes of a longer earlier input from trailing after a shorter one.
    check(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "a code file cannot be written");
    check(f.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
              static_cast<qint64>(bytes.size()),
          "a code file cannot be written");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Static, so the application object outlives every input.
    static QCoreApplication app(*argc, *argv);
    gDir = new QTemporaryDir;
    check(gDir->isValid(), "no temporary folder");
    QString error;
    check(schema::createDeliveredDatabase(gDir->path(), QStringLiteral("ADMIN1"), &error),
          "the delivered database", error.toStdString());
    gTx = new db::Transaction;
    connect();
    // Work that a refused import must leave where it is.
    exec("INSERT INTO mtrl_class (mc_id, mc_name, mc_level, mc_order) VALUES (1, '原料', 2, 1)");
    // Besides a class and a goods, these rows give a store, a current bill with a detail line,
    // stock and a price, which an accepted import must clear and a refused one must keep.
    exec(
        "INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_units, mtrl_convdig, mtrl_mcid) "
        "VALUES ('A00001', '圆钢', '吨', 12.5, 1)");
    exec("INSERT INTO store_coding (sc_id, sc_name) VALUES ('001', '总库')");
    exec(
        "INSERT INTO curr_bill (bi_no, bt_id, sc_id, bi_status) VALUES ('0100000007', '01', "
        "'001', 0)");
    exec(
        "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id) VALUES ('0100000007', 1, "
        "'A00001')");
    exec("INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty) VALUES ('A00001', '001', 5)");
    exec("INSERT INTO mtrl_price (mtrl_id, bprice, sprice1) VALUES ('A00001', 3, 3)");
    // The bill number counters are moved forward; bill_type is in kTables, so a refused import
    // that reset them would show.
    exec("UPDATE bill_type SET bt_next_bino = bt_id || '00000042'");
    // Disconnecting before the copy keeps start.db from being taken from an open database.
    gTx->disconnect();
    check(QFile::copy(file(QStringLiteral("dulo.db")), file(QStringLiteral("start.db"))),
          "the starting database cannot be kept");
    connect();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // Only the first NUL splits the input; any later NUL stays inside the goods file.
    const size_t nul = input.find('\0');
    // With no NUL, substr(0, npos) is the whole input.
    writeFile(QLatin1String(client::kClassFile), input.substr(0, nul));
    if (nul == std::string::npos) {
        // Without a NUL the goods file left by an earlier input is removed, so that the import
        // sees no goods file at all.
        QFile::remove(file(QLatin1String(client::kGoodsFile)));
    } else {
        writeFile(QLatin1String(client::kGoodsFile), input.substr(nul + 1));
    }
    // The snapshot to compare with if the import is refused.
    const QStringList before = everything();
    const client::CodeNotice notice = client::importCodes(*gTx, gDir->path());
    // Every notice needs a title and text, whether the import was accepted or refused.
    check(!notice.title.isEmpty() && !notice.text.isEmpty(), "a notice without words");
    if (!notice.ok) {
        check(everything() == before, "a refused import changed the database",
              notice.text.toStdString());
        return 0;
    }
    client::CodeFileRows rows;
    // The accepted files are read again and must give no fault; the rows from this reading are
    // what the tables are checked against.
    check(!client::readCodeFiles(gDir->path(), &rows), "files that loaded read as faulty");
    // The key is column 3 (mc_id) for classes and column 0 (mtrl_id) for goods, matching each
    // SELECT's column order.
    checkStored("SELECT mc_order, mc_name, mc_level, mc_id FROM mtrl_class", rows.classes, 3,
                "the classes stored are not the file");
    checkStored(
        "SELECT mtrl_id, mtrl_fj1, mtrl_name, mtrl_fj2, mtrl_units, mtrl_fj3, mtrl_unitsf, "
        "mtrl_convdig, mtrl_mcid FROM mtrl_coding",
        rows.goods, 0, "the goods stored are not the file");
    // An accepted import must leave these tables empty.
    for (const char* table : {"curr_bill", "bill", "mtrl_store", "mtrl_price", "product"}) {
        check(count(table) == 0, "an import kept work it clears", table);
    }
    // Only an accepted import changes the database, so only this path needs the fresh copy; a
    // refused one returned earlier with everything unchanged.
    restore();
    return 0;
}

namespace dulo::fuzz {

std::vector<std::string> corpus() {
    // Inputs are encoded to GBK, as the code files are.
    const auto gbk = [](const char16_t* s) { return text::toGbk(QStringView(s)).toStdString(); };
    const std::string nul(1, '\0');
    // Entries cover CRLF and LF endings with no final line break, a class file with no goods file,
    // both files empty, a repeated class id, a class id of x, a repeated goods code with 1.5e3 in
    // convdig, a seven-character code and a blank code.
    return {
        gbk(u"1\t原料\t2\t1\r\n1\t钢材\t3\t2\r\n") + nul +
            gbk(u"A00001\tφ20\t圆钢\t\t吨\t\t捆\t12.5\t2\r\nB00001\t\t螺丝\t\t个\t\t\t\t\r\n"),
        gbk(u"1\t原料\t2\t1\n") + nul + gbk(u"A00001\t\t圆钢\t\t吨\t\t\t\t1"),
        gbk(u"1\t原料\t2\t1\r\n"),
        nul,
        gbk(u"1\t原料\t2\t1\r\n1\t钢材\t3\t1\r\n") + nul,
        gbk(u"1\t原料\t2\tx\r\n") + nul,
        nul + gbk(u"A00001\t\t圆钢\t\t吨\t\t\t1.5e3\t1\r\nA00001\t\t\t\t\t\t\t\t\r\n"),
        nul + gbk(u"A000012\t\t圆钢\t\t吨\t\t\t\t1\r\n"),
        nul + gbk(u"\t\t圆钢\t\t吨\t\t\t\t1\r\n"),
    };
}

std::vector<std::string> dictionary() {
    // Separators, goods codes, small integers, raw bytes, the limits of a 64-bit integer, 2^53+1
    // (the first integer a double cannot hold exactly), doubles at and past their range, nan, inf,
    // a hex float and numbers with a space before or after them.
    return {std::string(1, '\0'),
            "\t",
            "\r\n",
            "\n",
            "A00001",
            "B00002",
            "1",
            "2",
            "-1",
            "0",
            "1.5",
            "\xd4\xb2\xb8\xd6",
            "\xff\xff",
            "\x81",
            "9223372036854775807",
            "9223372036854775808",
            "9007199254740993",
            "1e308",
            "1e309",
            "nan",
            "inf",
            "-inf",
            "0x1p3",
            " 1",
            "1 "};
}

}  // namespace dulo::fuzz
