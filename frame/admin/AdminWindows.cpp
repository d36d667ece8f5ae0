/*
 * Enters the administration windows under their names in the registry of child windows. What is
 * registered is a function, so a form is built when its factory is called and not here.
 */
#include "frame/admin/AdminWindows.h"

#include "frame/MainFormUnit.h"
#include "frame/admin/ArchiveTypeFormUnit.h"
#include "frame/admin/CompanyFormUnit.h"
#include "frame/admin/DeleteFormUnit.h"
#include "frame/admin/PasswordChangeUnit.h"
#include "frame/admin/UserFormUnit.h"
#include "platform/net/Socket.h"

namespace {

// The explicit return type turns the pointer to T into the base pointer that the factory type asks
// for; the preset is ignored.
template <class T> TChildWindowFactory factory()
{
    return [](QWidget *owner, const TChildWindowPreset &) -> TZQBaseForm * { return ui::createForm<T>(owner); };
}

} // namespace

void RegisterAdminWindows()
{
    RegisterChildWindow(QStringLiteral("CompanyForm"), factory<TCompanyForm>());
    RegisterChildWindow(QStringLiteral("ArchiveTypeForm"), factory<TArchiveTypeForm>());
    RegisterChildWindow(QStringLiteral("UserForm"), factory<TUserForm>());
    RegisterChildWindow(QStringLiteral("PasswordChangeForm"), factory<TPasswordChangeForm>());
    // The deletion removes stored files through the main window's file-server connection.
    RegisterChildWindow(QStringLiteral("DeleteDataForm"),
                        [](QWidget *owner, const TChildWindowPreset &) -> TZQBaseForm * {
                            auto *form = ui::createForm<TDeleteDataForm>(owner);
                            // The form borrows the client that the main window owns; without a
                            // main window FileServerClient keeps its initial value.
                            if (MainForm)
                                form->FileServerClient = MainForm->IdTCPClient1.get();
                            return form;
                        });
}
