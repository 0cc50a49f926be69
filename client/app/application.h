#pragma once
// The application object `dulo`: the one connection `sqlca`, the globals the windows share and
// the start-up. Windows reach it through app().

#include <QDate>
#include <QString>

#include <optional>

#include "client/settings/settings.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/application.h"

namespace dulo::ui {
class Menu;
}

namespace dulo::client {

class WindowCatalog;

class Application : public ui::Application {
    Q_OBJECT
  public:
    Application();
    ~Application() override;

    // Start-up: runtime folders, splash, start sound, connection, frame. Ends the program
    // (halt) when a runtime folder is missing or the database cannot be connected.
    void open() override;
    // After the last window has closed: disconnects.
    void close() override;

    // --- the one database connection ---
    db::Transaction sqlca;

    // --- globals ---
    const QString gc_exename = QStringLiteral("dulo");
    const QString gc_appname = QStringLiteral("Dulo");
    const QString gc_appvertion = QStringLiteral("V3.5");
    QString gc_username;  // settings
    QString gc_appclass;
    QString gc_current_user = QStringLiteral("");
    long gc_opid = 0;
    long curr_onlineid = 0;
    QDate gc_wk_date;
    QString gc_mtrl_fj2;
    QString gc_bd_fj1;
    QString gc_bd_fj2;

    // The password of the database user, a setting that the connection service reads.
    QString databasePassword;
    // The network edition's server, a setting too; none means the embedded database file.
    std::optional<ServerSettings> databaseServer;
    // Why no connection can be made with the settings (the file and the key to mend), or empty.
    QString settingsProblem;

    // Captions of the floating toolbars of the frame and the sheets.
    QString toolbarFrameTitle;
    QString toolbarSheetTitle;

    // Sets the attributes of a file as the Windows attribute bits say: 32 (archive alone) makes
    // a read-only file writable again, so that a copy can replace it. False when it cannot.
    static bool setfileattributes(const QString& filename, quint32 dwfileattributes);

    // Reads the settings of the working folder into the globals they feed.
    void loadSettings();

    // The frame's menu bar, made when the frame is made; the frame owns it. None by default:
    // the program's own application object gives the main menu.
    [[nodiscard]] virtual ui::Menu* createMainMenu() { return nullptr; }

    // The work windows the main menu opens, as far as the program has them.
    [[nodiscard]] WindowCatalog& windows() { return *windows_; }

  private:
    WindowCatalog* windows_;
};

// The running application object. The program makes exactly one.
[[nodiscard]] Application& app();

// Whether the logged-in operator is the administrator, named so by the installer.
[[nodiscard]] bool isAdministrator();
// Whether the operator is the administrator; when not, `refusal` is shown in a "提示" box. The
// administrator's own windows ask it when they open and again before each write.
[[nodiscard]] bool administratorOnly(const QString& refusal);

}  // namespace dulo::client
