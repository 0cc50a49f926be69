#pragma once
// The work windows that the main menu opens by class name. Each subsystem that builds such a
// window adds it once at start; a name not added yet opens nothing.

#include <QHash>
#include <QString>
#include <functional>

#include "runtime/ui/window.h"

namespace dulo::client {

class WindowCatalog {
  public:
    using Opener = std::function<void(const ui::Parm& parm, ui::Window* frame)>;

    // A window opened on its own (response, popup or top-level), with its parameter.
    template <class W>
    void addWindow(const QString& name) {
        openers_.insert(name, [](const ui::Parm& parm, ui::Window*) { ui::openWithParm<W>(parm); });
    }
    // A sheet of the frame, with its parameter.
    template <class W>
    void addSheet(const QString& name) {
        openers_.insert(name, [](const ui::Parm& parm, ui::Window* frame) {
            ui::openSheetWithParm<W>(parm, frame);
        });
    }
    void add(const QString& name, Opener opener) { openers_.insert(name, std::move(opener)); }

    [[nodiscard]] bool has(const QString& name) const { return openers_.contains(name); }
    // Opens the window `name`; false (and nothing opens) when the program does not have it.
    bool open(const QString& name, const ui::Parm& parm = {}, ui::Window* frame = nullptr) const {
        const auto it = openers_.constFind(name);
        if (it == openers_.constEnd()) {
            return false;
        }
        (*it)(parm, frame);
        return true;
    }

  private:
    QHash<QString, Opener> openers_;
};

}  // namespace dulo::client
