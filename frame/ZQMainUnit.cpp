/*
 * Tracks the open child windows in a doubly linked list, newest first, and adapts the main window
 * to them. RegisterChild adds an entry and a menu item, and messages carrying a child's handle
 * then mark it shown or hidden or remove it. Main panels and bars are hidden while any child is
 * shown and return when none is, subject to IsHidePanel and HideToolBar. Start has to be called
 * before those messages have an effect. The owner's earlier handlers are saved and called from the
 * new ones.
 */
#include "frame/ZQMainUnit.h"

#include "lib/ZQFun.h"
#include "lib/ZQRegUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/settings/MachineSettings.h"
#include "platform/ui/Component.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Services.h"
#include "platform/ui/SingleInstance.h"

#include <QFileInfo>

TZQMain::TZQMain(ui::Form *owner) : QObject(owner), m_owner(owner)
{
    if (owner) {
        // This object is already among the owner's children through the QObject base, so it must
        // skip itself. The scan comes before any hook is set, so a refused second instance leaves
        // the owner's handlers untouched.
        for (QObject *c : owner->children())
            if (c != this && ui::is<TZQMain>(c))
                throw core::InvalidOperation(QStringLiteral("TZQMain"));
        setObjectName(QStringLiteral("ZQMain"));
        ui::setOwner(this, owner);
        m_oldClose = owner->OnClose;
        owner->OnClose = [this](QObject *s, ui::CloseAction &a) { MainFormClose(s, a); };
        m_oldCloseQuery = owner->OnCloseQuery;
        owner->OnCloseQuery = [this](QObject *s, bool &c) { MainFormCloseQuery(s, c); };
    }
    IsHidePanel = true;
}

TZQMain::~TZQMain()
{
    while (m_first) {
        TChildForm *e = m_first;
        // Next is read before the entry is deleted, as it is gone afterwards.
        m_first = e->Next;
        delete e;
    }
}

bool TZQMain::Start()
{
    if (m_owner) {
        m_oldWndProc = m_owner->OnWindowMessage;
        m_owner->OnWindowMessage = [this](QObject *s, ui::WindowMessage &m) { MainFormWndProc(s, m); };
    }
    m_hideMessage = ui::registerWindowMessage(TZQHideFormMessageName);
    m_showMessage = ui::registerWindowMessage(TZQShowFormMessageName);
    m_closeMessage = ui::registerWindowMessage(TZQCloseFormMessageName);
    // A false result means that the program is already being ended, so the caller should not go on
    // opening windows.
    return CheckSingleInstance(ui::applicationTitle());
}

bool TZQMain::CheckSingleInstance(const QString &title)
{
    // One copy per settings store: a program started on another settings folder (a test, a
    // second installation) is another program.
    QString key = QStringLiteral("ZQ") + title;
    const QString settingsFolder = qEnvironmentVariable("DOSSARO_CONFIG_DIR");
    if (!settingsFolder.isEmpty())
        key += QLatin1Char('@') + settingsFolder;
    auto instance = std::make_unique<ui::SingleInstance>(key);
    if (!instance->start()) {
        // The first copy was asked to come forward; this one ends.
        MessageWarnTo(nullptr, QStringLiteral("程序已经运行"));
        ui::terminate();
        return false;
    }
    // Kept in a member so that the claim on the key lasts as long as this object; a local one
    // would be released on return.
    m_instance = std::move(instance);
    return true;
}

bool TZQMain::HasBrowseRight(const QString &groupName, const QString &programName, const QString &userId)
{
    TUserRights rights;
    ReadUserRights(DataBaseName, groupName, programName, rights, userId, nullptr);
    // Bytes 7 and 3 must both be 1; either one alone does not allow browsing.
    return rights[7] == 1 && rights[3] == 1;
}

void TZQMain::GetRights(const QString &groupName, const QString &programName, TUserRights &rights,
                        const QString &userId)
{
    ReadUserRights(DataBaseName, groupName, programName, rights, userId, nullptr);
}

int TZQMain::ChildCount() const
{
    int n = 0;
    for (TChildForm *e = m_first; e; e = e->Next)
        ++n;
    return n;
}

TChildForm *TZQMain::FindChildByHandle(ui::WindowHandle handle) const
{
    // Zero is the default handle of an entry, so it must never count as a match.
    if (handle <= 0)
        return nullptr;
    for (TChildForm *e = m_first; e; e = e->Next)
        if (e->Handle == handle)
            return e;
    return nullptr;
}

