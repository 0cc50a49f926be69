/*
 * Runs the installation dialog: the command line picks the edition, and the constructor lays out
 * the folder and enterprise fields plus, for the network edition only, the server group. Pressing
 * Install checks the fields in order and stops at the first empty one, showing a message and
 * putting the focus there. It then checks that the installation files exist, picks the
 * administrator's first password and hands everything to schema::installWorkingFolder or
 * installNetworkFolder. Success shows the result and accepts the dialog; any failure leaves it
 * open.
 */
#include "setup/setupdialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "client/schema/install.h"
#include "runtime/ui/messagebox.h"
#include "runtime/ui/units.h"

namespace dulo::setup {

// Only the exact list {"c"} means the network edition: "C" or "c x" is refused.
bool editionFromArguments(const QStringList& arguments, Edition* edition) {
    if (arguments.isEmpty()) {
        *edition = Edition::Standalone;
        return true;
    }
    if (arguments == QStringList{QStringLiteral("c")}) {
        *edition = Edition::Network;
        return true;
    }
    return false;
}

QString defaultFilesFolder() {
    // The folder named install-files in the directory of the running executable.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("install-files"));
}

SetupDialog::SetupDialog(Edition edition, const QString& filesFolder)
    : edition_(edition), filesFolder_(filesFolder) {
    const bool network = edition == Edition::Network;
    setWindowTitle(network ? QStringLiteral("安装网络版客户端")
                           : QStringLiteral("安装单机版客户端"));
    setFont(ui::makeFont({QStringLiteral("宋体"), 10}));
    st_intro.setText(network ? QStringLiteral("请填写要建立的工作文件夹、企业名称和数据库服务器。")
                             : QStringLiteral("请填写要建立的工作文件夹和企业名称。"));

    // The default working folder is dulo in the user's home directory.
    sle_folder.setText(QDir::home().filePath(QStringLiteral("dulo")));
    sle_folder.setMinimumWidth(280);
    cb_browse.setText(QStringLiteral("浏览..."));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(&sle_folder);
    folderRow->addWidget(&cb_browse);

    gb_server.setTitle(QStringLiteral("数据库服务器"));
    em_port.setRange(1, 65535);
    // Port and database name start from a default-constructed ServerSettings.
    em_port.setValue(client::ServerSettings{}.port);
    sle_database.setText(client::ServerSettings{}.database);
    sle_password.setEchoMode(QLineEdit::Password);
    auto* serverForm = new QFormLayout(&gb_server);
    serverForm->addRow(QStringLiteral("服务器地址:"), &sle_host);
    serverForm->addRow(QStringLiteral("端口:"), &em_port);
    serverForm->addRow(QStringLiteral("数据库:"), &sle_database);
    serverForm->addRow(QStringLiteral("用户名:"), &sle_user);
    serverForm->addRow(QStringLiteral("密码:"), &sle_password);
    gb_server.setVisible(network);

    cb_install.setText(QStringLiteral("安装"));
    cb_cancel.setText(QStringLiteral("取消"));
    cb_install.setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(&cb_install);
    buttons->addWidget(&cb_cancel);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("工作文件夹:"), folderRow);
    form->addRow(QStringLiteral("企业名称:"), &sle_username);
    auto* page = new QVBoxLayout(this);
    page->addWidget(&st_intro);
    page->addLayout(form);
    // For the standalone edition the group is hidden and left out of the layout, so the fixed size
    // below leaves no room for it.
    if (network) {
        page->addWidget(&gb_server);
    }
    page->addLayout(buttons);
    // Fixing the size to the laid-out hint keeps the dialog from being resized.
    setFixedSize(sizeHint());

