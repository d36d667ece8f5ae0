/*
 * Builds the main window and runs the program's start-up, menu commands and first-show reminders.
 * The constructor creates the controls; FormCreate then opens the database, upgrades its tables,
 * reads names and settings and enables the commands whose windows have a registered factory.
 * Picture shortcuts and the tool buttons for windows click menu items, so a command keeps a single
 * handler. Commands for non-modal windows go through OpenChildWindow, which shows an open window
 * again or checks rights, creates the window and enters it in ZQMain. The reminders, started once
 * from FormShow, create their windows from the same factories, but with a preset filter.
 */
#include "frame/MainFormUnit.h"

#include "components/ImesFormUnit.h"
#include "frame/AboutFormUnit.h"
#include "frame/FramePictures.h"
#include "lib/BackupUnit.h"
#include "lib/CategoryConditionUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/DMUnit.h"
#include "lib/ExceptUnit.h"
#include "lib/NumberingLockUnit.h"
#include "lib/SchemaUnit.h"
#include "lib/SetAutoIDFormUnit.h"
#include "lib/SharedSettingsUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "lib/ZQRegUnit.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/net/Socket.h"
#include "platform/ui/Component.h"
#include "platform/ui/Application.h"
#include "platform/ui/Services.h"

#include <QDate>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QRegularExpression>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <cmath>

// Set in the constructor and cleared by the destructor, so it is null whenever no main window
// exists.
TMainForm *MainForm = nullptr;

namespace {

// The map is created on the first call, so a window can register its factory even while another
// source file's static objects are still being set up.
QHash<QString, TChildWindowFactory> &factories()
{
    static QHash<QString, TChildWindowFactory> map;
    return map;
}

int roundEven(double v) { return int(std::nearbyint(v)); }

// The group names, together with a program name, are the key of a rights lookup. They are matched
// as text, so changing one here cuts the link to the stored rights.
const QString kArchiveGroup = QStringLiteral("档案管理");
const QString kSystemGroup = QStringLiteral("系统管理");
// The hint of a picture shortcut whose window this version does not have yet.
const QString kShortcutMissingHint = QStringLiteral("此功能的窗口尚未提供");

// Returns the new item so that the caller can hide it along with the command it belongs to, as
// buildMenu does.
ui::MenuItem *separator(ui::MenuItem *parent)
{
    ui::MenuItem *s = parent->add(QStringLiteral("-"));
    s->setSeparator(true);
    return s;
}

QString chineseDate(const QDate &d) { return d.toString(QStringLiteral("yyyy'年'MM'月'dd'日'")); }

// A column name from the settings becomes part of the statement; only a plain column name is
// taken.
bool isPlainColumnName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

} // namespace

// An empty factory takes the entry away, and registering a name again replaces the earlier
// factory. enableWiredCommands reads the map when it runs, so a window registered after that keeps
// a disabled menu item until it runs again.
void RegisterChildWindow(const QString &formName, TChildWindowFactory factory)
{
    if (factory)
        factories().insert(formName, std::move(factory));
    else
        factories().remove(formName);
}

// An unknown name gives an empty factory, which callers must test before they call it.
TChildWindowFactory ChildWindowFactory(const QString &formName)
{
    return factories().value(formName);
}

// Creates the controls without placing most of them; layoutClient does that on every resize. The
// panels nest from Panel1 through Panel2, PanelMain and PanelShow to PanelArchives, which holds
// the shortcuts. Nothing here touches the database: that work waits for FormCreate.
TMainForm::TMainForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("MainForm"));
    setCaption(QStringLiteral("文档案卷管理系统"));
    setBorderStyle(ui::BorderStyle::Sizeable);
    setKeyPreview(true);
    MainForm = this;

    ZQStatusBar = new ui::StatusBar(this);
    ZQStatusBar->setObjectName(QStringLiteral("ZQStatusBar"));
    ui::setOwner(ZQStatusBar, this);
    ZQStatusBar->setPanelCount(2);

    Panel1 = new ui::Panel(this);
    ui::setName(Panel1, QStringLiteral("Panel1"));
    Panel1->setBevelOuter(ui::Bevel::Lowered);
    Panel1->setColor(12615680);
    FileListBox = new ui::ListBox(Panel1);
    ui::setName(FileListBox, QStringLiteral("FileListBox"));
    FileListBox->setVisible(false);
    Panel2 = new ui::Panel(Panel1);
    ui::setName(Panel2, QStringLiteral("Panel2"));
    Panel2->setBevelOuter(ui::Bevel::None);
    PanelMain = new ui::Panel(Panel2);
    ui::setName(PanelMain, QStringLiteral("PanelMain"));
    PanelMain->setBevelOuter(ui::Bevel::None);
    PanelMain->setColor(12615680);
    Image1 = new ui::Image(PanelMain);
    ui::setName(Image1, QStringLiteral("Image1"));
    Image1->setStretch(true);
    Image1->setCenter(true);
    Image1->setVisible(false);
    PanelShow = new ui::Panel(PanelMain);
    ui::setName(PanelShow, QStringLiteral("PanelShow"));
    PanelShow->setBevelOuter(ui::Bevel::Lowered);
    PanelShow->setColor(ui::clWhite);
    PanelArchives = new ui::Panel(PanelShow);
    ui::setName(PanelArchives, QStringLiteral("PanelArchives"));
    PanelArchives->setBevelOuter(ui::Bevel::None);
    PanelArchives->setColor(ui::clWhite);
    // This panel keeps its fixed size because the shortcut positions are absolute; LayoutPanels
    // only centres it.
    PanelArchives->resize(800, 580);

    CoolBar1 = new ui::Panel(this);
    ui::setName(CoolBar1, QStringLiteral("CoolBar1"));
    CoolBar1->setBevelOuter(ui::Bevel::Raised);
    ToolBar1 = new ui::ToolBar(CoolBar1);
    ui::setName(ToolBar1, QStringLiteral("ToolBar1"));

    OnClose = [this](QObject *s, ui::CloseAction &a) { FormClose(s, a); };
    ZQMain = new TZQMain(this);
    ZQMain->HideToolBar = false;
    ZQMain->IsHidePanel = false;
    ZQMain->MainMenuIndex = 3;
    ZQMain->ImageFile = QStringLiteral("ZQArchives");

    MainMenu = new ui::MainMenu(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    ui::setOwner(MainMenu, this);
    ZQMain->MainMenu = MainMenu;

    // The form owns this client and lends child windows the bare pointer, so they must not delete
    // it or use it after the form is gone.
    IdTCPClient1 = std::make_unique<net::TcpClient>();
    IdTCPClient1->setConnectTimeout(5000);
    IdTCPClient1->setReadTimeout(5000);
    IdTCPClient1->setPort(0);

    // The menu has to come first: buildShortcuts copies the menu item pointers into its table, and
    // they are not set until buildMenu has run.
    buildMenu();
    buildToolBar();
    buildShortcuts();

    OnCreate = [this](QObject *s) { FormCreate(s); };
    OnShow = [this](QObject *s) { FormShow(s); };
    OnDestroy = [this](QObject *s) { FormDestroy(s); };
}

