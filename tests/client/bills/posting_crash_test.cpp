// Posting survives a client killed at any moment, and several clients posting at once: the
// books always equal the posted bills.

#include <QProcess>

#include <map>

#include "posting_fixture.h"
#include "runtime/view/rounding.h"

namespace dulo::client::testing {
namespace {

const QString kWorker = QStringLiteral(POSTING_WORKER);

class PostingClients : public PostingDatabase {
  protected:
    void SetUp() override {
        PostingDatabase::SetUp();
        exec(
            "INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_units, mtrl_unitsf, "
            "mtrl_convdig) VALUES ('G00001', '轴承', '个', '箱', 10), ('G00002', '齿轮', '个', "
            "'箱', 12)");
        stock("G00001", "S01", 100);
        stock("G00002", "S01", 100);
        cost("G00001", 2.0, 2.0);
    }

    // Runs the worker to its end; its standard output.
    QString run(const QStringList& args, int* exitCode, QProcess::ExitStatus* status) {
        QProcess p;
        p.start(kWorker, args);
        EXPECT_TRUE(p.waitForFinished(60000)) << qPrintable(args.join(QLatin1Char(' ')));
        *exitCode = p.exitCode();
        *status = p.exitStatus();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    struct Opening {
        const char* mtrl;
        const char* store;
        double ms;
    };
    const std::vector<Opening> opening{{"G00001", "S01", 100}, {"G00002", "S01", 100}};

    // Stock, numbers and costs against the posted bills, replayed in the order `order` (an
    // expression over the posted header b) gives them: by default the order they were made in.
    void checkBooks(const QString& order = QStringLiteral("CAST(b.bi_rmk AS integer)")) {
        std::map<std::pair<QString, QString>, double> expected;  // (goods, store) -> quantity
        std::map<QString, double> total;
        std::map<QString, QVariant> cost{{QStringLiteral("G00001"), 2.0}};
        std::map<QString, QVariant> last{{QStringLiteral("G00001"), 2.0}};
        for (const Opening& o : opening) {
            expected[{QString::fromUtf8(o.mtrl), QString::fromUtf8(o.store)}] += o.ms;
            total[QString::fromUtf8(o.mtrl)] += o.ms;
        }
        const qint64 replayed = tx.select(
            QStringLiteral("SELECT b.bt_id, b.sc_id, b.sc_deptid, d.mtrl_id, d.bd_units, "
                           "d.bd_qntty, d.bd_uprice, m.mtrl_units, m.mtrl_unitsf, m.mtrl_convdig "
                           "FROM bill b JOIN bill_detail d ON d.bi_no = b.bi_no JOIN mtrl_coding "
                           "m ON m.mtrl_id = d.mtrl_id ORDER BY ") +
                order + QStringLiteral(", d.bd_item"),
            {}, [&](const db::Row& r) {
                const QString kind = r.raw(0).toString();
                const QString goods = r.raw(3).toString();
                const std::optional<BaseLine> l =
                    baseUnits({goods, r.raw(4), r.raw(5), r.raw(6), r.raw(7), r.raw(8), r.raw(9)});
                EXPECT_TRUE(l.has_value());
                const double q = l ? l->q : 0;
                if (kind == QLatin1String("01")) {
                    const double s = total[goods];
                    const double b = cost[goods].toDouble();
                    cost[goods] = view::roundHalfAway((s * b + q * l->u) / (s + q), 3);
                    last[goods] = l->u;
                }
                const double sign = kind == QLatin1String("02") ? -1 : 1;
                expected[{goods, r.raw(1).toString()}] += sign * q;
                total[goods] += sign * q;
                if (kind == QLatin1String("08")) {
                    expected[{goods, r.raw(2).toString()}] -= q;
                    total[goods] -= q;
                }
                return true;
            });
        ASSERT_GE(replayed, 0) << qPrintable(tx.sqlErrText());
        for (const auto& [key, quantity] : expected) {
            QVariant ms;
            tx.selectInto(
                QStringLiteral("SELECT ms_qntty FROM mtrl_store WHERE mtrl_id = ? AND sc_id = ?"),
                {key.first, key.second}, {&ms});
            EXPECT_NEAR(ms.toDouble(), quantity, 1e-9)
                << qPrintable(key.first) << " in " << qPrintable(key.second);
        }
        for (const auto& [goods, b] : cost) {
            QVariant bprice;
            QVariant sprice1;
            tx.selectInto(
                QStringLiteral("SELECT bprice, sprice1 FROM mtrl_price WHERE mtrl_id = ?"), {goods},
                {&bprice, &sprice1});
            EXPECT_DOUBLE_EQ(bprice.toDouble(), b.toDouble()) << qPrintable(goods);
            EXPECT_DOUBLE_EQ(sprice1.toDouble(), last[goods].toDouble()) << qPrintable(goods);
        }
        // Every posted bill has its lines and, unless shown for viewing, no current copy.
        EXPECT_EQ(value("SELECT count(*) FROM bill b WHERE NOT EXISTS (SELECT 1 FROM bill_detail "
                        "d WHERE d.bi_no = b.bi_no)")
                      .toInt(),
                  0);
        EXPECT_EQ(value("SELECT count(*) FROM bill b JOIN curr_bill c ON c.bi_no = b.bi_no WHERE "
                        "b.bi_status = 1")
                      .toInt(),
                  0);
    }

    // No number used twice: each bill lies below the next number of its kind.
    void checkNumbers() {
        EXPECT_EQ(value("SELECT count(*) FROM (SELECT bi_no, bt_id FROM bill UNION ALL SELECT "
                        "bi_no, bt_id FROM curr_bill) x JOIN bill_type t ON t.bt_id = x.bt_id "
                        "WHERE x.bi_no >= t.bt_next_bino")
                      .toInt(),
                  0);
    }
};

TEST_F(PostingClients, KilledAtAnyStatementTheBooksEqualThePostedBills) {
    if (dulo::testing::onServer()) {
        GTEST_SKIP() << dulo::testing::kEmbeddedOnly;
    }
    int code = 0;
    QProcess::ExitStatus status{};
    // A run to its end tells how many statements the run has; it works on its own copy.
    QTemporaryDir probe;
    ASSERT_EQ(tx.backupTo(probe.filePath(QStringLiteral("dulo.db"))), 0);
    const QString out =
        run({QStringLiteral("crash"), probe.path(), QStringLiteral("0")}, &code, &status);
    ASSERT_EQ(status, QProcess::NormalExit);
    const long statements = out.section(QLatin1Char(' '), 1).trimmed().toLong();
    ASSERT_GT(statements, 100) << qPrintable(out);

    // 60 kills spread from the first statement to the last, each run going on from the books
    // the killed one left.
    constexpr int kKills = 60;
    for (int k = 0; k < kKills; ++k) {
        const long at = 1 + (statements - 1) * k / (kKills - 1);
        SCOPED_TRACE(at);
        run({QStringLiteral("crash"), dir.path(), QString::number(at)}, &code, &status);
        ASSERT_EQ(status, QProcess::CrashExit) << "killed at statement " << at;
        checkBooks();
        checkNumbers();
        if (HasFailure()) {
            return;
        }
    }
    run({QStringLiteral("crash"), dir.path(), QStringLiteral("0")}, &code, &status);
    ASSERT_EQ(status, QProcess::NormalExit);
    EXPECT_EQ(code, 0);
    checkBooks();
    checkNumbers();
    EXPECT_GT(value("SELECT count(*) FROM bill").toInt(), 12) << "the books did move";
}

// The order in which the postings committed: the order of the posted headers' rows on the
// embedded engine, which lets one client write at a time; the commit time of the transaction
// that wrote the header on the server (the test server keeps commit times).
QString commitOrder() {
    return dulo::testing::onServer() ? QStringLiteral("pg_xact_commit_timestamp(b.xmin)")
                                     : QStringLiteral("b.rowid");
}

// Many clients post on the same goods at once, each on its own connection: on the server 20 of
// them (the embedded engine lets one client write at a time, so more would only wait longer).
// Whatever a client reports happened, and the stock and costs are exactly those of the posted
// bills replayed in the order they committed. A posting fails only where the books refuse it.
TEST_F(PostingClients, ClientsPostingAtOnceBookExactlyWhatTheyReport) {
    const int clientCount = dulo::testing::onServer() ? 20 : 4;
    constexpr int kBills = 30;
    std::vector<std::unique_ptr<QProcess>> clients;
    for (int id = 1; id <= clientCount; ++id) {
        auto p = std::make_unique<QProcess>();
        p->start(kWorker, {QStringLiteral("client"), dir.path(), QString::number(id),
                           QString::number(kBills)});
        clients.push_back(std::move(p));
    }
    int posted = 0;
    std::map<QString, int> failures;  // the warnings of a failed posting -> how often
    for (auto& p : clients) {
        ASSERT_TRUE(p->waitForFinished(120000));
        ASSERT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        const QStringList lines = QString::fromUtf8(p->readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), kBills) << p->readAllStandardError().toStdString();
        for (const QString& line : lines) {
            const QString no = line.section(QLatin1Char(' '), 1, 1);
            if (line.startsWith(QLatin1String("posted "))) {
                ++posted;
                EXPECT_TRUE(this->posted(no)) << qPrintable(no);
                EXPECT_FALSE(inCurrent(no)) << qPrintable(no);
            } else {
                ++failures[line.section(QLatin1Char(' '), 2)];
                EXPECT_FALSE(this->posted(no)) << qPrintable(no) << " failed but is booked";
                EXPECT_TRUE(inCurrent(no)) << qPrintable(no);
            }
        }
    }
    // Each failure says why, and it is an issue beyond the stock: a client that had to wait
    // for another one waits; it does not fail.
    for (const auto& [warnings, times] : failures) {
        for (const QString& warning : warnings.split(QLatin1Char('|'))) {
            EXPECT_EQ(warning, posting_text::kNegative)
                << times << " postings failed with " << qPrintable(warnings);
        }
    }
    EXPECT_GT(posted, clientCount * kBills / 2);
    EXPECT_EQ(value("SELECT count(*) FROM bill").toInt(), posted);
    checkBooks(commitOrder());
}

}  // namespace
}  // namespace dulo::client::testing
