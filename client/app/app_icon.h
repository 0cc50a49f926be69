#pragma once
// The application's icon, which every window of the client bears in its title bar and the
// window manager shows for it: a stack of goods cartons on a teal ground, drawn by the program.

#include <QIcon>

namespace dulo::client {

[[nodiscard]] QIcon applicationIcon();

}  // namespace dulo::client
