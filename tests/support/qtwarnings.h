#pragma once
// Catches what Qt reports through its message handler (warnings about misbuilt widgets among
// them) while an object of this class lives, so that a test can say none came.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace dulo::testing {

class QtMessages {
  public:
    QtMessages() : former_(qInstallMessageHandler(&QtMessages::take)) { current() = this; }
    ~QtMessages() {
        qInstallMessageHandler(former_);
        current() = nullptr;
    }
    QtMessages(const QtMessages&) = delete;
    QtMessages& operator=(const QtMessages&) = delete;

    // The messages caught so far that contain `part`.
    [[nodiscard]] QStringList containing(const QString& part) const { return texts_.filter(part); }

  private:
    static QtMessages*& current() {
        static QtMessages* catcher = nullptr;
        return catcher;
    }
    static void take(QtMsgType, const QMessageLogContext&, const QString& text) {
        if (current() != nullptr) {
            current()->texts_ << text;
        }
    }

    QtMessageHandler former_;
    QStringList texts_;
};

}  // namespace dulo::testing
