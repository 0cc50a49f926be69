// dulo-install <folder> [<enterprise>]: makes a working folder of the stock system.
//
// The enterprise name, printed at the head of every report, is asked on the terminal when it is
// not given. The administrator's first password comes from DULO_ADMIN_PASSWORD; without it one
// is generated and printed here, once. What it says, it says in Chinese, as the installation
// program does: the store keeper reads both.

#include "client/schema/install.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    static const char kUsage[] =
        "用法: dulo-install <工作文件夹> [<企业名称>]\n"
        "建立本系统的工作文件夹:数据库、设置文件 dulo.ini 和安装文件。\n"
        "没有给出企业名称时在这里询问;超级用户的初始密码取自环境变量 DULO_ADMIN_PASSWORD,\n"
        "没有设置时生成一个,只在这里显示一次。\n";
    if (args.size() > 1 && (args[1] == QLatin1String("--help") || args[1] == QLatin1String("-h"))) {
        out << kUsage;
        return 0;
    }
    // An option is never taken for a folder's name: a folder whose name begins with "-" is given
    // as ./-name.
    const bool option = args.size() > 1 && args[1].startsWith(QLatin1Char('-'));
    if (option || (args.size() != 2 && args.size() != 3)) {
        if (option) {
            err << "dulo-install: 不认识的选项 " << args[1] << "\n";
        }
        err << kUsage;
        return 2;
    }
    QString enterprise = args.value(2);
    if (args.size() == 2) {
        out << "企业名称(印在每张报表的表头): " << Qt::flush;
        enterprise = QTextStream(stdin).readLine();
    }
    QString password = qEnvironmentVariable("DULO_ADMIN_PASSWORD");
    const bool generated = password.isEmpty();
    if (generated) {
        password = dulo::schema::generatePassword();
    }
    QString error;
    if (!dulo::schema::installWorkingFolder(args[1], enterprise, password,
                                            QStringLiteral(DULO_INSTALL_FILES), &error)) {
        err << "dulo-install: 安装没有完成:" << error << "\n";
        return 1;
    }
    out << "工作文件夹 " << args[1] << " 已建立。\n";
    if (generated) {
        out << "超级用户的初始密码(只显示这一次,请记下): " << password << "\n";
    }
    return 0;
}
