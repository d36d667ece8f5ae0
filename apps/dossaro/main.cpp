// Dossaro: the archive client.
#include "archive/ArchiveWindows.h"
#include "fieldconfig/FieldconfigWindows.h"
#include "frame/DossaroMainUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/ui/Application.h"

int main(int argc, char **argv)
{
    ui::Application app(argc, argv);
    InitSessionGlobals();
    RegisterArchiveWindows();
    RegisterFieldconfigWindows();
    return DossaroMain();
}