TMainForm::~TMainForm()
{
    // The test keeps a form that is being destroyed from clearing the pointer after a newer form
    // has taken it over.
    if (MainForm == this)
        MainForm = nullptr;
}

// Creates the items in display order and ties the handlers at the end. Items whose window depends
// on a factory are switched on or off later by enableWiredCommands; the others stay as created
// here. N1 and N35 get new captions in ReadCaptionTerms, so their texts here are just starting
// values.
void TMainForm::buildMenu()
{
    MenuArchive = MainMenu->add(QStringLiteral("档案管理"), QStringLiteral("MenuArchive"));
    MenuArchiveType = MenuArchive->add(QStringLiteral("档案类别资料录入编辑"), QStringLiteral("MenuArchiveType"));
    separator(MenuArchive);
    N13 = MenuArchive->add(QStringLiteral("档案资料录入编辑管理"), QStringLiteral("N13"));
    ui::setTag(N13, 100);
    separator(MenuArchive);
    N1 = MenuArchive->add(QStringLiteral("档案明细资料查询管理"), QStringLiteral("N1"));
    separator(MenuArchive);
    N33 = MenuArchive->add(QStringLiteral("档案电子文档查询管理"), QStringLiteral("N33"));
    separator(MenuArchive);
    N35 = MenuArchive->add(QStringLiteral("档案明细电子文档查询"), QStringLiteral("N35"));
    separator(MenuArchive);
    N24 = MenuArchive->add(QStringLiteral("档案借阅记录查询管理"), QStringLiteral("N24"));
    separator(MenuArchive);
    EXCEL1 = MenuArchive->add(QStringLiteral("EXCEL资料导入管理"), QStringLiteral("EXCEL1"));
    separator(MenuArchive);
    N16 = MenuArchive->add(QStringLiteral("单位名称录入编辑"), QStringLiteral("N16"));

    SYSMENU = MainMenu->add(QStringLiteral("系统管理"), QStringLiteral("SYSMENU"));
    USERMENU = SYSMENU->add(QStringLiteral("用户管理"), QStringLiteral("USERMENU"));
    separator(SYSMENU);
    CHANGEPASSWORDMENU = SYSMENU->add(QStringLiteral("用户口令修改"), QStringLiteral("CHANGEPASSWORDMENU"));
    separator(SYSMENU);
    N5 = SYSMENU->add(QStringLiteral("数据备份管理"), QStringLiteral("N5"));
    separator(SYSMENU);
    N22 = SYSMENU->add(QStringLiteral("数据恢复管理"), QStringLiteral("N22"));
    separator(SYSMENU);
    N7 = SYSMENU->add(QStringLiteral("过时数据删除"), QStringLiteral("N7"));
    // This separator is hidden together with the item after it; showing N10, N6 or N11 again means
    // showing its separator too.
    separator(SYSMENU)->setVisible(false);
    N10 = SYSMENU->add(QStringLiteral("设置输入法"), QStringLiteral("N10"));
    N10->setVisible(false);
    separator(SYSMENU)->setVisible(false);
    N6 = SYSMENU->add(QStringLiteral("改变主窗口图像"), QStringLiteral("N6"));
    N6->setVisible(false);
    separator(SYSMENU)->setVisible(false);
    N11 = SYSMENU->add(QStringLiteral("改变主窗口颜色"), QStringLiteral("N11"));
    N11->setVisible(false);
    separator(SYSMENU);
    N28 = SYSMENU->add(QStringLiteral("编号方式设置修改"), QStringLiteral("N28"));
    ui::setTag(N28, 300);
    separator(SYSMENU);
    N26 = SYSMENU->add(QStringLiteral("数据库连接参数设置"), QStringLiteral("N26"));
    separator(SYSMENU);
    EXITMENU = SYSMENU->add(QStringLiteral("退出[T]"), QStringLiteral("EXITMENU"));
    EXITMENU->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));

    N9 = MainMenu->add(QStringLiteral("帮助[F1]"), QStringLiteral("N9"));
    F11 = N9->add(QStringLiteral("帮助"), QStringLiteral("F11"));
    F11->setShortcut(QKeySequence(Qt::Key_F1));
    N2 = N9->add(QStringLiteral("关于"), QStringLiteral("N2"));

    N3 = MainMenu->add(QStringLiteral(" "), QStringLiteral("N3"));
    N3->setVisible(false);

    MenuArchiveType->OnClick = [this](QObject *s) { MenuArchiveTypeClick(s); };
    N13->OnClick = [this](QObject *s) { N13Click(s); };
    N1->OnClick = [this](QObject *s) { N1Click(s); };
    N33->OnClick = [this](QObject *s) { N33Click(s); };
    N35->OnClick = [this](QObject *s) { N35Click(s); };
    N24->OnClick = [this](QObject *s) { N24Click(s); };
    EXCEL1->OnClick = [this](QObject *s) { EXCEL1Click(s); };
    N16->OnClick = [this](QObject *s) { N16Click(s); };
    USERMENU->OnClick = [this](QObject *s) { USERMENUClick(s); };
    CHANGEPASSWORDMENU->OnClick = [this](QObject *s) { CHANGEPASSWORDMENUClick(s); };
    N5->OnClick = [this](QObject *s) { N5Click(s); };
    N22->OnClick = [this](QObject *s) { N22Click(s); };
    N7->OnClick = [this](QObject *s) { N7Click(s); };
    N10->OnClick = [this](QObject *s) { N10Click(s); };
    N6->OnClick = [this](QObject *s) { N6Click(s); };
    N11->OnClick = [this](QObject *s) { N11Click(s); };
    N28->OnClick = [this](QObject *s) { N28Click(s); };
    N26->OnClick = [this](QObject *s) { N26Click(s); };
    EXITMENU->OnClick = [this](QObject *s) { EXITMENUClick(s); };
    F11->OnClick = [this](QObject *s) { F11Click(s); };
    N2->OnClick = [this](QObject *s) { N2Click(s); };
}

