#include "archive/ArchiveWindows.h"

void RegisterArchiveWindows()
{
}
