// A failed connection is told by its cause whatever language the server speaks: a refusal of the
// user or the password, and a database that the server does not have, known by the connection's
// SQLSTATE where the driver gives one, else by the server's words in English or in its Chinese
// (the texts of the server's own message catalog).

#include "runtime/db/failuretext.h"

#include <QString>

#include <gtest/gtest.h>

using namespace dulo::db;

namespace {

enum class Cause { Refused, NoDatabase, Other };

TEST(FailureText, AConnectionsFailureIsKnownByItsStateOrByTheServersWordsInEitherLanguage) {
    const struct {
        const char* state;
        const char* text;
        Cause cause;
    } cases[] = {
        // Refusals, in the server's English.
        {"08001", "FATAL:  password authentication failed for user \"clerk\"", Cause::Refused},
        {"08001",
         "FATAL:  no pg_hba.conf entry for host \"10.0.0.9\", user \"clerk\", database "
         "\"dulo\", no encryption",
         Cause::Refused},
        {"08001",
         "FATAL:  pg_hba.conf rejects connection for host \"10.0.0.9\", user \"clerk\", "
         "database \"dulo\"",
         Cause::Refused},
        {"08001", "FATAL:  role \"clerk\" is not permitted to log in", Cause::Refused},
        {"08001", "FATAL:  role \"clerk\" does not exist", Cause::Refused},
        {"08001", "fe_sendauth: no password supplied", Cause::Refused},
        // The same in the server's Chinese.
        {"08001", "致命错误:  用户 \"clerk\" Password 认证失败", Cause::Refused},
        {"08001", "致命错误:  用户 \"clerk\" 的密码认证失败", Cause::Refused},
        {"08001", "致命错误:  用户 \"clerk\" 认证失败: 主机拒绝", Cause::Refused},
        {"08001", "致命错误:  对于用户 \"clerk\" 的 BSD 认证失败", Cause::Refused},
        {"08001",
         "致命错误:  没有用于主机 \"10.0.0.9\", 用户 \"clerk\", 数据库 \"dulo\" 的 pg_hba.conf "
         "记录",
         Cause::Refused},
        {"08001",
         "致命错误:  pg_hba.conf 记录拒绝来自主机\"10.0.0.9\", 用户\"clerk\", "
         "数据库\"dulo\"的复制连接",
         Cause::Refused},
        {"08001", "致命错误:  不允许角色\"clerk\" 进行登录", Cause::Refused},
        {"08001", "致命错误:  角色 \"clerk\" 不存在", Cause::Refused},
        // Told by the state alone.
        {"28P01", "", Cause::Refused},
        {"28000", "", Cause::Refused},
        // No database of the name, in either language or by its state.
        {"08001", "FATAL:  database \"dulo_x\" does not exist", Cause::NoDatabase},
        {"08001", "致命错误:  数据库 \"dulo_x\" 不存在", Cause::NoDatabase},
        {"3D000", "", Cause::NoDatabase},
        // Neither: a server out of reach, or one that is starting up.
        {"08001",
         "could not connect to server: Connection refused\n\tIs the server running on host "
         "\"127.0.0.1\" and accepting\n\tTCP/IP connections on port 1?",
         Cause::Other},
        {"08001", "无法解释主机名 \"db.example\" 到地址: Name or service not known", Cause::Other},
        {"57P03", "致命错误:  数据库系统启动中", Cause::Other},
        {"08001", "FATAL:  the database system is starting up", Cause::Other},
        {"", "", Cause::Other},
    };
    for (const auto& c : cases) {
        const QString state = QString::fromLatin1(c.state);
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(failuretext::isRefused(state, text), c.cause == Cause::Refused);
        EXPECT_EQ(failuretext::isNoDatabase(state, text), c.cause == Cause::NoDatabase);
    }
}

}  // namespace