    connect(&cb_browse, &QPushButton::clicked, this, &SetupDialog::cb_browse_clicked);
    connect(&cb_install, &QPushButton::clicked, this, &SetupDialog::cb_install_clicked);
    // Cancel rejects the dialog, which main turns into exit code 1.
    connect(&cb_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void SetupDialog::cb_browse_clicked() {
    // The folder chosen is the one the working folder is made in.
    const QString parent =
        QFileDialog::getExistingDirectory(this, QStringLiteral("选择文件夹"), QDir::homePath());
    if (!parent.isEmpty()) {
        // dulo is appended to the chosen folder; a cancelled choice leaves the field as it was.
        sle_folder.setText(QDir(parent).filePath(QStringLiteral("dulo")));
    }
}

void SetupDialog::refuse(const QString& text, QWidget& field) {
    ui::messageBox(QStringLiteral("提示"), text, ui::Icon::Exclamation);
    field.setFocus();
}

void SetupDialog::cb_install_clicked() {
    const bool network = edition_ == Edition::Network;
    const QString folder = sle_folder.text().trimmed();
    if (folder.isEmpty()) {
        refuse(QStringLiteral("请填写要建立的工作文件夹。"), sle_folder);
        return;
    }
    // Every report prints it at its head.
    const QString enterprise = sle_username.text().trimmed();
    if (enterprise.isEmpty()) {
        refuse(QStringLiteral("请填写企业名称，报表的表头都要印上它。"), sle_username);
        return;
    }
    // The server password is not checked and may stay empty.
    if (network && sle_host.text().trimmed().isEmpty()) {
        refuse(QStringLiteral("请填写数据库服务器的地址。"), sle_host);
        return;
    }
    if (network && sle_database.text().trimmed().isEmpty()) {
        refuse(QStringLiteral("请填写数据库服务器上的数据库名。"), sle_database);
        return;
    }
    if (network && sle_user.text().trimmed().isEmpty()) {
        refuse(QStringLiteral("请填写数据库服务器的用户名。"), sle_user);
        return;
    }
    // Nothing is made when the installation files are missing.
    if (!QFileInfo(filesFolder_).isDir()) {
        ui::messageBox(QStringLiteral("警告"),
                       QStringLiteral("找不到安装文件 %1，无法安装。").arg(filesFolder_),
                       ui::Icon::Exclamation);
        return;
    }
    // A relative folder is resolved against the current directory.
    const QString path = QDir(folder).absolutePath();
    // The administrator's first password, for a database made here: the one the environment
    // gives, else a new one shown once when the installation is done.
    QString password = qEnvironmentVariable("DULO_ADMIN_PASSWORD");
    const bool generated = password.isEmpty();
    if (generated) {
        password = schema::generatePassword();
    }
    QString error;
    // Only installNetworkFolder receives made, so for the standalone edition it stays true.
    bool made = true;
    bool ok = false;
    if (network) {
        const client::ServerSettings server{.host = sle_host.text().trimmed(),
                                            .port = em_port.value(),
                                            .database = sle_database.text().trimmed(),
                                            .user = sle_user.text().trimmed(),
                                            .password = sle_password.text()};
        ok = schema::installNetworkFolder(path, enterprise, server, password, filesFolder_, &made,
                                          &error);
    } else {
        ok = schema::installWorkingFolder(path, enterprise, password, filesFolder_, &error);
    }
    // A server's database made here keeps its password also when the folder failed afterwards:
    // the next installation uses that database as it is.
    const QString shownPassword =
        made && generated
            ? QStringLiteral("\n超级用户的初始密码（只显示这一次，请记下）：%1").arg(password)
            : QString();
    if (!ok) {
        ui::messageBox(
            QStringLiteral("警告"),
            QStringLiteral("安装没有完成：%1").arg(error) + (network ? shownPassword : QString()),
            ui::Icon::Exclamation);
        return;
    }
    QString done = QStringLiteral("工作文件夹 %1 已建立。").arg(path);
    if (network && !made) {
        done += QStringLiteral("\n数据库服务器上已有本系统的数据库，客户端直接使用它。");
    }
    ui::messageBox(QStringLiteral("提示"), done + shownPassword);
    // Accepting makes main return 0.
    accept();
}

}  // namespace dulo::setup
