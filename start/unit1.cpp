/*
 * Builds the launcher window and starts the installer from it. The constructor places a picture,
 * two labels and three buttons at fixed pixel positions and connects each button to its handler.
 * Every show event then runs FormShow, which sets the captions from the simplified or traditional
 * text set, chosen by the trimmed language value. Both install handlers go through startInstaller,
 * which checks the path kept in installer_, starts it detached and reports any failure in a
 * warning box worded from the same text set.
 */
#include "start/unit1.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPalette>
#include <QPixmap>
#include <QProcess>

#include "runtime/paint/units.h"
#include "runtime/ui/messagebox.h"
#include "start/picture.h"

namespace dulo::start {

namespace {

// The captions of one script, and what the launcher says when the installer cannot start.
struct TextSet {
    const char* standalone;
    const char* network;
    // Each of the three messages holds %1, which startInstaller fills with the installer's
    // absolute path.
    const char* missing;
    const char* notExecutable;
    const char* notStarted;
};

constexpr TextSet kSimplified{
    "安装单机版客户端",
    "安装网络版客户端",
    "找不到安装程序 %1，无法安装。",
    "安装程序 %1 不是可执行的程序，无法安装。",
    "无法启动安装程序 %1。",
};
constexpr TextSet kTraditional{
    "安裝單機版客戶端",
    "安裝網絡版客戶端",
    "找不到安裝程式 %1，無法安裝。",
    "安裝程式 %1 不是可執行的程式，無法安裝。",
    "無法啟動安裝程式 %1。",
};

// Joined to the installer folder once, in the constructor, and used exactly as spelled, with
// nothing appended.
const QString kInstaller = QStringLiteral("setup");

// Sizes are in pixels, not points, so the text matches the window's fixed pixel geometry.
QFont pixelFont(const QString& face, int pixels, bool bold = false) {
    QFont font(paint::fontFamilyFor(face));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

}  // namespace

QString trimBlanks(const QString& text) {
    auto blank = [](QChar c) {
        // Anything up to U+0020 counts as blank, as does any other control character. A tab or a
        // newline is removed, but a full-width space (U+3000) is kept: "p  " gives "p".
        return c.unicode() <= 0x20 || c.category() == QChar::Other_Control;
    };
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && blank(text[first])) {
        ++first;
    }
    // This loop stops at first, so an empty or all-blank text gives an empty string, never a
    // negative length.
    while (last > first && blank(text[last - 1])) {
        --last;
    }
    return text.mid(first, last - first);
}

TForm1::TForm1(const Unit1Texts& texts, const QString& installerFolder)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      texts_(texts),
      installer_(QDir(installerFolder).absoluteFilePath(kInstaller)) {
    setWindowTitle(QStringLiteral("Norvale软件"));
    move(192, 107);
    setFixedSize(412, 275);
    QPalette teal = palette();
    teal.setColor(QPalette::Window, QColor(0, 128, 128));
    setPalette(teal);
    setAutoFillBackground(true);
    setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11));

    // The 402 x 271 picture is scaled into a 409 x 271 box, so it is stretched slightly in width
    // only.
    Image1.setGeometry(2, 2, 409, 271);
    Image1.setPixmap(QPixmap::fromImage(ribbonPicture()));
    Image1.setScaledContents(true);

    Label1.setGeometry(8, 8, 192, 20);
    Label1.setFont(pixelFont(QStringLiteral("MS Sans Serif"), 16));
    Label1.setText(QStringLiteral("Norvale"));

    Label2.setGeometry(16, 72, 385, 41);
    Label2.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label2.setWordWrap(true);
    Label2.setFont(pixelFont(QStringLiteral("宋体"), 35, true));
    QPalette blue = Label2.palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    Label2.setPalette(blue);

    const QFont buttonFont = pixelFont(QStringLiteral("宋体"), 13);
    Button1.setGeometry(272, 232, 121, 25);
    BitBtn2.setGeometry(272, 184, 121, 25);
    BitBtn1.setGeometry(272, 152, 121, 25);
    for (QPushButton* button : {&Button1, &BitBtn2, &BitBtn1}) {
        button->setFont(buttonFont);
        // Enter acts on the button that holds the focus.
        button->setAutoDefault(true);
    }
    // These are the simplified captions; FormShow sets them again, or their traditional forms,
    // before the window first appears.
    Button1.setText(QStringLiteral("退出"));
    BitBtn2.setText(QString::fromUtf8(kSimplified.network));
    BitBtn1.setText(QString::fromUtf8(kSimplified.standalone));
    setTabOrder(&Button1, &BitBtn2);
    setTabOrder(&BitBtn2, &BitBtn1);
    // The focus starts on the exit button, and with autoDefault on, pressing Enter right after the
    // window opens closes it.
    Button1.setFocus();

    connect(&Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(&BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(&BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
}

void TForm1::showEvent(QShowEvent* event) {
    // The base handler runs first, and FormShow follows on every show event, not only the first.
    QWidget::showEvent(event);
    FormShow();
}

bool TForm1::simplified() const {
    // Only an exact "p" left after trimming counts, so "P" or "pp" selects the traditional
    // captions.
    return trimBlanks(texts_.language) == QLatin1String("p");
}

void TForm1::FormShow() {
    const TextSet& set = simplified() ? kSimplified : kTraditional;
    Label1.setText(QStringLiteral("Norvale"));
    // The delivered "Dulo    " is shown as "Dulo".
    Label2.setText(trimBlanks(texts_.title));
    BitBtn1.setText(QString::fromUtf8(set.standalone));
    BitBtn2.setText(QString::fromUtf8(set.network));
    Button1.setText(QStringLiteral("退出"));
}

void TForm1::BitBtn1Click() {
    startInstaller({});
}

void TForm1::BitBtn2Click() {
    startInstaller({QStringLiteral("c")});
}

void TForm1::Button1Click() {
    close();
}

void TForm1::startInstaller(const QStringList& arguments) {
    // Started by its absolute path with an argument list, never through a shell, in the current
    // folder; the launcher does not wait for it.
    const TextSet& set = simplified() ? kSimplified : kTraditional;
    const QFileInfo file(installer_);
    const char* problem = nullptr;
    // The checks run in this order: a missing path is reported first, then a directory or a
    // non-executable file.
    if (!file.exists()) {
        problem = set.missing;
    } else if (!file.isFile() || !file.isExecutable()) {
        problem = set.notExecutable;
    } else {
        QProcess process;
        process.setProgram(installer_);
        process.setArguments(arguments);
        // A false return means the program could not be started; once started, it is not tracked.
        if (!process.startDetached()) {
            problem = set.notStarted;
        }
    }
    if (problem != nullptr) {
        ui::messageBox(QStringLiteral("警告"), QString::fromUtf8(problem).arg(installer_),
                       ui::Icon::Exclamation);
    }
}

}  // namespace dulo::start
