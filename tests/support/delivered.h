#pragma once
// A working folder in its own temporary folder with the delivered database (the administrator's
// password kAdminPassword) on the engine of the run, the current folder while a test runs.

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "tests/support/engine.h"

namespace dulo::testing {

inline constexpr const char* kAdminPassword = "ADMIN1";

class DeliveredFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QString error;
        ASSERT_TRUE(
            database.createDelivered(dir.path(), QString::fromLatin1(kAdminPassword), &error))
            << error.toStdString();
        former_ = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }

    void TearDown() override { QDir::setCurrent(former_); }

    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    TestDatabase database;

  private:
    QString former_;
};

}  // namespace dulo::testing