void TMainForm::buildToolBar()
{
    auto button = [this](const QString &name, const QString &hint, const QString &picture) {
        ui::ToolButton *b = ToolBar1->addButton(QString(), name);
        b->setToolTip(hint);
        b->setGlyph(FramePicture(picture, 28));
        b->setIconSize(QSize(28, 28));
        b->setFlat(true);
        b->setFixedSize(62, 37);
        return b;
    };
    ToolButton2 = button(QStringLiteral("ToolButton2"), QStringLiteral("档案资料录入编辑管理"), QStringLiteral("archive"));
    ui::setTag(ToolButton2, 100);
    ToolButton5 = button(QStringLiteral("ToolButton5"), QStringLiteral("档案明细资料查询管理"), QStringLiteral("detail"));
    ToolButton1 = button(QStringLiteral("ToolButton1"), QStringLiteral("档案借阅记录查询管理"), QStringLiteral("lend"));
    ToolButton3 = button(QStringLiteral("ToolButton3"), QStringLiteral("数据备份"), QStringLiteral("backup"));
    ToolButton4 = button(QStringLiteral("ToolButton4"), QStringLiteral("退出系统"), QStringLiteral("exit"));
    // Clicking the menu item instead of calling its handler keeps button and menu on one path. The
    // item is looked up at click time through the form.
    ToolButton2->OnClick = [this](QObject *) { N13->click(); };
    ToolButton5->OnClick = [this](QObject *) { N1->click(); };
    ToolButton1->OnClick = [this](QObject *) { N24->click(); };
    ToolButton3->OnClick = [this](QObject *) { N5->click(); };
    ToolButton4->OnClick = [this](QObject *) { close(); };
}

void TMainForm::buildShortcuts()
{
    // Each row ties a picture and its label to the menu item it starts. The first two fields are
    // the addresses of the form's own pointers, which the loop fills in, so adding a shortcut
    // takes one row here and one in enableWiredCommands.
    struct Shortcut {
        ui::Image **image;
        ui::Label **label;
        const char *name;
        const char *labelName;
        int left, top, size;
        QString caption;
        QString picture;
        ui::MenuItem *item;
    };
    const Shortcut shortcuts[] = {
        {&Image17, &Label17, "Image17", "Label17", 74, 104, 60, QStringLiteral("档案类别资料录入编辑"), QStringLiteral("type"), MenuArchiveType},
        {&Image13, &Label13, "Image13", "Label13", 361, 99, 75, QStringLiteral("档案资料录入编辑管理"), QStringLiteral("archive"), N13},
        {&Image22, &Label43, "Image22", "Label43", 653, 96, 70, QStringLiteral("档案明细资料查询管理"), QStringLiteral("detail"), N1},
        {&Image2, &Label1, "Image2", "Label1", 66, 256, 75, QStringLiteral("档案电子文档查询管理"), QStringLiteral("files"), N33},
        {&Image3, &Label2, "Image3", "Label2", 361, 256, 75, QStringLiteral("档案明细电子文档查询管理"), QStringLiteral("detailfiles"), N35},
        {&Image20, &Label20, "Image20", "Label20", 661, 256, 70, QStringLiteral("档案借阅记录查询管理"), QStringLiteral("lend"), N24},
        {&Image8, &Label8, "Image8", "Label8", 364, 439, 70, QStringLiteral("EXCEL资料导入管理"), QStringLiteral("excel"), EXCEL1},
    };
    QFont labelFont(QStringLiteral("隶书"));
    labelFont.setPixelSize(16);
    for (const Shortcut &s : shortcuts) {
        auto *image = new ui::Image(PanelArchives);
        ui::setName(image, QString::fromLatin1(s.name));
        ui::setBounds(image, s.left, s.top, s.size, s.size);
        image->setPicture(FramePicture(s.picture, s.size));
        image->setStretch(true);
        // The table is local to this method, so the handler captures the item pointer itself and
        // not the row, which is gone by the time of a double click.
        ui::MenuItem *item = s.item;
        image->OnDblClick = [this, item](QObject *) { ShortcutDblClick(item); };
        *s.image = image;
        auto *label = new ui::Label(PanelArchives, s.caption);
        ui::setName(label, QString::fromLatin1(s.labelName));
        label->setFont(labelFont);
        label->setAlignment(Qt::AlignCenter);
        // The label is 220 wide and centred under its picture. For Image13, with left 361, top 99
        // and size 75, it starts at 361 + 37 - 110 = 288 and at 99 + 75 + 6 = 180.
        ui::setBounds(label, s.left + s.size / 2 - 110, s.top + s.size + 6, 220, 22);
        *s.label = label;
    }
    ImageArrow1 = new ui::Image(PanelArchives);
    ui::setName(ImageArrow1, QStringLiteral("ImageArrow1"));
    ui::setBounds(ImageArrow1, 200, 115, 48, 48);
    ImageArrow1->setPicture(FramePicture(QStringLiteral("arrow"), 48));
    ImageArrow2 = new ui::Image(PanelArchives);
    ui::setName(ImageArrow2, QStringLiteral("ImageArrow2"));
    ui::setBounds(ImageArrow2, 520, 115, 48, 48);
    ImageArrow2->setPicture(FramePicture(QStringLiteral("arrow"), 48));
}

// enableWiredCommands disables the picture of a missing window, and Qt sends no mouse events to a
// disabled widget. A disabled item met here was therefore switched off after that, which is why
// the message asks the user to close other windows.
void TMainForm::ShortcutDblClick(ui::MenuItem *item)
{
    if (!item)
        return;
    if (item->isEnabled())
        item->click();
    else
        MessageWarn(QStringLiteral("请先关闭打开的其它窗口"));
}

void TMainForm::resizeEvent(QResizeEvent *e)
{
    ui::Form::resizeEvent(e);
    // Resizes that arrive while the form is still being created are not recorded; SizeToScreen
    // stores the first client size itself. The layout is redone in either case.
    if (created())
        recordClientSize();
    layoutClient();
}

// Stacks the menu, the optional tool bar, the work panel and the status bar by hand. With a height
// of 700, a menu of 22 and a status bar of 20, the tool bar ends at 63 and Panel1 gets 617. The
// qMax calls keep a very small window from giving negative heights.
void TMainForm::layoutClient()
{
    const int w = width(), h = height();
    const int menuHeight = MainMenu->sizeHint().height();
    MainMenu->setGeometry(0, 0, w, menuHeight);
    int top = menuHeight;
    // isHidden tells whether the bar itself was hidden. isVisible would also be false while the
    // main window is not yet shown, and the early layouts would then leave no room for the bar.
    if (!CoolBar1->isHidden()) {
        CoolBar1->setGeometry(0, top, w, 41);
        ToolBar1->setGeometry(2, 2, w - 4, 37);
        top += 41;
    }
    const int statusHeight = ZQStatusBar->sizeHint().height();
    ZQStatusBar->setGeometry(0, h - statusHeight, w, statusHeight);
    Panel1->setGeometry(0, top, w, qMax(0, h - statusHeight - top));
    // An inset of two pixels on every side keeps Panel1's lowered edge and its colour in view.
    Panel2->setGeometry(2, 2, qMax(0, Panel1->width() - 4), qMax(0, Panel1->height() - 4));
    PanelMain->setGeometry(0, 0, Panel2->width(), Panel2->height());
    Image1->setGeometry(0, 0, PanelMain->width(), PanelMain->height());
    PanelShow->setGeometry(0, 0, PanelMain->width(), PanelMain->height());
    LayoutPanels();
}

