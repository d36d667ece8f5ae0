#pragma once
// TMainForm: the client's main window and launcher. Its creation handler does the start-up
// work (geometry, date formats, the registry TZQMain with the single-instance check, the
// organisation name and caption terms, the upgrade of an older schema, the reminder settings,
// the look and this workstation's number); its show handler lays out the shortcut panel and
// runs the two start-up reminders once. The menu, the tool bar and the picture shortcuts open
// the child windows under rights checks.
//
// The child windows of the other parts of the client join through RegisterChildWindow: a menu
// command whose window is not registered when the main window is created stays disabled.

#include "frame/ZQBaseFormUnit.h"
#include "frame/ZQMainUnit.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

#include <QVariantMap>
#include <functional>
#include <memory>

namespace net { class TcpClient; }

// What a start-up reminder presets on the window it opens.
struct TChildWindowPreset {
    QString FindCaption;    // archive window: the caption of the preset condition
    QString FindWhere;      // archive window: the preset condition
    bool PresetFilter = false;
    QString PresetWhere;    // lending query window: the preset condition
    QVariantMap PresetParams;   // and the values of its parameters
};

// Creates a child window (owner: the main window, or none) with the preset applied.
using TChildWindowFactory = std::function<TZQBaseForm *(QWidget *owner, const TChildWindowPreset &preset)>;

// Registers (or, with an empty factory, removes) the window class of a form name
// ("ArchiveForm", "QueryArchiveDetailForm", "ArchiveMasterFileQueryForm",
// "ArchiveDetailFileQueryForm", "QueryArchiveLendForm", "IntoArchiveForm", "CompanyForm",
// "ArchiveTypeForm", "UserForm", "PasswordChangeForm", "DeleteDataForm").
void RegisterChildWindow(const QString &formName, TChildWindowFactory factory);
TChildWindowFactory ChildWindowFactory(const QString &formName);

// The name of the help file, relative to the current folder.
inline const QString HelpFileName = QStringLiteral("Zeqo电子档案管理系统网络版帮助.chm");
// The fixed text of the status bar's first panel.
inline const QString MainStatusText = QStringLiteral("档案管理系统 —— 档案录入、查询、借阅与电子文档管理");

class TMainForm : public ui::Form {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *owner = nullptr);
    ~TMainForm() override;

    // Components in creation order.
    ui::StatusBar *ZQStatusBar;
    ui::Panel *Panel1;
    ui::ListBox *FileListBox;
    ui::Panel *Panel2, *PanelMain, *PanelShow, *PanelArchives;
    ui::Image *Image1;
    ui::Image *Image17, *Image13, *Image22, *Image2, *Image3, *Image20, *Image8, *ImageArrow1, *ImageArrow2;
    ui::Label *Label17, *Label13, *Label43, *Label1, *Label2, *Label20, *Label8;
    ui::Panel *CoolBar1;
    ui::ToolBar *ToolBar1;
    ui::ToolButton *ToolButton2, *ToolButton5, *ToolButton1, *ToolButton3, *ToolButton4;
    TZQMain *ZQMain;
    ui::MainMenu *MainMenu;
    ui::MenuItem *MenuArchive, *MenuArchiveType, *N13, *N1, *N33, *N35, *N24, *EXCEL1, *N16;
    ui::MenuItem *SYSMENU, *USERMENU, *CHANGEPASSWORDMENU, *N5, *N22, *N7, *N10, *N6, *N11, *N28, *N26,
        *EXITMENU;
    ui::MenuItem *N9, *F11, *N2;
    ui::MenuItem *N3;
    std::unique_ptr<net::TcpClient> IdTCPClient1;

    // False when the creation ended the program (a second copy).
    bool StartedOk() const { return m_startedOk; }
    // Called when the main window has closed (the main routine ends the message loop).
    std::function<void()> OnMainClosed;

    void FormCreate(QObject *sender);
    void FormShow(QObject *sender);
    void FormClose(QObject *sender, ui::CloseAction &action);
    void FormDestroy(QObject *sender);
    void LayoutPanels();
    void ReadComputerId();
    void StartupReminders();
    void DueDateReminder();
    void OverdueLendReminder();

    // The window command road; false when nothing was opened or brought forward.
    bool OpenChildWindow(const QString &formName, const QString &group, const QString &program,
                         ui::MenuItem *item, bool handOverLocks, bool handOverClient, bool adminOnly = false,
                         const QString &denialProgram = {});

    void MenuArchiveTypeClick(QObject *sender);
    void N13Click(QObject *sender);
    void N1Click(QObject *sender);
    void N33Click(QObject *sender);
    void N35Click(QObject *sender);
    void N24Click(QObject *sender);
    void EXCEL1Click(QObject *sender);
    void N16Click(QObject *sender);
    void USERMENUClick(QObject *sender);
    void CHANGEPASSWORDMENUClick(QObject *sender);
    void N5Click(QObject *sender);
    void N22Click(QObject *sender);
    void N7Click(QObject *sender);
    void N10Click(QObject *sender);
    void N6Click(QObject *sender);
    void N11Click(QObject *sender);
    void N28Click(QObject *sender);
    void N26Click(QObject *sender);
    void EXITMENUClick(QObject *sender);
    void F11Click(QObject *sender);
    void N2Click(QObject *sender);
    void ShortcutDblClick(ui::MenuItem *item);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    // The steps of FormCreate.
    void SizeToScreen();
    void ReadCaptionTerms();
    void UpgradeSchema();
    void ReadReminderSettings();
    void ApplyLook();

    void buildMenu();
    void buildToolBar();
    void buildShortcuts();
    void layoutClient();
    // MainClientHeight and MainClientWidth from the window's size.
    void recordClientSize();
    void updateStatusBar();
    void enableWiredCommands();
    void denyProgram(const QString &program);
    void raiseOnceShown(QWidget *child);

    bool m_startedOk = true;
    bool m_remindersDone = false;
};

extern TMainForm *MainForm;
