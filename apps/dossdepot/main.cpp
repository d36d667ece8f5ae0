// Dossdepot: the document file server.
#include "lib/ExceptUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/ui/Application.h"
#include "server/DossdepotMain.h"

// The session globals and the exception handler are set up before the server runs; its result is
// returned.
int main(int argc, char **argv)
{
    ui::Application app(argc, argv);
    InitSessionGlobals();
    InstallAppExceptionHandler();
    return depot::DossdepotMain();
}