// In a window smaller than the panel the result is negative, so the panel stays centred and is cut
// off equally on both sides.
void TMainForm::LayoutPanels()
{
    PanelArchives->move(roundEven((PanelShow->width() - PanelArchives->width()) / 2.0),
                        roundEven((PanelShow->height() - PanelArchives->height()) / 2.0));
}

// Splits the screen width three to two between the status text and the date. At 1366 pixels the
// first panel gets 819.6 rounded to 820 and the second the remaining 546. Taking the second as a
// remainder makes the two add up exactly. The date is read at this call and does not advance by
// itself at midnight.
void TMainForm::updateStatusBar()
{
    const int screenWidth = ui::screenSize().width();
    const int first = roundEven(screenWidth / 5.0 * 3);
    ZQStatusBar->setPanelCount(2, first);
    // value returns null when the label does not exist, so a status bar with fewer labels is
    // passed over.
    if (auto *second = ZQStatusBar->findChildren<QLabel *>().value(1))
        second->setFixedWidth(screenWidth - first);
    if (auto *firstLabel = ZQStatusBar->findChildren<QLabel *>().value(0))
        firstLabel->setFixedWidth(first);
    for (QLabel *l : ZQStatusBar->findChildren<QLabel *>())
        l->setAlignment(Qt::AlignCenter);
    ZQStatusBar->setPanelText(0, MainStatusText);
    ZQStatusBar->setPanelText(1, chineseDate(QDate::currentDate()));
}

// Enables a command when a factory is registered for its window, then copies that state to its
// tool button and picture. The form names must equal those used in the click handlers and in
// RegisterChildWindow, because they are compared as text.
void TMainForm::enableWiredCommands()
{
    const std::pair<ui::MenuItem *, const char *> windows[] = {
        {MenuArchiveType, "ArchiveTypeForm"}, {N13, "ArchiveForm"}, {N1, "QueryArchiveDetailForm"},
        {N33, "ArchiveMasterFileQueryForm"}, {N35, "ArchiveDetailFileQueryForm"}, {N24, "QueryArchiveLendForm"},
        {EXCEL1, "IntoArchiveForm"}, {N16, "CompanyForm"}, {USERMENU, "UserForm"},
        {CHANGEPASSWORDMENU, "PasswordChangeForm"}, {N7, "DeleteDataForm"}};
    for (const auto &[item, formName] : windows)
        item->setEnabled(bool(ChildWindowFactory(QString::fromLatin1(formName))));
    ToolButton2->setEnabled(N13->isEnabled());
    ToolButton5->setEnabled(N1->isEnabled());
    ToolButton1->setEnabled(N24->isEnabled());
    const std::pair<ui::Image *, ui::MenuItem *> pictures[] = {
        {Image17, MenuArchiveType}, {Image13, N13}, {Image22, N1}, {Image2, N33},
        {Image3, N35}, {Image20, N24}, {Image8, EXCEL1}};
    for (const auto &[image, item] : pictures) {
        image->setEnabled(item->isEnabled());
        // A shortcut whose window is not there yet looks as disabled as its menu item and says so.
        if (!item->isEnabled()) {
            // The image takes ownership of the effect and deletes it when another, or null, is
            // set, so running this method again leaves no effects behind.
            auto *effect = new QGraphicsOpacityEffect(image);
            effect->setOpacity(0.35);
            image->setGraphicsEffect(effect);
            image->setToolTip(kShortcutMissingHint);
            image->setCursor(Qt::ArrowCursor);
        } else {
            image->setGraphicsEffect(nullptr);
            image->setToolTip(QStringLiteral("用鼠标左键双击图标"));
            image->setCursor(Qt::PointingHandCursor);
        }
    }
}

// The order matters. The database has to be open before the steps that query it, and the child
// registry must have started before the window becomes the application's main window. Captions and
// settings are read before FormShow needs them for the title and the reminders.
void TMainForm::FormCreate(QObject *)
{
    SizeToScreen();
    updateStatusBar();
    TempDirectory = GetTempDirectory();
    ZQMain->DataBaseName = DossaroSQLDataBase;
    ApplyProgramDateSettings();
    // The database may already be open at this point, so it is opened only when it is not
    // connected.
    if (DM && DM->MainDatabase && !DM->MainDatabase->connected())
        DM->MainDatabase->open();
    // Stray table files: only our own temporary folder holds any.
    if (!TempDirectory.isEmpty())
        DeleteTableFiles(TempDirectory);
    // The child-window registry, which also ends a second running copy.
    if (!ZQMain->Start()) {
        // Leaves before the schema upgrade and the settings. The flag records that start-up did
        // not complete, and the commands have not been through enableWiredCommands.
        m_startedOk = false;
        return;
    }
    ui::setMainWindow(this);
    ReadCaptionTerms();
    // The file server is reached at the database server's host: a name with an instance or a
    // port resolves its host part and keeps the rest, as the connection road does.
    ServerAddress = ResolveServerAddress(ServerName.trimmed());
    UpgradeSchema();
    ReadReminderSettings();
    // Runs a second time so that the panel shows the status text as it stands after the start-up
    // steps above.
    updateStatusBar();
    ApplyLook();
    ReadComputerId();
    // The database server's list of sessions names the workstation of each.
    db::Database::setApplicationName(QStringLiteral("Dossaro ") + ComputerId);
    LoadNumberingMode();

    // Comes last in start-up, so factories registered up to this moment count.
    enableWiredCommands();
}

void TMainForm::SizeToScreen()
{
    // The window takes the screen's work area, its frame and title included: the window system
    // keeps it maximised there. Until it is shown its client takes the whole area; the large child
    // windows size themselves by the client size, which follows every later resize.
    setGeometry(ui::workArea());
    // The geometry is set before the maximised state, so the form already has the full width and
    // height when recordClientSize reads them in the next step, before the window is shown.
    setWindowStateKind(ui::WindowState::Maximized);
    recordClientSize();
}

// Only the menu height is taken off; the tool bar and status bar still count as client area. With
// a height of 1000 and a menu of 22 the recorded height is 978.
void TMainForm::recordClientSize()
{
    // The client area lies below the menu bar.
    MainClientHeight = height() - MainMenu->sizeHint().height();
    MainClientWidth = width();
}

