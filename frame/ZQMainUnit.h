#pragma once
// TZQMain: the child-window registry of the main window. Child windows are owned top-level
// windows; their companions (TZQChild) post show, hide and close messages to the main window,
// and TZQMain keeps the list of open windows, mirrors it in the "打开的窗口" menu, brings an open
// window forward instead of opening a second one, refuses to let the main window close while a
// child window is open, makes sure only one copy of the program runs, answers whether a user
// may browse a program, and stores the path of the main window's background picture.

#include "frame/ZQChildUnit.h"
#include "platform/ui/Events.h"
#include "platform/ui/Form.h"
#include "platform/ui/Messages.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

namespace ui {
class Form;
class MainMenu;
class MenuItem;
class SingleInstance;
}

// One open child window.
struct TChildForm {
    TChildForm *Previous = nullptr;   // newer neighbour
    TChildForm *Next = nullptr;       // older neighbour
    ui::WindowHandle Handle = 0;
    qint32 Module = 0;                // a library module to unload; 0 in this program
    bool Shown = false;
    QString FormName;                 // class name without the leading "T"
    QPointer<ui::MenuItem> MenuItem;
};

class TZQMain : public QObject {
    Q_OBJECT
public:
    // Raises core::InvalidOperation "TZQMain" when the form already holds one.
    explicit TZQMain(ui::Form *owner);
    ~TZQMain() override;

    bool HideToolBar = false;
    QString DataBaseName;
    bool IsHidePanel = true;
    ui::MainMenu *MainMenu = nullptr;
    int MainMenuIndex = 0;
    QString ImageFile;

    // Hooks the owner's messages and checks for a running copy (which then gets raised and this
    // program ends). False when another copy runs.
    bool Start();
    bool CheckSingleInstance(const QString &title);

    bool HasBrowseRight(const QString &groupName, const QString &programName, const QString &userId);
    void GetRights(const QString &groupName, const QString &programName, TUserRights &rights,
                   const QString &userId);

    int ActivateChild(const QString &formName);
    void RegisterChild(const QString &formName, ui::WindowHandle handle, const ui::NotifyEvent &onClick,
                       const QString &caption);
    TChildForm *FindChildByHandle(ui::WindowHandle handle) const;
    TChildForm *FindChildByName(const QString &formName) const;
    bool AnyChildShown() const;
    TChildForm *FirstChild() const { return m_first; }
    int ChildCount() const;

    void HideMainPanels();
    void ShowMainPanels();
    void HideBars();
    void ShowBars();

    void MainFormClose(QObject *sender, ui::CloseAction &action);
    void MainFormCloseQuery(QObject *sender, bool &canClose);
    void MainFormWndProc(QObject *sender, ui::WindowMessage &message);

    void GetImageFile(QString &path);
    void ChooseImageFile(QString &path);
    void ClearImageFile();

    ui::MenuItem *OpenWindowsItem() const;

private:
    void removeEntry(TChildForm *entry);
    void setPanelsVisible(bool on);
    void setBarsVisible(bool on);

    QPointer<ui::Form> m_owner;
    ui::CloseEvent m_oldClose;
    ui::CloseQueryEvent m_oldCloseQuery;
    ui::MessageEvent m_oldWndProc;
    int m_hideMessage = 0, m_showMessage = 0, m_closeMessage = 0;
    std::unique_ptr<ui::SingleInstance> m_instance;
    TChildForm *m_first = nullptr;
};
