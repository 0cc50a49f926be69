// Every view of the code windows loads and reads the delivered database with the columns its
// users rely on.

#include "runtime/view/datastore.h"
#include "tests/client/codes/fixture.h"

namespace dulo::client::testing {
namespace {

// Adds nothing to the fixture: each test sets its own rows.
class CodeViews : public CodesDatabase {};

TEST_F(CodeViews, EachViewReadsItsColumns) {
    // One row in each table the views read, so every retrieve below finds exactly 1 row.
    exec("INSERT INTO mtrl_class (mc_id, mc_name, mc_level, mc_order) VALUES (1, '原料', 2, 1)");
    exec("INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_mcid) VALUES ('A00001', '圆钢', 1)");
    exec("INSERT INTO store_coding (sc_id, sc_name) VALUES ('001', '总库')");
    exec(
        "INSERT INTO employee_coding (emp_id, emp_name, emp_duty, emp_dept) VALUES "
        "('001', '张三', '主管', '生产部')");
    struct Case {
        const char* view;
        QStringList columns;
        // Compared with the definition's update table, so "" asserts that the view saves nowhere.
        const char* table;  // its update table, "" for none
    } cases[] = {
        {"dw_get_class", {"mc_order", "mc_name", "mc_level", "mc_id", "cmp_handle"}, "mtrl_class"},
        {"dw_mtrl_grid_edit",
         {"mtrl_id", "mtrl_name", "mtrl_units", "mtrl_mcid", "mtrl_fj1", "mtrl_fj2", "mtrl_unitsf",
          "mtrl_convdig", "mtrl_fj3"},
         "mtrl_coding"},
        {"dw_code_mtrlclass", {"mc_order", "mc_name", "mc_level", "mc_id"}, "mtrl_class"},
        {"dw_code_mtrlid",
         {"mtrl_id", "mtrl_fj1", "mtrl_name", "mtrl_fj2", "mtrl_units", "mtrl_fj3", "mtrl_unitsf",
          "mtrl_convdig", "mtrl_mcid"},
         "mtrl_coding"},
        {"dw_sc_edit", {"sc_id", "sc_name", "sc_addr", "sc_tele", "sc_rmk"}, "store_coding"},
        {"dw_get_sc_name", {"sc_id", "sc_name"}, "store_coding"},
        {"dw_emp_mng",
         {"emp_id", "emp_name", "emp_sex", "emp_duty", "emp_dept", "emp_tele", "emp_rmk"},
         "employee_coding"},
        {"dw_get_dept", {"emp_dept"}, ""},
        {"dw_get_handle", {"emp_name"}, ""},
        {"dw_get_master", {"emp_name", "emp_duty"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        view::DataStore ds;
        // ASSERT ends the whole test on the first view that fails to load, rather than comparing
        // the columns of an empty store.
        ASSERT_TRUE(ds.setDataObject(QString::fromLatin1(c.view)));
        QStringList columns;
        // Columns are numbered from 1 up to columnCount inclusive.
        for (int i = 1; i <= ds.columnCount(); ++i) {
            columns << ds.columnName(i);
        }
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(ds.definition().update.table, QString::fromLatin1(c.table));
        ds.setTransObject(tx);
        // retrieve answers the number of rows read. It is 1 here, and a negative answer would mean
        // the SQL failed on the delivered database.
        EXPECT_EQ(ds.retrieve(), 1);
    }
}

// The lookups of names list each name once, in GBK order (the order of the names' pinyin for
// the common characters), not in the order of their Unicode code points.
TEST_F(CodeViews, NameLookupsComeInGbkOrder) {
    // 张三 of 生产部 appears twice, so five rows give four distinct names and four distinct
    // departments.
    exec(
        "INSERT INTO employee_coding (emp_id, emp_name, emp_dept) VALUES "
        "('001', '张三', '生产部'), ('002', '李四', '财务部'), ('003', '王五', '销售部'), "
        "('004', '阿强', '仓库'), ('005', '张三', '生产部')");
    struct Case {
        const char* view;
        const char* column;
        QStringList expected;
    } cases[] = {
        {"dw_get_handle", "emp_name", {"阿强", "李四", "王五", "张三"}},
        {"dw_get_dept", "emp_dept", {"财务部", "仓库", "生产部", "销售部"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        view::DataStore ds(QString::fromLatin1(c.view));
        ds.setTransObject(tx);
        // The duplicates must collapse: 4 rows, not 5, for either lookup.
        ASSERT_EQ(ds.retrieve(), c.expected.size());
        QStringList got;
        // The rows are read in the order the view returned them, with no sorting here, so the
        // comparison checks the view's own GBK order.
        for (int r = 1; r <= ds.rowCount(); ++r) {
            got << ds.getItemString(r, QString::fromLatin1(c.column));
        }
        EXPECT_EQ(got, c.expected);
    }
}

}  // namespace
}  // namespace dulo::client::testing