// Applies the site's own word for detail records to the menu, the shortcut labels and the tool
// button. The two program names built here are also used for rights lookups when N1 and N35 are
// opened, so they must agree with the names the rights are stored under.
void TMainForm::ReadCaptionTerms()
{
    CompanyName = QueryValue(DossaroSQLDataBase, QStringLiteral("SELECT COMPANY_NAME FROM SYS_COMPANY_TABLE"));
    setCaption(CompanyName + QStringLiteral("virizevid"));
    // The word for detail records follows the name of program (1, 3).
    DetailTitleName = ReadProgramName(1, 3, QStringLiteral("查询管理"));
    // With an empty name the fallback gives 档案明细资料 plus 查询管理, which is the caption buildMenu
    // started with.
    if (DetailTitleName.isEmpty())
        DetailTitleName = QStringLiteral("档案明细资料");
    const QString t = DetailTitleName;
    N1->setCaption(t + QStringLiteral("查询管理"));
    Label43->setCaption(t + QStringLiteral("查询管理"));
    N35->setCaption(t + QStringLiteral("电子文档查询"));
    Label2->setCaption(t + QStringLiteral("电子文档查询管理"));
    ToolButton5->setToolTip(t + QStringLiteral("查询管理"));
    DetailQueryProgramName = t + QStringLiteral("查询管理");
    // Takes its first part from program (1, 5) and not from DetailTitleName, so the rights name of
    // this window can differ from the caption of N35.
    DetailFileProgramName = ReadProgramName(1, 5, QStringLiteral("电子文档查询")) + QStringLiteral("电子文档查询");
    ArchiveIdCaption = QStringLiteral("档案编号");
    ArchiveNameCaption = QStringLiteral("档案名称");
}

void TMainForm::UpgradeSchema()
{
    // Each creation fails harmlessly on a database that has the table already.
    ExecSql(DossaroSQLDataBase, SchemaStatement(QStringLiteral("SYS_NEW_ID_TABLE")));
    ExecSql(DossaroSQLDataBase, SchemaStatement(QStringLiteral("ZQ_INTO_ARCHIVE_DETAIL_FIELD_TABLE")));
    // Lend numbers unique over the table (fails harmlessly where the index is there, or where an
    // older database holds a number twice).
    ExecSql(DossaroSQLDataBase, SchemaStatement(QStringLiteral("ZQ_ARCHIVE_LEND_TABLE_LEND_ID_INDEX")));
    // Only a database made by an older version lacks the server table; it also lacks the
    // programs, the lend names and the staging table of that version.
    if (!ExecSql(DossaroSQLDataBase, SchemaStatement(QStringLiteral("ZQ_ARCHIVE_SERVER_TABLE"))))
        return;
    // The first two inserts share this statement and differ in number and name. The third names
    // fewer columns and leaves CURRENCY_RIGHT and EDIT_RIGHT to the table's defaults.
    const QString programs = QStringLiteral(
        "INSERT INTO SYS_PROGRAM_TABLE (COMPOSE_ID, PROGRAM_ID, PROGRAM_NAME, ADD_RIGHT, BROWSE_RIGHT, "
        "PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT, EDIT_RIGHT) VALUES (:G, :P, :N, :A, :B, :PR, :V, :C, :E)");
    const QString yes = QStringLiteral("是"), no = QStringLiteral("否");
    ExecSql(DossaroSQLDataBase, programs,
            {{QStringLiteral("G"), 1}, {QStringLiteral("P"), 8}, {QStringLiteral("N"), QStringLiteral("档案电子文档查询管理")},
             {QStringLiteral("A"), no}, {QStringLiteral("B"), yes}, {QStringLiteral("PR"), yes},
             {QStringLiteral("V"), no}, {QStringLiteral("C"), no}, {QStringLiteral("E"), yes}});
    ExecSql(DossaroSQLDataBase, programs,
            {{QStringLiteral("G"), 1}, {QStringLiteral("P"), 9}, {QStringLiteral("N"), QStringLiteral("档案明细电子文档查询")},
             {QStringLiteral("A"), no}, {QStringLiteral("B"), yes}, {QStringLiteral("PR"), yes},
             {QStringLiteral("V"), no}, {QStringLiteral("C"), no}, {QStringLiteral("E"), yes}});
    ExecSql(DossaroSQLDataBase,
            QStringLiteral("INSERT INTO SYS_PROGRAM_TABLE (COMPOSE_ID, PROGRAM_ID, PROGRAM_NAME, ADD_RIGHT, "
                           "BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT) VALUES (:G, :P, :N, :A, :B, :PR, :V)"),
            {{QStringLiteral("G"), 1}, {QStringLiteral("P"), 6}, {QStringLiteral("N"), QStringLiteral("档案借阅管理")},
             {QStringLiteral("A"), yes}, {QStringLiteral("B"), yes}, {QStringLiteral("PR"), yes},
             {QStringLiteral("V"), no}});
    ExecSql(DossaroSQLDataBase, SchemaStatement(QStringLiteral("ZQ_LEND_NAME_TABLE")));
    // The old staging table is dropped with its rows, because creating a table that exists would
    // fail and leave the old columns in place. The index has to follow the new table.
    ExecSql(DossaroSQLDataBase, QStringLiteral("DROP TABLE ZQ_TARCHIVE_MASTER_TABLE"));
    ExecSql(DossaroSQLDataBase, SchemaStatement(QStringLiteral("ZQ_TARCHIVE_MASTER_TABLE")));
    ExecSql(DossaroSQLDataBase, SchemaStatement(QStringLiteral("ZQ_TARCHIVE_MASTER_TABLE_INDEX")));
}

// The setting holds either a column name or 否 for switched off; both 否 and an empty value end as
// an empty field, which DueDateReminder takes as no reminder. The days are read only when there is
// a field. They go through roundEven, so 2.5 becomes 2 and 3.5 becomes 4.
void TMainForm::ReadReminderSettings()
{
    ReminderField = ReadTextSetting(QStringLiteral("提醒字段")).trimmed();
    if (ReminderField == QStringLiteral("否"))
        ReminderField.clear();
    if (!ReminderField.isEmpty())
        ReminderDays = roundEven(StrToMoney(ReadTextSetting(QStringLiteral("提醒天数"))));
}

// Image1 starts hidden and appears only if its file loads, so a missing or unreadable picture
// leaves the panels in view. With no stored colour Panel1 keeps the one from the constructor. The
// colour is a decimal number, as N11Click writes it.
void TMainForm::ApplyLook()
{
    QString picture;
    ZQMain->GetImageFile(picture);
    if (!picture.isEmpty() && Image1->loadFromFile(picture))
        Image1->setVisible(true);
    const QString colour = ReadRegIntValue(QStringLiteral("ZQArchivesColor"));
    if (!colour.isEmpty())
        Panel1->setColor(ui::Color(colour.toLongLong()));
}

void TMainForm::ReadComputerId()
{
    ComputerId = DrawWorkstationNumber(DossaroSQLDataBase, ReadComputerName());
}

void TMainForm::FormShow(QObject *)
{
    setCaption(CompanyName + QStringLiteral("virizevid"));
    layoutClient();
    LayoutPanels();
    if (m_remindersDone)
        return;
    // Set before the reminders run, because they put up questions and open windows; if the form is
    // shown again meanwhile, they do not start a second time.
    m_remindersDone = true;
    StartupReminders();
}

