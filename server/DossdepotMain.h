#pragma once
// The main routine of the file server, in two halves so that the start-up can be run without
// the message loop.

namespace depot {

class TMainForm;

// Splash, connection settings, data module (with the settings check), main window, the splash
// kept for at least 3000 ms, the service started on its port. The running main window, or
// nullptr when the program is to end (the step that failed has said why).
TMainForm *StartDossdepot();
// Frees the main window and the data module.
void StopDossdepot();
// The whole program: start, message loop until the main window closes, stop.
int DossdepotMain();

} // namespace depot
