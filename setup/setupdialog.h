#pragma once
// The installation program's one window: asks for the working folder to make, the enterprise
// name the reports print and, for the network client, for the database server and its login;
// then installs.

#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QString>

namespace dulo::setup {

enum class Edition { Standalone, Network };

// The edition the arguments ask for: none is the standalone client, "c" the network client.
// False for any other arguments.
[[nodiscard]] bool editionFromArguments(const QStringList& arguments, Edition* edition);

// The installation files beside the program (bin/install-files).
[[nodiscard]] QString defaultFilesFolder();

class SetupDialog : public QDialog {
    Q_OBJECT
  public:
    // `filesFolder`: the help text, pictures and sound every working folder gets.
    explicit SetupDialog(Edition edition, const QString& filesFolder = defaultFilesFolder());

    QLabel st_intro{this};
    QLineEdit sle_folder{this};
    QPushButton cb_browse{this};
    QLineEdit sle_username{this};  // the enterprise name
    QGroupBox gb_server{this};     // the network client's server; hidden for the standalone one
    QLineEdit sle_host{&gb_server};
    QSpinBox em_port{&gb_server};
    QLineEdit sle_database{&gb_server};
    QLineEdit sle_user{&gb_server};
    QLineEdit sle_password{&gb_server};
    QPushButton cb_install{this};
    QPushButton cb_cancel{this};

    [[nodiscard]] Edition edition() const { return edition_; }

    void cb_browse_clicked();
    void cb_install_clicked();

  private:
    // Shows `text` in a box and puts the focus into `field`.
    void refuse(const QString& text, QWidget& field);

    Edition edition_;
    QString filesFolder_;
};

}  // namespace dulo::setup
