#pragma once
// Whether this run shows its windows on an X server (else every screen test skips).

namespace dulo::screen {
bool onScreen();
}
