#pragma once
// Whether this run shows its windows on an X server (else every screen test skips), and the
// warnings Qt printed since they were last taken.

#include <QStringList>

namespace dulo::screen {
bool onScreen();
QStringList takeWarnings();
}  // namespace dulo::screen
