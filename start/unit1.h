#pragma once
// The launcher's one window: a picture, the maker's name, the product title and three buttons.
// The two install buttons start the installation program `setup` lying beside the launcher,
// the second with the argument "c" (the network client); the launcher neither waits for it nor
// looks at it, and stays open.

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace dulo::start {

// The two built-in texts of the form, as delivered; both are trimmed when the window shows.
struct Unit1Texts {
    // "p" picks the simplified-script captions, every other value the traditional ones.
    QString language = QStringLiteral("p  ");
    QString title = QStringLiteral("Dulo    ");
};

// Leading and trailing blanks and control characters removed.
[[nodiscard]] QString trimBlanks(const QString& text);

class TForm1 : public QWidget {
    Q_OBJECT
  public:
    // `installerFolder` holds `setup`: the launcher's own folder, wherever it is started from.
    explicit TForm1(const Unit1Texts& texts = {},
                    const QString& installerFolder = QCoreApplication::applicationDirPath());

    QLabel Image1{this};
    QLabel Label1{this};
    QLabel Label2{this};
    QPushButton Button1{this};
    QPushButton BitBtn2{this};
    QPushButton BitBtn1{this};

    // The absolute path of the installation program the buttons start.
    [[nodiscard]] QString installerPath() const { return installer_; }

    // Events.
    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    void Button1Click();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void startInstaller(const QStringList& arguments);
    [[nodiscard]] bool simplified() const;

    Unit1Texts texts_;
    QString installer_;
};

}  // namespace dulo::start
