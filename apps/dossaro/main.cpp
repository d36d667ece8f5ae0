// Dossaro: the archive client.
#include "archive/ArchiveWindows.h"
#include "display/DisplayWindows.h"
#include "documents/DocumentsWindows.h"
#include "fieldconfig/FieldconfigWindows.h"
#include "frame/DossaroMainUnit.h"
#include "frame/admin/AdminWindows.h"
#include "lib/ZQFileUnit.h"
#include "platform/ui/Application.h"

int main(int argc, char **argv)
{
    ui::Application app(argc, argv);
    InitSessionGlobals();
    RegisterAdminWindows();
    RegisterArchiveWindows();
    RegisterFieldconfigWindows();
    RegisterDisplayWindows();
    RegisterDocumentsWindows();
    return DossaroMain();
}
