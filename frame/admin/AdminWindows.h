#pragma once
// The administration windows join the main window's menu: the unit, the archive categories,
// the users and rights, the password change and the deletion of outdated data.

void RegisterAdminWindows();
