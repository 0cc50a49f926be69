#pragma once

// The installation's settings: dulo.ini in the working folder, group [dulo]. A missing file or
// key gives the default.

#include "runtime/sys/settings.h"

#include <QString>
#include <QStringList>

namespace dulo::schema {

class Settings {
  public:
    // Reads `dulo.ini` of `folder` (the current folder when empty).
    explicit Settings(const QString& folder = QString());

    [[nodiscard]] QString userName() const;            // gc_username, the enterprise; "" by default
    [[nodiscard]] QString appClass() const;            // gc_appclass; "单机版" when none is set
    [[nodiscard]] QString databasePassword() const;    // PWD of the connect string; "" by default
    [[nodiscard]] QString runtimeDownloadUrl() const;  // shown when a runtime folder is missing
    // The two folders the start-up tests. By default the folders of the Qt plugins that the
    // program cannot run without: the SQL drivers (the database engine's runtime) and the
    // window-system platforms (the window runtime).
    [[nodiscard]] QStringList runtimeFolders() const;

    [[nodiscard]] QString filePath() const { return ini_.filePath(); }

    // Writes a settings file with every key at its default; false when it cannot be written.
    [[nodiscard]] static bool writeDefaults(const QString& folder);
    [[nodiscard]] static QStringList defaultRuntimeFolders();

    static constexpr const char* kFileName = "dulo.ini";

  private:
    sys::Settings ini_;
};

}  // namespace dulo::schema