// Compares exactly, including case. RegisterChild does not look for duplicates, and with two
// entries of one name the newer is found.
TChildForm *TZQMain::FindChildByName(const QString &formName) const
{
    for (TChildForm *e = m_first; e; e = e->Next)
        if (e->FormName == formName)
            return e;
    return nullptr;
}

bool TZQMain::AnyChildShown() const
{
    for (TChildForm *e = m_first; e; e = e->Next)
        if (e->Shown)
            return true;
    return false;
}

// A null result is normal: the list works without a menu, and callers just skip the menu part.
// With 3 items the valid indexes are 0 to 2.
ui::MenuItem *TZQMain::OpenWindowsItem() const
{
    if (!MainMenu || MainMenuIndex < 0 || MainMenuIndex >= MainMenu->count())
        return nullptr;
    return MainMenu->item(MainMenuIndex);
}

// Unlinks and frees the entry, so the caller's pointer is dead afterwards. An entry without a
// Previous is the head, and m_first then moves to its older neighbour.
void TZQMain::removeEntry(TChildForm *entry)
{
    if (entry->Previous)
        entry->Previous->Next = entry->Next;
    else
        m_first = entry->Next;
    if (entry->Next)
        entry->Next->Previous = entry->Previous;
    // The QPointer is null if the menu has already destroyed the item, which prevents a second
    // delete.
    if (entry->MenuItem)
        delete entry->MenuItem.data();
    delete entry;   // no library modules in this program
    // Counted after the item is gone, so that removing the last window also hides the menu
    // heading.
    if (ui::MenuItem *top = OpenWindowsItem(); top && top->count() == 0) {
        top->setCaption(QString());
        top->setVisible(false);
    }
}

void TZQMain::MainFormWndProc(QObject *sender, ui::WindowMessage &message)
{
    ui::fire(m_oldWndProc, sender, message);
    const auto handle = ui::WindowHandle(message.lParam);
    // The second test keeps an id that is still 0 from matching a message numbered 0. With
    // children A and B shown, hiding A changes nothing in the main window; hiding B as well brings
    // the panels and bars back.
    if (message.message == m_hideMessage && m_hideMessage) {
        if (TChildForm *e = FindChildByHandle(handle))
            e->Shown = false;
        if (!AnyChildShown()) {
            ShowMainPanels();
            ShowBars();
        }
    } else if (message.message == m_showMessage && m_showMessage) {
        if (TChildForm *e = FindChildByHandle(handle)) {
            // Asked before this entry is marked as shown; afterwards the answer would always be
            // yes and the panels would never be hidden here.
            if (!AnyChildShown()) {
                HideMainPanels();
                HideBars();
            }
            e->Shown = true;
        }
    } else if (message.message == m_closeMessage && m_closeMessage) {
        if (TChildForm *e = FindChildByHandle(handle)) {
            // Cleared first so that the closing window does not count as shown, and the entry is
            // removed last because that frees it.
            e->Shown = false;
            if (!AnyChildShown()) {
                ShowMainPanels();
                ShowBars();
            }
            removeEntry(e);
        }
    }
}

void TZQMain::RegisterChild(const QString &formName, ui::WindowHandle handle, const ui::NotifyEvent &onClick,
                            const QString &caption)
{
    HideMainPanels();
    HideBars();
    auto *entry = new TChildForm;
    entry->Handle = handle;
    entry->FormName = formName;
    entry->Shown = true;
    // The new entry becomes the head and its Previous stays null, which removeEntry relies on to
    // recognise the head.
    entry->Next = m_first;
    if (m_first)
        m_first->Previous = entry;
    m_first = entry;
    if (ui::MenuItem *top = OpenWindowsItem()) {
        top->setCaption(QStringLiteral("打开的窗口"));
        top->setVisible(true);
        ui::MenuItem *item = top->add(caption);
        item->OnClick = onClick;
        entry->MenuItem = item;
    }
}

// Returns 1 when an existing window was brought forward and 0 when the caller has to open one. The
// window is looked up by class name, so "ZQDForm" searches for "TZQDForm".
int TZQMain::ActivateChild(const QString &formName)
{
    TChildForm *entry = FindChildByName(formName);
    if (!entry)
        return 0;
    if (QWidget *w = ui::findWindow(QStringLiteral("T") + formName, QString())) {
        ui::bringToForeground(w);
        ui::restoreWindow(w);
        return 1;
    }
    // The entry has outlived its window, so it is dropped; otherwise the next registration would
    // leave two entries of this name.
    removeEntry(entry);
    return 0;
}

