#pragma once

// Settings in an INI file (UTF-8). A missing file or key gives the caller's default; which keys
// there are and what they mean is the program's business.

#include <QString>

#include <utility>
#include <vector>

namespace dulo::sys {

class Settings {
  public:
    explicit Settings(const QString& filePath);

    // The key's value ("group/key"), or `fallback` when the file or the key is missing.
    [[nodiscard]] QString value(const QString& key, const QString& fallback) const;

    // Writes the keys with their values and keeps every other key. The file is readable by its
    // owner alone: it may hold a password. It is put in place whole and keeps its owner and a
    // link (wholefile.h). False when it cannot be written, with `failure` (optional) set to the
    // cause; the file is then as it was.
    [[nodiscard]] bool write(const std::vector<std::pair<QString, QString>>& values,
                             QString* failure = nullptr) const;

    [[nodiscard]] QString filePath() const { return path_; }

  private:
    QString path_;
};

}  // namespace dulo::sys
