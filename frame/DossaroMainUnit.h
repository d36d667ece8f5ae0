#pragma once
// The client's way from launch to its message loop: screen check, splash window, connection
// settings, data module, main window (its start-up work) and About box, then the logon dialog,
// or the first-run set-up while no system user exists.

class TMainForm;

// Runs the start-up; the main window, ready to be shown, or nullptr when the program ends
// (everything made on the way is freed again).
TMainForm *StartDossaro();
// Frees the main window, the About box and the data module.
void StopDossaro();
// The whole program: start-up, message loop until the main window closes, shutdown; at its end
// the session's text globals are cleared.
int DossaroMain();