void TMainForm::raiseOnceShown(QWidget *child)
{
    // The reminders run while the main window is being shown; a window they open would end up
    // behind it. It comes to the front once the main window is up.
    QPointer<QWidget> window(child);
    QTimer::singleShot(0, this, [window] {
        if (window && window->isVisible()) {
            window->raise();
            window->activateWindow();
        }
    });
}

// The two calls are guarded separately, so that a failure in the first still lets the second run.
void TMainForm::StartupReminders()
{
    // A failing query is reported by the exception handler and skips its reminder only.
    ui::guarded(this, [this] { DueDateReminder(); });
    ui::guarded(this, [this] { OverdueLendReminder(); });
}

// Counts the archives whose date in the configured column has come due, asks the user and opens
// the archive window on them. It leaves without a word when there is no usable column, factory,
// right, display name or matching row, so start-up is not held up for nothing.
void TMainForm::DueDateReminder()
{
    if (ReminderField.isEmpty() || !isPlainColumnName(ReminderField))
        return;
    // The reminder offers the archive window; without it there is nothing to offer.
    const TChildWindowFactory factory = ChildWindowFactory(QStringLiteral("ArchiveForm"));
    if (!factory)
        return;
    if (!ZQMain->HasBrowseRight(kArchiveGroup, QStringLiteral("档案资料录入编辑管理"), CurrentUserId))
        return;
    const QString caption = QueryValue(DossaroSQLDataBase,
        QStringLiteral("SELECT FIELD_DISPLAY_NAME FROM SYS_ARCHIVE_FIELD_TABLE WHERE FIELD_NAME = :NAME"),
        {{QStringLiteral("NAME"), ReminderField}}).trimmed();
    // The column must also be listed in the field table with a display name. That name appears in
    // the question and in the window's search caption.
    if (caption.isEmpty())
        return;
    const QDate today = QDate::currentDate();
    // The limit lies the set number of days before today. With 30 days on 31 March it is 1 March,
    // and rows dated on or before that day count; a negative setting moves the limit into the
    // future.
    const QString limit = today.addDays(-ReminderDays).toString(QStringLiteral("MM/dd/yyyy"));
    const QString column = ReminderField;
    // The same text serves the count and the window's filter, so the window selects by the
    // condition that was counted. A change to it reaches both.
    const QString where = QStringLiteral("((NOT(") + column + QStringLiteral(" IS NULL)) AND (") + column
                          + QStringLiteral(" <= '") + limit + QStringLiteral("'))");
    const int n = roundEven(QueryNumber(DossaroSQLDataBase,
        QStringLiteral("SELECT COUNT(*) FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ") + where));
    if (n <= 0)
        return;
    if (!MessageAsk(QStringLiteral("有 ") + QString::number(n) + QStringLiteral(" 个档案的") + caption
                    + QStringLiteral("到了设定的提醒日") + QStringLiteral("\r\n") + QStringLiteral("是否去看看这些档案")))
        return;
    TChildWindowPreset preset;
    preset.FindCaption = QStringLiteral("查找条件：(") + caption + QStringLiteral(" - ") + chineseDate(today)
                         + QStringLiteral(") 小于等于 ") + QString::number(ReminderDays);
    preset.FindWhere = where;
    preset.PresetFilter = true;
    TZQBaseForm *form = factory(this, preset);
    if (!form)
        return;
    // The steps before ShowChild prepare the window: tool bar, menu and file server client are
    // handed over before it appears. The handle ShowChild returns is what the registry needs, so
    // RegisterChild comes after it.
    form->ZQChild->NotTopShow = true;
    form->LockToolBar = ToolBar1;
    form->LockMainMenu = MainMenu;
    form->FileServerClient = IdTCPClient1.get();
    const ui::WindowHandle handle = form->ZQChild->ShowChild(ChildShowMode);
    raiseOnceShown(form);
    ZQMain->RegisterChild(QStringLiteral("ArchiveForm"), handle, [this](QObject *s) { N13Click(s); },
                          QStringLiteral("档案资料录入编辑管理"));
}

// Counts loans past their return limit and, if the user agrees, opens the loan window on them. The
// count and the window share the overdue and region conditions as well as the bound date. A user
// without the full right sees the count for the archive types open to them.
void TMainForm::OverdueLendReminder()
{
    if (!IsSettingOn(QStringLiteral("过期未还提醒")))
        return;
    const TChildWindowFactory factory = ChildWindowFactory(QStringLiteral("QueryArchiveLendForm"));
    if (!factory)
        return;
    TUserRights rights;
    ZQMain->GetRights(kArchiveGroup, QStringLiteral("档案借阅记录查询管理"), rights, CurrentUserId);
    if (rights[3] != 1)
        return;
    // Refreshes CurrentDate, which is read further down as the working date, so this call has to
    // stay ahead of that.
    ReadServerDate();
    QString region;
    // Narrows the count by archive type unless rights[1] is 1 or the user is a system
    // administrator. Two permitted types give a text of the form (X OR Y); the brackets are needed
    // because AND binds more tightly than OR in the statement it joins.
    if (rights[1] != 1 && !IsSystemAdmin) {
        std::unique_ptr<db::Query> q = OpenSql(DossaroSQLDataBase,
            QStringLiteral("SELECT ARCHIVE_TYPE_ID, ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = 'G001' AND "
                           "ARCHIVE_TYPE_ID IN (SELECT ARCHIVE_TYPE_ID FROM SYS_USER_REGION_RIGHT_TABLE WHERE USE_ID = :USER)"),
            {{QStringLiteral("USER"), CurrentUserId}});
        QStringList parts;
        for (q->first(); !q->eof(); q->next())
            parts << TypeIdCondition(q->fieldValue(QStringLiteral("ARCHIVE_TYPE_ID")).toString().trimmed(),
                                     QStringLiteral("B"));
        if (!parts.isEmpty())
            region = QStringLiteral("(") + parts.join(QStringLiteral(" OR ")) + QStringLiteral(")");
    }
    const QDate current = QDate::fromString(CurrentDate, QStringLiteral("yyyy-MM-dd"));
    // A date column holds no empty text on a typed backend; an empty text where it can occur
    // counts as not returned, as a null does. The working date is bound.
    const QString overdue = QStringLiteral(
        "(A.RETURN_DATE IS NULL OR CAST(A.RETURN_DATE AS VARCHAR(30)) = '') AND (A.RETURN_LIMIT_DATE < :LIMIT_DATE)");
    // The join is needed for the region condition, which tests the archive's type under the alias
    // B. It also means that a loan whose archive record no longer exists is not counted.
    QString sql = QStringLiteral(
        "SELECT COUNT(A.ARCHIVE_RECORD_ID) FROM ZQ_ARCHIVE_LEND_TABLE A INNER JOIN ZQ_ARCHIVE_MASTER_TABLE B "
        "ON A.ARCHIVE_RECORD_ID = B.ARCHIVE_RECORD_ID WHERE ") + overdue;
    if (!region.isEmpty())
        sql += QStringLiteral(" AND ") + region;
    const int n = roundEven(QueryNumber(DossaroSQLDataBase, sql, {{QStringLiteral("LIMIT_DATE"), current}}));
    if (n <= 0)
        return;
    if (!MessageAsk(QStringLiteral("今天日期：") + chineseDate(current) + QStringLiteral("\r\n") + QStringLiteral("有 ")
                    + QString::number(n) + QStringLiteral(" 个借阅档案过借阅期限未归还,是否显示这些借阅档案资料")))
        return;
    TChildWindowPreset preset;
    // The text refers to the aliases A and B and to the parameter LIMIT_DATE. The window's own
    // statement must therefore use the same aliases, and the parameter has to travel with the text
    // in PresetParams.
    preset.PresetWhere = QStringLiteral("(") + overdue + QStringLiteral(")");
    if (!region.isEmpty())
        preset.PresetWhere += QStringLiteral(" AND ") + region;
    preset.PresetParams = {{QStringLiteral("LIMIT_DATE"), current}};
    TZQBaseForm *form = factory(this, preset);
    if (!form)
        return;
    form->ZQChild->NotTopShow = true;
    form->FileServerClient = IdTCPClient1.get();
    const ui::WindowHandle handle = form->ZQChild->ShowChild(ChildShowMode);
    raiseOnceShown(form);
    ZQMain->RegisterChild(QStringLiteral("QueryArchiveLendForm"), handle, [this](QObject *s) { N24Click(s); },
                          QStringLiteral("档案借阅记录查询管理"));
}

