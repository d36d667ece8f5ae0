// Dossaro: the archive client.
#include "archive/ArchiveWindows.h"
#include "display/DisplayWindows.h"
#include "documents/DocumentsWindows.h"
#include "fieldconfig/FieldconfigWindows.h"
#include "frame/DossaroMainUnit.h"
#include "frame/admin/AdminWindows.h"
#include "intake/IntakeWindows.h"
#include "lib/ZQFileUnit.h"
#include "platform/ui/Application.h"
#include "reports/ReportsWindows.h"
#include "reports/VantorFormUnit.h"

int main(int argc, char **argv)
{
    ui::Application app(argc, argv);
    InitSessionGlobals();
    RegisterAdminWindows();
    RegisterArchiveWindows();
    RegisterFieldconfigWindows();
    RegisterDisplayWindows();
    RegisterDocumentsWindows();
    RegisterReportWindows();
    RegisterIntakeWindows();
    // A template file named on the command line opens in the template designer.
    SetDesignerStartFiles(app.arguments().mid(1));
    return DossaroMain();
}
