#include "client/app/w_help.h"

#include <QCoreApplication>
#include <QFrame>
#include <QResizeEvent>
#include <algorithm>

namespace dulo::client {

w_help::w_help()
    : Window({.kind = ui::WindowKind::Response,
              .title = QStringLiteral("Norvale仓库管理帮助文件"),
              .width = 2267,
              .height = 1068,
              .centered = true}) {
    rte_1.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rte_1.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    rte_1.setDisplayOnly(true);
}

void w_help::open() {
    const QString key = ui::message().stringParm;
    rte_1.insertDocument(QStringLiteral("help.doc"), true);
    rte_1.setDisplayOnly(false);
    // The search scrolls by the control's lines: let it lay itself out at its real size now,
    // before the window first shows.
    QResizeEvent sized(rte_1.size(), QSize());
    QCoreApplication::sendEvent(&rte_1, &sized);
    // A topic starts at the first line whose first six positions hold its key.
    for (int i = 1; i <= rte_1.lineCount(); ++i) {
        rte_1.selectText(i, 1, i, 6);
        if (rte_1.selectedText() == key) {
            // A topic far down comes into view at the bottom; 16 lines more show its text, but
            // never so many that the topic line itself leaves the view.
            if (rte_1.selectedLine() > 16) {
                rte_1.scroll(std::min(16, rte_1.selectedLine() - rte_1.firstVisibleLine()));
            }
            break;
        }
        if (i == rte_1.lineCount()) {
            rte_1.scroll(1);
        }
    }
    rte_1.setDisplayOnly(true);
}

}  // namespace dulo::client
