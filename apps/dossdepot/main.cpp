// Dossdepot: the document file server.
#include "lib/ZQFileUnit.h"
#include "platform/ui/Application.h"
#include "server/DossdepotMain.h"

int main(int argc, char **argv)
{
    ui::Application app(argc, argv);
    InitSessionGlobals();
    return depot::DossdepotMain();
}