// The message has no owner window, unlike the plain MessageWarn used elsewhere. The program name
// is shown as passed in, so it should be the one users know from the rights list.
void TMainForm::denyProgram(const QString &program)
{
    MessageWarnTo(nullptr, QStringLiteral("您没有在程序\"") + program + QStringLiteral("\"中的权限"));
}

// Returns true when the window is open afterwards, whether new or already there, and false when
// rights, the factory or its result stop it. An empty group without adminOnly means that no right
// is checked, as for the password window. adminOnly replaces the rights lookup by the
// administrator flag.
bool TMainForm::OpenChildWindow(const QString &formName, const QString &group, const QString &program,
                                ui::MenuItem *item, bool handOverLocks, bool handOverClient, bool adminOnly,
                                const QString &denialProgram)
{
    // A window that is already open is brought up again and no second one is made, so there is at
    // most one registered window per form name by this road. Rights are not checked again in this
    // case.
    if (ZQMain->ActivateChild(formName) == 1) {
        if (TChildForm *entry = ZQMain->FindChildByName(formName))
            if (auto *form = dynamic_cast<TZQBaseForm *>(ui::windowFromHandle(entry->Handle)))
                form->ZQChild->ShowChild(ChildShowMode);
        return true;
    }
    if (adminOnly) {
        if (!IsSystemAdmin) {
            // The caller can name another program for the message: the user window passes empty
            // group and program names and is reported as 人员管理.
            denyProgram(denialProgram.isEmpty() ? program : denialProgram);
            return false;
        }
    } else if (!group.isEmpty()) {
        if (!ZQMain->HasBrowseRight(group, program, CurrentUserId)) {
            denyProgram(program);
            return false;
        }
    }
    const TChildWindowFactory factory = ChildWindowFactory(formName);
    if (!factory)
        return false;
    // The password window is created without an owner and keeps its own NotTopShow value; the
    // other windows opened here belong to the main form.
    const bool ownerless = formName == QStringLiteral("PasswordChangeForm");
    TZQBaseForm *form = factory(ownerless ? nullptr : this, TChildWindowPreset{});
    if (!form)
        return false;
    if (!ownerless)
        form->ZQChild->NotTopShow = true;
    // These windows receive the main tool bar and menu. Among the commands here only N13 asks for
    // it, matching what DueDateReminder does for the same form.
    if (handOverLocks) {
        form->LockToolBar = ToolBar1;
        form->LockMainMenu = MainMenu;
    }
    if (handOverClient)
        form->FileServerClient = IdTCPClient1.get();
    const ui::WindowHandle handle = form->ZQChild->ShowChild(ChildShowMode);
    // The registry gets a copy of the menu handler, so it can start the command again without
    // knowing this form. Without a menu item both the handler and the caption are empty.
    ui::NotifyEvent again = item ? item->OnClick : ui::NotifyEvent{};
    ZQMain->RegisterChild(formName, handle, again, item ? item->caption() : QString());
    return true;
}

void TMainForm::MenuArchiveTypeClick(QObject *)
{
    OpenChildWindow(QStringLiteral("ArchiveTypeForm"), kArchiveGroup, QStringLiteral("档案类别资料录入编辑"),
                    MenuArchiveType, false, false);
}

void TMainForm::N13Click(QObject *)
{
    OpenChildWindow(QStringLiteral("ArchiveForm"), kArchiveGroup, QStringLiteral("档案资料录入编辑管理"), N13, true, true);
}

void TMainForm::N1Click(QObject *)
{
    // Rebuilt from the current title word at each click, so the rights lookup uses the same text
    // as the caption set in ReadCaptionTerms.
    DetailQueryProgramName = DetailTitleName + QStringLiteral("查询管理");
    OpenChildWindow(QStringLiteral("QueryArchiveDetailForm"), kArchiveGroup, DetailQueryProgramName, N1, false, true);
}

void TMainForm::N33Click(QObject *)
{
    OpenChildWindow(QStringLiteral("ArchiveMasterFileQueryForm"), kArchiveGroup, QStringLiteral("档案电子文档查询管理"),
                    N33, false, true);
}

void TMainForm::N35Click(QObject *)
{
    OpenChildWindow(QStringLiteral("ArchiveDetailFileQueryForm"), kArchiveGroup, DetailFileProgramName, N35, false, true);
}

void TMainForm::N24Click(QObject *)
{
    OpenChildWindow(QStringLiteral("QueryArchiveLendForm"), kArchiveGroup, QStringLiteral("档案借阅记录查询管理"), N24,
                    false, true);
}

void TMainForm::EXCEL1Click(QObject *)
{
    OpenChildWindow(QStringLiteral("IntoArchiveForm"), kArchiveGroup, QStringLiteral("EXCEL资料导入管理"), EXCEL1, false,
                    true);
}

void TMainForm::N16Click(QObject *)
{
    OpenChildWindow(QStringLiteral("CompanyForm"), kArchiveGroup, QStringLiteral("单位名称录入编辑"), N16, false, false);
}

void TMainForm::USERMENUClick(QObject *)
{
    // Group and program are empty because the administrator flag decides here; the last argument
    // serves only the refusal message.
    OpenChildWindow(QStringLiteral("UserForm"), QString(), QString(), USERMENU, false, false, true,
                    QStringLiteral("人员管理"));
}

