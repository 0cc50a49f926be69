// dulo-install <folder>: makes a working folder of the stock system.
//
// The administrator's first password comes from DULO_ADMIN_PASSWORD; without it one is
// generated and printed here, once.

#include "client/schema/install.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: dulo-install <folder>\n";
        return 2;
    }
    QString password = qEnvironmentVariable("DULO_ADMIN_PASSWORD");
    const bool generated = password.isEmpty();
    if (generated) {
        password = dulo::schema::generatePassword();
    }
    QString error;
    if (!dulo::schema::installWorkingFolder(args[1], password, QStringLiteral(DULO_INSTALL_FILES),
                                            &error)) {
        err << "dulo-install: " << error << "\n";
        return 1;
    }
    out << "The working folder " << args[1] << " is ready.\n";
    if (generated) {
        out << "Password of 超级用户 (shown only now): " << password << "\n";
    }
    return 0;
}
