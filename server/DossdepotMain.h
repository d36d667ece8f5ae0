#pragma once
// The main routine of the file server, in two halves so that the start-up can be run without
// the message loop.

#include <QtGlobal>

namespace depot {

class TMainForm;

// The port of the service while the endpoint row names none.
constexpr quint16 DefaultServicePort = 9225;

// Splash, connection settings, data module (with the settings check), main window, the splash
// kept for at least 3000 ms, the service started on its port: the endpoint row's, else
// defaultPort (0: one the system picks, for tests). The running main window, or nullptr when
// the program is to end (the step that failed has said why).
TMainForm *StartDossdepot(quint16 defaultPort = DefaultServicePort);
// Frees the main window and the data module.
void StopDossdepot();
// The whole program: start, message loop until the main window closes, stop; at its end the
// session's text globals are cleared.
int DossdepotMain();

} // namespace depot
