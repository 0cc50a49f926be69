// Pictures of the shell's windows as the operator sees them, for a look by eye; written to
// $DULO_SCREENSHOTS (default: a temporary folder of this run, gone when it ends).

#include <QDir>
#include <QFile>
#include <QMenu>

#include "client/app/w_about.h"
#include "client/app/w_flash.h"
#include "client/app/w_help.h"
#include "client/app/w_show_message.h"
#include "tests/client/menu/menu_fixture.h"
#include "tests/support/screenshots.h"

namespace dulo::client::testing {
namespace {

using ui::testing::Driver;

class ScreensTest : public MenuFixture {
  protected:
    // Three install files are copied into the run's folder, so the windows that read them find
    // them there. The output folder is fixed once for the whole test.
    void SetUp() override {
        MenuFixture::SetUp();
        for (const char* file : {"back.bmp", "flash.bmp", "help.doc"}) {
            QFile::copy(QStringLiteral(DULO_SOURCE_DIR "/client/schema/install-files/") +
                            QLatin1String(file),
                        path(QLatin1String(file)));
        }
        out_ = dulo::testing::screenshotFolder();
    }
    void grab(Driver& d, QWidget& w, const char* name) {
        // Pending events are processed first, so the picture shows the window as drawn.
        d.idle();
        EXPECT_TRUE(
            d.grab(w, out_ + QStringLiteral("/") + QLatin1String(name) + QStringLiteral(".png")))
            << name;
    }
    QString out_;
};

TEST_F(ScreensTest, ShellWindows) {
    a().gc_username = QStringLiteral("东方机械厂");
    Driver d;
    grab(d, *d.open<w_flash>(), "splash");
    // The handler runs when opening the frame brings up the login window. It fills in the
    // administrator, takes the picture and clicks OK, so the frame opens logged in.
    d.onResponse<w_user_login>([&](w_user_login& w) {
        d.choose(w.ddlb_1, QStringLiteral("超级用户"));
        d.typeKeys(w.sle_2, QString::fromLatin1(kAdminPassword));
        grab(d, w, "login");
        d.click(w.cb_ok);
    });
    w_main_window* frame = d.open<w_main_window>();
    ASSERT_TRUE(ui::isValid(frame));
    // A fixed size keeps the frame pictures the same from run to run.
    frame->resize(1024, 700);
    grab(d, *frame, "frame");
    QMenu* group = frame->menu()->item(QStringLiteral("m_系统维护"))->subMenu();
    group->popup(frame->mapToGlobal(QPoint(200, 20)));
    grab(d, *group, "frame-menu");
    // The popup is hidden again so it does not cover later pictures.
    group->hide();

    ASSERT_TRUE(d.click(*frame->menu(), QStringLiteral("m_aboutquickapp")));
    grab(d, *ui::findWindow<w_about>(), "about");
    // The help window is photographed and then closed, so the menu click returns.
    d.onResponse<w_help>([&](w_help& w) {
        grab(d, w, "help");
        ui::close(&w);
    });
    ASSERT_TRUE(d.click(*frame->menu(), QStringLiteral("m_helpindex")));

    w_show_message* wait = d.open<w_show_message>(QStringLiteral("系统正在进行数据备份，请稍候！"));
    grab(d, *wait, "please-wait");
    ui::close(wait);
}

}  // namespace
}  // namespace dulo::client::testing