void TMainForm::CHANGEPASSWORDMENUClick(QObject *)
{
    // With no group and no adminOnly there is no rights check, so any logged-on user can reach the
    // password window.
    OpenChildWindow(QStringLiteral("PasswordChangeForm"), QString(), QString(), CHANGEPASSWORDMENU, false, false);
}

// Checks the right first and then asks whether this is the database server's computer; answering
// no ends the command without a backup.
void TMainForm::N5Click(QObject *)
{
    if (!ZQMain->HasBrowseRight(kSystemGroup, QStringLiteral("数据备份管理"), CurrentUserId)) {
        denyProgram(QStringLiteral("数据备份管理"));
        return;
    }
    if (!MessageAsk(QStringLiteral("数据备份必须在装数据库的服务器电脑上作，是否是在装数据库的服务器电脑")))
        return;
    if (DM && DM->MainDatabase)
        BackupDatabase(*DM->MainDatabase);
}

// Restoring depends on the administrator flag and not on a right that can be granted. Child
// windows must be closed first, because their open data would refer to a database that is being
// replaced.
void TMainForm::N22Click(QObject *)
{
    if (!IsSystemAdmin) {
        MessageWarn(QStringLiteral("只有系统管理员才能有恢复数据库的权限"));
        return;
    }
    if (!MessageAsk(QStringLiteral("数据恢复必须在装数据库的服务器电脑上作，是否是在装数据库的服务器电脑")))
        return;
    if (ZQMain->FirstChild()) {
        MessageWarnTo(nullptr, QStringLiteral("请先关闭其它的窗口"));
        return;
    }
    if (DM && DM->MainDatabase)
        RestoreDatabase(*DM->MainDatabase);
}

// Runs outside OpenChildWindow, since the window is modal and is never entered in the registry. It
// has no owner, so the form has to be freed here after showModal returns.
void TMainForm::N7Click(QObject *)
{
    if (ZQMain->FirstChild()) {
        MessageWarnTo(nullptr, QStringLiteral("请先关闭其它的窗口"));
        return;
    }
    if (!ZQMain->HasBrowseRight(kSystemGroup, QStringLiteral("过时数据删除"), CurrentUserId)) {
        denyProgram(QStringLiteral("过时数据删除"));
        return;
    }
    const TChildWindowFactory factory = ChildWindowFactory(QStringLiteral("DeleteDataForm"));
    if (!factory)
        return;
    TZQBaseForm *form = factory(nullptr, TChildWindowPreset{});
    if (!form)
        return;
    form->showModal();
    form->free();
}

// The choice takes effect at once through InputMethodName and is also stored under the key that
// the logon dialog reads, so it comes back at the next logon. Cancelling changes neither.
void TMainForm::N10Click(QObject *)
{
    auto *form = ui::createForm<TSelectImesForm>(nullptr);
    if (form->showModal() == ui::mrOk) {
        InputMethodName = form->ZQComboBox1->text();
        WriteRegValue(QStringLiteral("ZQArchivesImes"), InputMethodName);
    }
    form->free();
}

void TMainForm::N6Click(QObject *)
{
    auto *form = ui::createForm<TSelectReportForm>(nullptr);
    form->setCaption(QStringLiteral("操作选择窗口"));
    form->RadioButton1->setText(QStringLiteral("设置新的窗口背景图像"));
    form->RadioButton2->setText(QStringLiteral("清除窗口背景图像"));
    const int result = form->showModal();
    // Both choices are copied before the form is freed, because its radio buttons go with it.
    const bool first = form->RadioButton1->isChecked();
    const bool second = form->RadioButton2->isChecked();
    form->free();
    if (result != ui::mrOk)
        return;
    if (second) {
        ZQMain->ClearImageFile();
        Image1->setVisible(false);
    } else if (first) {
        QString path;
        ZQMain->ChooseImageFile(path);
        // A file that does not load, or an empty path from a cancelled choice, leaves the
        // visibility of the picture as it was.
        if (!path.isEmpty() && Image1->loadFromFile(path)) {
            Image1->setVisible(true);
            update();
        }
    }
}

// Cancelling the colour dialog returns no value and ends the command. Otherwise the colour is
// applied to Panel1 and stored as a decimal number, the form ApplyLook reads at start-up. The
// message explains that a background picture hides the colour.
void TMainForm::N11Click(QObject *)
{
    const std::optional<QColor> chosen = ui::interaction().colorDialog(this, ui::toQColor(Panel1->color()));
    if (!chosen)
        return;
    MessageWarnTo(nullptr, QStringLiteral("如果有主窗口图像，只有在\"改变主窗口图像\"菜单里清除窗口背景图像，才能看到主窗口颜色"));
    const ui::Color c = ui::fromQColor(*chosen);
    Panel1->setColor(c);
    WriteRegValue(QStringLiteral("ZQArchivesColor"), QString::number(c));
}

// Needs an administrator and no open child windows, so that no open window goes on working with
// the old numbering settings. The form is modal and ownerless, hence the explicit free.
void TMainForm::N28Click(QObject *)
{
    if (!IsSystemAdmin) {
        MessageWarn(QStringLiteral("只有系统管理员才能有设置修改编号方式的权限"));
        return;
    }
    if (ZQMain->FirstChild()) {
        MessageWarnTo(nullptr, QStringLiteral("请先关闭其它的窗口"));
        return;
    }
    auto *form = ui::createForm<TSetAutoIDForm>(nullptr);
    form->showModal();
    form->free();
}

void TMainForm::N26Click(QObject *)
{
    if (!ZQMain->HasBrowseRight(kSystemGroup, QStringLiteral("数据库连接参数设置"), CurrentUserId)) {
        denyProgram(QStringLiteral("数据库连接参数设置"));
        return;
    }
    EditConnectionSettings();
}

void TMainForm::EXITMENUClick(QObject *)
{
    close();
}

void TMainForm::F11Click(QObject *)
{
    // The file is opened only if it exists. A missing file and a failed start of the viewer lead
    // to the same message.
    if (!QFileInfo::exists(HelpFileName) || !ui::shellOpen(HelpFileName))
        MessageErrorTo(nullptr, QStringLiteral("找不到文件\"") + HelpFileName + QStringLiteral("\""));
}

void TMainForm::N2Click(QObject *)
{
    if (AboutForm)
        AboutForm->showModal();
}

// Closing hides the form and leaves it alive; what happens next is up to the OnMainClosed
// callback, if one is set. The exit button and the exit menu item both arrive here through close.
void TMainForm::FormClose(QObject *, ui::CloseAction &action)
{
    action = ui::caHide;
    if (OnMainClosed)
        OnMainClosed();
}

void TMainForm::FormDestroy(QObject *)
{
    // Every data set of the program's database, not only the window's own queries.
    if (db::Database *database = db::Database::find(DossaroSQLDataBase))
        database->closeDataSets();
}