void TZQMain::setPanelsVisible(bool on)
{
    QWidget *main = ui::mainWindow();
    if (!main)
        return;
    for (ui::Panel *p : ui::componentsOf<ui::Panel>(main))
        p->setVisible(on);
}

void TZQMain::setBarsVisible(bool on)
{
    QWidget *main = ui::mainWindow();
    if (!main)
        return;
    for (QObject *c : ui::components(main)) {
        if (auto *bar = dynamic_cast<ui::ToolBar *>(c))
            bar->setVisible(on);
        else if (auto *p = dynamic_cast<ui::Panel *>(c); p && p->objectName() == QStringLiteral("MainPanel"))
            p->setVisible(on);
        else if (auto *w = qobject_cast<QWidget *>(c); w && w->objectName().startsWith(QStringLiteral("CoolBar")))
            w->setVisible(on);
    }
}

// The flag is tested on hiding and again on showing, so clearing it while the panels are hidden
// means ShowMainPanels will not bring them back.
void TZQMain::HideMainPanels()
{
    if (IsHidePanel)
        setPanelsVisible(false);
}

void TZQMain::ShowMainPanels()
{
    if (IsHidePanel)
        setPanelsVisible(true);
}

void TZQMain::HideBars()
{
    if (HideToolBar)
        setBarsVisible(false);
}

void TZQMain::ShowBars()
{
    if (HideToolBar)
        setBarsVisible(true);
}

void TZQMain::MainFormClose(QObject *sender, ui::CloseAction &action)
{
    // Needs both a list entry and a live window, so when the newest entry's window is already gone
    // it does not block closing.
    if (m_first && ui::findWindow(QStringLiteral("T") + m_first->FormName, QString())) {
        MessageWarnTo(nullptr, QStringLiteral("请先关闭打开的全部子程序后,才能退出系统"));
        HideMainPanels();
        // Keeps the main window open, and the return leaves the owner's earlier handler uncalled.
        action = ui::caNone;
        return;
    }
    ui::fire(m_oldClose, sender, action);
}

void TZQMain::MainFormCloseQuery(QObject *sender, bool &canClose)
{
    // Without an earlier handler canClose is left as it came in.
    if (m_oldCloseQuery) {
        m_oldCloseQuery(sender, canClose);
        if (!canClose)
            ShowMainPanels();
    }
}

void TZQMain::GetImageFile(QString &path)
{
    // Cleared first, so each early return gives an empty path. A stored file that no longer exists
    // also gives an empty path, but its stored value is kept.
    path.clear();
    if (ImageFile.isEmpty())
        return;
    settings::RegistryKey key;
    if (!key.open(ZQRegistryKey, true)) {
        MessageWarnTo(nullptr, QStringLiteral("ZURERIVIZO键打开或建立错误"));
        return;
    }
    const QString value = key.readString(ImageFile);
    if (!value.isEmpty() && QFileInfo::exists(value))
        path = value;
}

void TZQMain::ChooseImageFile(QString &path)
{
    path.clear();
    if (ImageFile.isEmpty())
        return;
    settings::RegistryKey key;
    // Opened before the dialog, so the user is not asked for a picture that could not be stored.
    if (!key.open(ZQRegistryKey, true)) {
        MessageWarnTo(nullptr, QStringLiteral("ZURERIVIZO键打开或建立错误"));
        return;
    }
    ui::FileRequest request;
    request.kind = ui::FileRequest::Open;
    request.owner = m_owner;
    request.filter = QStringLiteral("BMP,JPG,JPEG (*.bmp *.jpg *.jpeg)");
    const ui::FileAnswer answer = ui::interaction().fileDialog(request);
    if (!answer.accepted || answer.file().isEmpty())
        return;
    const QFileInfo chosen(answer.file());
    if (!chosen.exists()) {
        MessageWarnTo(nullptr, QStringLiteral("图像文件不存在"));
        return;
    }
    // The absolute path is stored so that it does not depend on the working folder of a later run.
    // Cancelling the dialog never gets here and keeps the earlier choice.
    key.writeString(ImageFile, chosen.absoluteFilePath());
    path = chosen.absoluteFilePath();
}

void TZQMain::ClearImageFile()
{
    if (ImageFile.isEmpty())
        return;
    settings::RegistryKey key;
    if (!key.open(ZQRegistryKey, true)) {
        MessageWarnTo(nullptr, QStringLiteral("ZURERIVIZO键打开或建立错误"));
        return;
    }
    // ImageFile is the name of the stored value, not a path, so this forgets the choice and leaves
    // the picture on disk.
    key.deleteValue(ImageFile);
}
