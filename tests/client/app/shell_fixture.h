#pragma once
// A working folder with the delivered database, the current folder while a test runs, and the
// application object connected to it as the start-up connects it.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "client/app/application.h"
#include "client/app/n_connectservice.h"
#include "client/app/w_main_window.h"
#include "client/app/w_user_login.h"
#include "client/schema/delivered.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/testing/driver.h"
#include "tests/support/delivered.h"

namespace dulo::client::testing {

using dulo::testing::kAdminPassword;

// A driver that notes with each box whether a window of class W stands on screen while it is
// shown.
template <class W>
class BoxWatch : public ui::testing::Driver {
  public:
    int messageBox(const ui::BoxRequest& box) override {
        const W* w = ui::findWindow<W>();
        up.push_back(w != nullptr && w->isVisible());
        return Driver::messageBox(box);
    }
    std::vector<bool> up;
};

class ShellFixture : public dulo::testing::DeliveredFolder {
  protected:
    void SetUp() override {
        DeliveredFolder::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        application_ = makeApplication();
        application_->loadSettings();
        ASSERT_EQ(n_connectservice(*application_).of_connectdb(), 0)
            << application_->sqlca.sqlErrText().toStdString();
    }

    void TearDown() override {
        if (application_ && application_->sqlca.isConnected()) {
            application_->sqlca.disconnect();
        }
        application_.reset();
        DeliveredFolder::TearDown();
    }

    virtual std::unique_ptr<Application> makeApplication() {
        return std::make_unique<Application>();
    }

    Application& a() { return *application_; }
    db::Transaction& sqlca() { return application_->sqlca; }

    // A statement that must work, in the words of the run's engine.
    void exec(const QString& sql, const db::Values& values = {}) {
        for (const QString& statement : dulo::testing::forEngine(sql)) {
            ASSERT_EQ(sqlca().execute(statement, values), 0) << sqlca().sqlErrText().toStdString();
        }
    }
    QVariant scalar(const QString& sql, const db::Values& values = {}) {
        QVariant v;
        sqlca().selectInto(sql, values, {&v});
        return v;
    }
    void addOperator(int id, const QString& name, const QString& stored) {
        exec(QStringLiteral("INSERT INTO operators (op_id, op_name, op_pswd) VALUES (?, ?, ?)"),
             {id, name, stored});
    }

    // Chooses the name, types the password and confirms, as the operator does.
    static void fillLogin(ui::testing::Driver& d, w_user_login& w, const QString& name,
                          const QString& password) {
        d.choose(w.ddlb_1, name);
        d.type(w.sle_2, password);
        d.click(w.cb_ok);
    }

    // The frame after a login with the name and password given.
    static w_main_window* openFrame(ui::testing::Driver& d, const QString& name,
                                    const QString& password) {
        d.onResponse<w_user_login>(
            [&d, name, password](w_user_login& w) { fillLogin(d, w, name, password); });
        return d.open<w_main_window>();
    }

  private:
    std::unique_ptr<Application> application_;
};

}  // namespace dulo::client::testing
