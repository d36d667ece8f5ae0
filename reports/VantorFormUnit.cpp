/*
 * Window for designing a report template: menus, toolbars and field lists around one
 * TReportControl, which holds the table being edited. A command checks the current cell or
 * selection, may ask through a modal dialog, then has the control do the work and calls changed().
 * CatalogueMode and FileMode decide whether saving goes to the database or to a file, while Saved
 * and a byte snapshot of the table decide whether closing asks first. The opener fills the public
 * fields before showing the window, because FormShow copies them into the lists and the report
 * runtime. Preview and print run the design as it stands in the control.
 */
#include "reports/VantorFormUnit.h"

#include "components/ZQEditUnit.h"
#include "components/ZQQueryUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/ExceptUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/print/Printer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Interaction.h"
#include "reports/DesignerDialogsUnit.h"
#include "reports/ListRowUnit.h"
#include "reports/MarginkFormUnit.h"
#include "reports/PrintCatalogueUnit.h"
#include "reports/ReportControl.h"
#include "reports/ReportRunTimeUnit.h"
#include "reports/SavePrintTableEditFormUnit.h"
#include "reports/SavePrintTableFormUnit.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QListWidgetItem>
#include <QSpinBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// Caption while no template is open; FormCreate and CloseClick return to it.
const QString kNoReport = QStringLiteral("[无报表]");
const QString kNoBody = QStringLiteral("数据库里没有找到报表模版文件");
const QString kChooseCell = QStringLiteral("请先选择单元格!!!");

// The Chinese faces templates name; the print layer draws each with an installed font.
const QStringList kChineseFaces = {QStringLiteral("宋体"), QStringLiteral("新宋体"), QStringLiteral("黑体"),
                                   QStringLiteral("楷体"), QStringLiteral("仿宋"),   QStringLiteral("隶书"),
                                   QStringLiteral("幼圆"), QStringLiteral("微软雅黑")};

// The font dialog's point size of a template font (96 template pixels to the inch).
int pointsOf(const print::LogFont &f) { return int(std::min<qint64>(std::abs(qint64(f.height)) * 72 / 96, INT_MAX)); }

// Frees a modal dialog on every way out of the block that created it, early returns included.
// Declare it right after creating the dialog, and read the dialog's results before that block
// ends.
template <class F> struct FreeForm {
    F *form;
    ~FreeForm() { form->free(); }
};

void warnBox(QWidget *owner, const QString &text, const QString &caption)
{
    ui::messageBox(owner, text, caption, ui::MessageIcon::Warning);
}

// A function-local static is constructed on first use, so the list can be set before any designer
// exists. Both accessors below share this one list.
QStringList &startFiles()
{
    static QStringList files;
    return files;
}

} // namespace

// Must be called before a designer is created, since FormCreate reads the list; a window that
// already exists does not look at it again.
void SetDesignerStartFiles(const QStringList &files) { startFiles() = files; }
QStringList DesignerStartFiles() { return startFiles(); }

// The widgets are built before the handlers are attached, because FormCreate and FormShow use the
// combo boxes, the lists and the report control without testing them for null.
TVantorForm::TVantorForm(QWidget *owner) : ui::Form(owner)
{
    build();
    OnCreate = [this](QObject *s) { FormCreate(s); };
    OnShow = [this](QObject *s) { FormShow(s); };
    OnCloseQuery = [this](QObject *s, bool &c) { FormCloseQuery(s, c); };
    OnClose = [this](QObject *s, ui::CloseAction &a) { FormClose(s, a); };
}

TVantorForm::~TVantorForm() = default;

ui::ToolButton *TVantorForm::tool(ui::ToolBar *bar, const QString &caption, const QString &hint,
                                  void (TVantorForm::*handler)())
{
    ui::ToolButton *b = bar->addButton(caption);
    b->setToolTip(hint);
    // A click on the button must not take the keyboard focus away from the place where the user is
    // working.
    b->setFocusPolicy(Qt::NoFocus);
    b->OnClick = [this, handler](QObject *) { (this->*handler)(); };
    return b;
}

// Adds a menu command bound to a member function. An empty key sequence, the case for most table
// and format commands, skips the shortcut set-up.
ui::MenuItem *TVantorForm::item(ui::MenuItem *menu, const QString &caption, void (TVantorForm::*handler)(),
                                const QKeySequence &key)
{
    ui::MenuItem *i = menu->add(caption);
    if (!key.isEmpty()) {
        i->setShortcut(key);
        i->setShortcutContext(Qt::WindowShortcut);
        // Qt considers an action's shortcut for the windows of the widgets the action belongs to.
        // Adding it to the form itself makes the key work while the menu is closed.
        addAction(i);
    }
    i->OnClick = [this, handler](QObject *) { (this->*handler)(); };
    return i;
}

// Builds the whole window once, from the constructor. Order matters in a few places: a panel must
// exist before its children, and the report control before the code that hooks its mouse event.
// The same member handlers serve the menu, the toolbars and the popup menu, so a change to a
// command reaches all of them.
void TVantorForm::build()
{
    setObjectName(QStringLiteral("VantorForm"));
    setCaption(kNoReport);
    setBorderStyle(ui::BorderStyle::Sizeable);
    setPosition(ui::Position::ScreenCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    MainMenu1 = new ui::MainMenu(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    layout->setMenuBar(MainMenu1);
    N_File = MainMenu1->add(QStringLiteral("文件(&F)"), QStringLiteral("N_File"));
    N_Open = item(N_File, QStringLiteral("打开(&O)"), &TVantorForm::OpenClick, QKeySequence(Qt::CTRL | Qt::Key_O));
    N_Close = item(N_File, QStringLiteral("关闭(&C)"), &TVantorForm::CloseClick);
    N_Save = item(N_File, QStringLiteral("保存"), &TVantorForm::SaveClick, QKeySequence(Qt::Key_F2));
    N_SaveAs = item(N_File, QStringLiteral("另存为(&S)"), &TVantorForm::SaveAsClick, QKeySequence(Qt::CTRL | Qt::Key_S));
    N_File->add(QStringLiteral("-"));
    N_PageSetup = item(N_File, QStringLiteral("报表属性设置(&M)"), &TVantorForm::PageSetupClick);
    N_File->add(QStringLiteral("-"));
    N_Exit = item(N_File, QStringLiteral("退出(&X)"), &TVantorForm::ExitClick, QKeySequence(Qt::ALT | Qt::Key_F4));

    N_Table = MainMenu1->add(QStringLiteral("表格(&T)"), QStringLiteral("N_Table"));
    N_NewTable = item(N_Table, QStringLiteral("新建表格(&N)"), &TVantorForm::NewTableClick,
                      QKeySequence(Qt::CTRL | Qt::Key_N));
    N_Table->add(QStringLiteral("-"));
    N_InsertLine = item(N_Table, QStringLiteral("插入行(&I)"), &TVantorForm::InsertLineClick);
    N_AppendLine = item(N_Table, QStringLiteral("添加行(&A)"), &TVantorForm::AppendLineClick);
    N_DeleteLine = item(N_Table, QStringLiteral("删除行(&D)"), &TVantorForm::DeleteLineClick);
    N_Table->add(QStringLiteral("-"));
    N_InsertCell = item(N_Table, QStringLiteral("插入单元格"), &TVantorForm::InsertCellClick);
    N_AppendCell = item(N_Table, QStringLiteral("添加单元格"), &TVantorForm::AppendCellClick);
    N_DeleteCell = item(N_Table, QStringLiteral("删除单元格"), &TVantorForm::DeleteCellClick);
    N_Table->add(QStringLiteral("-"));
    N_Merge = item(N_Table, QStringLiteral("合并单元格(&C)"), &TVantorForm::MergeClick);
    N_VSplit = item(N_Table, QStringLiteral("纵向拆分单元格"), &TVantorForm::VSplitClick);
    N_Unmerge = item(N_Table, QStringLiteral("拆分单元格(&L)"), &TVantorForm::UnmergeClick);

    N_Format = MainMenu1->add(QStringLiteral("格式(&O)"), QStringLiteral("N_Format"));
    N_Border = item(N_Format, QStringLiteral("边框线"), &TVantorForm::BorderClick);
    N_Diagonal = item(N_Format, QStringLiteral("斜线"), &TVantorForm::DiagonalClick);
    N_Font = item(N_Format, QStringLiteral("字体..."), &TVantorForm::FontClick);
    N_Color = item(N_Format, QStringLiteral("颜色..."), &TVantorForm::ColorClick);

    ToolBar1 = new ui::ToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setShowCaptions(true);
    tb_Open = tool(ToolBar1, QStringLiteral("打开"), QStringLiteral("打开report文件"), &TVantorForm::OpenClick);
    tb_Close = tool(ToolBar1, QStringLiteral("关闭"), QStringLiteral("关闭当前文件"), &TVantorForm::CloseClick);
    tb_Save = tool(ToolBar1, QStringLiteral("保存"), QStringLiteral("保存"), &TVantorForm::SaveClick);
    ToolBar1->addSeparator();
    tb_PageSetup = tool(ToolBar1, QStringLiteral("设置"), QStringLiteral("打印设置"), &TVantorForm::PageSetupClick);
    tb_Print = tool(ToolBar1, QStringLiteral("打印"), QStringLiteral("打印"), &TVantorForm::PrintClick);
    tb_Preview = tool(ToolBar1, QStringLiteral("预览"), QStringLiteral("打印预览"), &TVantorForm::PreviewClick);
    ToolBar1->addSeparator();
    tb_Fit = tool(ToolBar1, QStringLiteral("适合"), QStringLiteral("宿放为窗口大小"), &TVantorForm::FitClick);
    tb_ZoomIn = tool(ToolBar1, QStringLiteral("放大"), QString(), &TVantorForm::ZoomInClick);
    tb_ZoomOut = tool(ToolBar1, QStringLiteral("缩小"), QString(), &TVantorForm::ZoomOutClick);
    ToolBar1->addSeparator();
    tb_Exit = tool(ToolBar1, QStringLiteral("退出"), QStringLiteral("退出"), &TVantorForm::ExitClick);
    layout->addWidget(ToolBar1);

    ToolBar2 = new ui::ToolBar(this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setShowCaptions(true);
    tb_NewTable = tool(ToolBar2, QStringLiteral("新表"), QStringLiteral("新建表格"), &TVantorForm::NewTableClick);
    ToolBar2->addSeparator();
    tb_InsertLine = tool(ToolBar2, QStringLiteral("插行"), QStringLiteral("插入一行表格"), &TVantorForm::InsertLineClick);
    tb_AppendLine = tool(ToolBar2, QStringLiteral("加行"), QStringLiteral("添加一行表格"), &TVantorForm::AppendLineClick);
    tb_DeleteLine = tool(ToolBar2, QStringLiteral("删行"), QStringLiteral("删除一行表格"), &TVantorForm::DeleteLineClick);
    tb_InsertCell = tool(ToolBar2, QStringLiteral("插格"), QStringLiteral("插入一个单元格"), &TVantorForm::InsertCellClick);
    tb_AppendCell = tool(ToolBar2, QStringLiteral("加格"), QStringLiteral("添加单元格"), &TVantorForm::AppendCellClick);
    tb_DeleteCell = tool(ToolBar2, QStringLiteral("删格"), QStringLiteral("删除单元格"), &TVantorForm::DeleteCellClick);
    ToolBar2->addSeparator();
    tb_Merge = tool(ToolBar2, QStringLiteral("合"), QStringLiteral("合并单元格"), &TVantorForm::MergeClick);
    tb_VSplit = tool(ToolBar2, QStringLiteral("拆"), QStringLiteral("纵向拆分单元格"), &TVantorForm::VSplitClick);
    tb_Unmerge = tool(ToolBar2, QStringLiteral("拆分"), QStringLiteral("拆分单元格"), &TVantorForm::UnmergeClick);
    // The button is created but kept off the toolbar; the command stays reachable from the table
    // menu and the popup menu.
    tb_Unmerge->hide();
    ToolBar2->addSeparator();
    tb_Border = tool(ToolBar2, QStringLiteral("边框"), QStringLiteral("单元格边框设置"), &TVantorForm::BorderClick);
    tb_Diagonal = tool(ToolBar2, QStringLiteral("斜线"), QStringLiteral("单元格斜线设置"), &TVantorForm::DiagonalClick);
    tb_Font = tool(ToolBar2, QStringLiteral("字体"), QStringLiteral("字体设置"), &TVantorForm::FontClick);
    tb_Color = tool(ToolBar2, QStringLiteral("颜色"), QStringLiteral("单元格颜色设置"), &TVantorForm::ColorClick);
    ToolBar2->addSeparator();
    tb_Picture = tool(ToolBar2, QStringLiteral("填图片"), QStringLiteral("填图片"), &TVantorForm::PictureClick);
    tb_ClearPicture = tool(ToolBar2, QStringLiteral("清图片"), QStringLiteral("清图片"), &TVantorForm::ClearPictureClick);
    layout->addWidget(ToolBar2);

    // The font, alignment, format and function bar.
    FontPanel = new ui::Panel(this);
    FontPanel->setObjectName(QStringLiteral("FontPanel"));
    FontPanel->setFixedHeight(32);
    auto *fontRow = new QHBoxLayout(FontPanel);
    fontRow->setContentsMargins(4, 3, 4, 3);
    fontRow->setSpacing(3);
    // The face can only be picked from the list, while the size box next to it also accepts typed
    // text. That is why ToolbarFont has to cope with a size that is not a number.
    fontbox = new TZQComboBox(FontPanel, ui::ComboStyle::DropDownList);
    fontbox->setObjectName(QStringLiteral("fontbox"));
    fontbox->setFixedWidth(160);
    fontsize = new TZQComboBox(FontPanel, ui::ComboStyle::DropDown);
    fontsize->setObjectName(QStringLiteral("fontsize"));
    fontsize->setFixedWidth(56);
    fontsize->setItems({"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"});
    fontRow->addWidget(fontbox);
    fontRow->addWidget(fontsize);
    // Makes a checkable button that stays down when clicked and appends it to the font row, so the
    // order of the calls is the order on screen.
    auto toggle = [&](const QString &caption, const QString &name, const QString &hint) {
        auto *b = new ui::SpeedButton(FontPanel, caption);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(26, 24);
        fontRow->addWidget(b);
        return b;
    };
    bold = toggle(QStringLiteral("B"), QStringLiteral("bold"), QStringLiteral("粗体"));
    italic = toggle(QStringLiteral("I"), QStringLiteral("italic"), QStringLiteral("斜体"));
    underline = toggle(QStringLiteral("U"), QStringLiteral("underline"), QStringLiteral("下划线"));
    // The three style buttons show their own effect: each takes its current font, switches one
    // attribute on and sets it back.
    QFont f = bold->font();
    f.setBold(true);
    bold->setFont(f);
    f = italic->font();
    f.setItalic(true);
    italic->setFont(f);
    f = underline->font();
    f.setUnderline(true);
    underline->setFont(f);
    fontRow->addSpacing(8);
    left1 = toggle(QStringLiteral("左"), QStringLiteral("left1"), QStringLiteral("左对齐"));
    center1 = toggle(QStringLiteral("中"), QStringLiteral("center1"), QStringLiteral("水平居中"));
    right1 = toggle(QStringLiteral("右"), QStringLiteral("right1"), QStringLiteral("右对齐"));
    fontRow->addSpacing(8);
    top1 = toggle(QStringLiteral("上"), QStringLiteral("top1"), QStringLiteral("顶端对齐"));
    medium1 = toggle(QStringLiteral("正"), QStringLiteral("medium1"), QStringLiteral("垂直居中"));
    bottom1 = toggle(QStringLiteral("下"), QStringLiteral("bottom1"), QStringLiteral("底端对齐"));
    // One button of each alignment group is down at a time; none when the window opens.
    for (const auto &group : {std::vector<ui::SpeedButton *>{left1, center1, right1},
                              std::vector<ui::SpeedButton *>{top1, medium1, bottom1}}) {
        auto *g = new QButtonGroup(this);
        // In an exclusive group a click on the button that is down leaves it down. Once an
        // alignment is shown, the user can change it but not clear it.
        g->setExclusive(true);
        for (ui::SpeedButton *b : group) {
            g->addButton(b);
            // All six buttons share one handler, which reads the state of both groups again
            // instead of being told which button was clicked.
            b->OnClick = [this](QObject *) { AlignmentClick(); };
        }
    }
    fontRow->addSpacing(8);
    FormatLabel = new ui::Label(FontPanel, QStringLiteral("数值格式:"));
    fontRow->addWidget(FormatLabel);
    CellDispFormt = new TZQComboBox(FontPanel, ui::ComboStyle::DropDown);
    CellDispFormt->setObjectName(QStringLiteral("CellDispFormt"));
    CellDispFormt->setFixedWidth(96);
    CellDispFormt->setItems({"0", "0.0", "0.00", "0,.00", "0,.000", "0,.0000", QStringLiteral("大写金额")});
    // No format is preselected; the box is filled from the cell when UpdateToolbar runs.
    CellDispFormt->setItemIndex(-1);
    fontRow->addWidget(CellDispFormt);
    LsumLabel = new ui::Label(FontPanel, QStringLiteral("变量与函数"));
    fontRow->addWidget(LsumLabel);
    Lsum = new TZQComboBox(FontPanel, ui::ComboStyle::DropDownList);
    Lsum->setObjectName(QStringLiteral("Lsum"));
    Lsum->setFixedWidth(110);
    // The item texts are used literally: LsumChange puts the chosen one between angle brackets and
    // writes it into the cell. Renaming an item therefore changes what new templates contain, and
    // "单位名称" must also match the variable name set in runReport.
    Lsum->setItems({QStringLiteral("单位名称"), QStringLiteral("序号"), "SumPage()", "Sum()", "PageNum", "PageNum/",
                    "PageNum-", "Date", "Time", "DateTime"});
    Lsum->setItemIndex(-1);
    fontRow->addWidget(Lsum);
    fontRow->addStretch(1);
    layout->addWidget(FontPanel);

    auto *middle = new QWidget(this);
    auto *row = new QHBoxLayout(middle);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    FieldPanel = new ui::Panel(middle);
    FieldPanel->setObjectName(QStringLiteral("FieldPanel"));
    FieldPanel->setFixedWidth(176);
    auto *fields = new QVBoxLayout(FieldPanel);
    fields->setContentsMargins(4, 4, 4, 4);
    fields->setSpacing(2);
    // Builds one captioned field list with its insert button. The list box is returned, while the
    // label and the button come back through the two reference parameters, so the members passed
    // in are set by the call.
    auto list = [&](const QString &caption, const QString &name, const QString &hint, ui::Label *&label,
                    ui::SpeedButton *&button) {
        auto *head = new QHBoxLayout;
        label = new ui::Label(FieldPanel, caption);
        head->addWidget(label, 1);
        button = new ui::SpeedButton(FieldPanel, QStringLiteral("→"));
        button->setToolTip(hint);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(30, 22);
        head->addWidget(button);
        fields->addLayout(head);
        auto *box = new TZQListBox(FieldPanel);
        box->setObjectName(name);
        fields->addWidget(box, 1);
        return box;
    };
    MasterListBox = list(QStringLiteral("主表数据 字段"), QStringLiteral("MasterListBox"),
                         QStringLiteral("将数据字段增加到报表中"), MasterLabel, MasterFieldButton);
    DetailListBox = list(QStringLiteral("从表数据 字段"), QStringLiteral("DetailListBox"),
                         QStringLiteral("将从表数据字段增加到报表中"), DetailLabel, DetailFieldButton);
    MasterFieldButton->OnClick = [this](QObject *) { MasterFieldClick(); };
    DetailFieldButton->OnClick = [this](QObject *) { DetailFieldClick(); };
    row->addWidget(FieldPanel);

    ScrollBox1 = new QScrollArea(middle);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // Recentre sets the size of the sheet itself; a resizable scroll area would override that size
    // with its own.
    ScrollBox1->setWidgetResizable(false);
    // The grey sheet behind the page has no parent here because the scroll area takes ownership of
    // it in setWidget. The report control is a child of the sheet, so it scrolls and is destroyed
    // with it.
    auto *sheet = new QWidget;
    QPalette pal = sheet->palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    sheet->setPalette(pal);
    // Without this flag a plain child widget does not paint its palette's window colour, and the
    // grey would not show.
    sheet->setAutoFillBackground(true);
    ReportControl1 = new TReportControl(sheet);
    ReportControl1->setObjectName(QStringLiteral("ReportControl1"));
    ReportControl1->SetVantorEdit(false);
    ScrollBox1->setWidget(sheet);
    row->addWidget(ScrollBox1, 1);
    layout->addWidget(middle, 1);

    ReportRunTime1 = new TReportRunTime(this);
    ReportRunTime1->setObjectName(QStringLiteral("ReportRunTime1"));
    ReportRunTime1->OwnerWindow = this;

    PopupMenu1 = new ui::PopupMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The popup items carry no shortcuts of their own; the main menu already registers the keys
    // for the window.
    auto popup = [this](const QString &caption, void (TVantorForm::*handler)()) {
        ui::MenuItem *i = PopupMenu1->add(caption);
        i->OnClick = [this, handler](QObject *) { (this->*handler)(); };
    };
    popup(QStringLiteral("插入行"), &TVantorForm::InsertLineClick);
    popup(QStringLiteral("添加行"), &TVantorForm::AppendLineClick);
    popup(QStringLiteral("删除行"), &TVantorForm::DeleteLineClick);
    PopupMenu1->add(QStringLiteral("-"));
    popup(QStringLiteral("插入单元格"), &TVantorForm::InsertCellClick);
    popup(QStringLiteral("添加单元格"), &TVantorForm::AppendCellClick);
    popup(QStringLiteral("删除单元格"), &TVantorForm::DeleteCellClick);
    PopupMenu1->add(QStringLiteral("-"));
    popup(QStringLiteral("合并单元格"), &TVantorForm::MergeClick);
    popup(QStringLiteral("拆分纵向单元格"), &TVantorForm::VSplitClick);
    popup(QStringLiteral("拆分单元格"), &TVantorForm::UnmergeClick);
    PopupMenu1->add(QStringLiteral("-"));
    popup(QStringLiteral("边框线"), &TVantorForm::BorderClick);
    popup(QStringLiteral("斜线"), &TVantorForm::DiagonalClick);
    popup(QStringLiteral("字体..."), &TVantorForm::FontClick);
    popup(QStringLiteral("颜色..."), &TVantorForm::ColorClick);

    // The toolbar follows the cell clicked last; a right click offers the table commands.
    ReportControl1->OnMouseUp = [this](QMouseEvent *e) {
        if (e->button() == Qt::LeftButton)
            UpdateToolbar();
        else if (e->button() == Qt::RightButton && ReportControl1->LineCount() > 0)
            PopupMenu1->popup(e->globalPosition().toPoint());
    };

    fontbox->OnChange = [this](QObject *) { FontChange(); };
    fontsize->OnChange = [this](QObject *) { FontChange(); };
    for (ui::SpeedButton *b : {bold, italic, underline})
        b->OnClick = [this](QObject *) { FontChange(); };
    // The qualified name selects the OnSelect member of the base class ui::ComboBox, whatever
    // TZQComboBox declares under that name.
    CellDispFormt->ui::ComboBox::OnSelect = [this](QObject *) { DisplayFormatChange(); };
    Lsum->ui::ComboBox::OnSelect = [this](QObject *) { LsumChange(); };

    resize(1000, 700);
}

// ---------------------------------------------------------------------------------------------
// Creating, showing, closing

void TVantorForm::FormCreate(QObject *)
{
    // Takes the snapshot of the still untouched table, so closing a window in which nothing was
    // done has something equal to compare with.
    markSaved();
    setCaption(kNoReport);
    // Filling the boxes can raise their change events. The flag makes FontChange return early, so
    // setting up the toolbar does not count as an edit.
    m_updatingToolbar = true;
    QStringList faces = kChineseFaces;
    // The fixed Chinese faces stay at the top even where they are not installed, and the installed
    // families follow. A family that is already listed is not added twice.
    for (const QString &family : QFontDatabase::families())
        if (!faces.contains(family))
            faces << family;
    fontbox->setItems(faces);
    fontbox->setItemIndex(faces.size() > 1 ? 1 : 0);
    // Index 1 is "9", the same size ToolbarFont falls back to when the typed size is unusable.
    fontsize->setItemIndex(1);
    const int song = fontbox->findText(QStringLiteral("宋体"));
    // Replaces the provisional choice made above: 宋体 is the starting face when it is found,
    // otherwise the earlier index stays.
    if (song >= 0)
        fontbox->setItemIndex(song);
    m_updatingToolbar = false;
    Zoom = 100;
    const QStringList files = DesignerStartFiles();
    // Only the first start file is opened; further names in the list are ignored.
    if (!files.isEmpty())
        ui::guarded(this, [&] { OpenTemplateFile(files.first()); });
    ReportControl1->UpdatePageSize();
    setWindowStateKind(ui::WindowState::Maximized);
}

// Copies what the opener has set into the window. It starts by emptying the lists and the data set
// lines, because the form is hidden on closing and may be shown again; without that, entries would
// pile up.
void TVantorForm::FormShow(QObject *)
{
    setZoomAndShow(Zoom);
    ReportRunTime1->PrintFields = DesignFields;
    MasterListBox->clear();
    DetailListBox->clear();
    for (const TPrintFields &f : DesignFields) {
        // The marker written into a cell is made from the displayed name, so a field without one
        // cannot be offered. It still reaches the runtime, which gets the full array above.
        if (f.DisplayName.isEmpty())
            continue;
        // The two tests are independent: a field may appear in both lists, in one or in neither.
        if (f.InMasterList)
            MasterListBox->addItem(f.DisplayName);
        if (f.InDetailList)
            DetailListBox->addItem(f.DisplayName);
    }
    ReportRunTime1->ClearSetData();
    // An empty specification adds no line. A master specification of "A" becomes the line
    // "SetDataSet(A);", and the master line goes in before the detail line.
    if (!MasterDataSetSpec.isEmpty())
        ReportRunTime1->AddSetDataLine(QStringLiteral("SetDataSet(") + MasterDataSetSpec + QStringLiteral(");"));
    if (!DetailDataSetSpec.isEmpty())
        ReportRunTime1->AddSetDataLine(QStringLiteral("SetDataSet(") + DetailDataSetSpec + QStringLiteral(");"));
}

// Asks about unsaved work. When nothing changed, or the answer is No, canClose keeps the value it
// came in with. Yes lets the window close only if SaveTemplate succeeds, so a cancelled file
// dialog or a failed write keeps the design on screen. Any other answer cancels the closing.
void TVantorForm::FormCloseQuery(QObject *, bool &canClose)
{
    // Text typed into a cell and edges dragged with the mouse change the table too.
    if (Saved && ReportControl1->TemplateBytes() != m_savedTable)
        Saved = false;
    if (Saved)
        return;
    const int answer = ui::messageBox(this, QStringLiteral("保存报表按“是”，不保存报表按“否”，取消本次操作按“取消”"),
                                      QStringLiteral("注意"), ui::MessageIcon::Warning, ui::mbYesNoCancel);
    if (answer == ui::mrYes)
        canClose = SaveTemplate();
    else if (answer != ui::mrNo)
        canClose = false;
}

// Sets the flag and the snapshot together, since FormCloseQuery relies on both. Call it once the
// control holds the table that was stored or loaded; a change made to the table afterwards shows
// up as unsaved.
void TVantorForm::markSaved()
{
    Saved = true;
    m_savedTable = ReportControl1->TemplateBytes();
}

// The window is hidden rather than destroyed, so its public fields can still be read after it has
// closed.
void TVantorForm::FormClose(QObject *, ui::CloseAction &action)
{
    action = ui::caHide;
}

// Once the form is created, every resize fits the page to the window again, which replaces a zoom
// chosen with the zoom buttons. Earlier resizes are passed to the base class alone.
void TVantorForm::resizeEvent(QResizeEvent *e)
{
    ui::Form::resizeEvent(e);
    if (created())
        ZoomToWindow();
}

// ---------------------------------------------------------------------------------------------
// Zoom and placing the sheet

void TVantorForm::setZoomAndShow(int zoom)
{
    // The cell editor is closed first, as it was placed for the old zoom. The control stays hidden
    // while it is scaled and moved, so the steps in between are not seen.
    ReportControl1->CloseCellEditor();
    ReportControl1->hide();
    ReportControl1->SetZoom(zoom);
    // The control may adjust the requested value. Reading it back keeps Zoom equal to what is
    // shown, so the next step of 10 starts from there. Recentre follows because it needs the new
    // size of the control.
    Zoom = ReportControl1->Zoom();
    Recentre();
    ReportControl1->show();
}

// Places the page on the grey sheet and sizes the sheet to match. It measures the control as it is
// now, so it has to run after a change of zoom.
void TVantorForm::Recentre()
{
    QWidget *sheet = ScrollBox1->widget();
    const int boxWidth = ScrollBox1->viewport()->width();
    const int w = ReportControl1->width(), h = ReportControl1->height();
    // Centres the page with at least 5 pixels on the left. With a viewport 800 wide and a page 600
    // wide, left is (800 - 600 - 20) / 2 = 90. A page too wide for the window starts at 5 and is
    // scrolled.
    const int left = width() > w + 20 ? std::max(5, (boxWidth - w - 20) / 2) : 5;
    // The height works from the form, less 150 pixels. A form 1000 high with a page 700 high
    // leaves (1000 - 150 - 700) / 2 = 75, so top is 80; without spare room top is 5.
    const int spare = (height() - 150 - h) / 2;
    const int top = spare > 0 ? spare + 5 : 5;
    ReportControl1->move(left, top);
    // The sheet is at least as large as the viewport, so the grey fills it, and otherwise large
    // enough to scroll to the page's far edges with a small margin.
    sheet->resize(std::max(boxWidth, left + w + 20), std::max(ScrollBox1->viewport()->height(), top + h + 10));
}

// Returns to full size after a template file was opened or saved under a new name.
void TVantorForm::UpdateOldies()
{
    Zoom = 100;
    setZoomAndShow(100);
}

// Shrinks the page until it fits in both directions, but never enlarges it beyond 100. For a form
// 1000 by 860 and a page 794 by 1123, the height gives 700 / 1123, cut to 62, the width fits and
// gives 100, and the smaller value, 62, is used. Raising the page sizes to at least 1 keeps the
// divisions valid.
void TVantorForm::ZoomToWindow()
{
    const int pageHeight = std::max(1, ReportControl1->PageHeight());
    const int pageWidth = std::max(1, ReportControl1->PageWidth());
    const int a = pageHeight <= height() - 160 ? 100 : int(double(height() - 160) / pageHeight * 100);
    const int b = pageWidth <= width() - 171 ? 100 : int(double(width() - 171) / pageWidth * 100);
    setZoomAndShow(std::min(a, b));
}

void TVantorForm::FitClick()
{
    ReportControl1->CloseCellEditor();
    ZoomToWindow();
}

void TVantorForm::ZoomInClick()
{
    ReportControl1->CloseCellEditor();
    setZoomAndShow(Zoom + 10);
}

void TVantorForm::ZoomOutClick()
{
    ReportControl1->CloseCellEditor();
    // The control keeps the zoom positive.
    setZoomAndShow(Zoom - 10);
}

// ---------------------------------------------------------------------------------------------
// Opening, closing and saving templates

void TVantorForm::OpenTemplateFile(const QString &fileName)
{
    // The modes change only once the file was read: a file that is no template never becomes
    // the target of "保存".
    if (!ReportControl1->LoadTemplateFile(fileName))
        return;
    // CatalogueMode is not touched here. SaveTemplate looks at that flag first, so OpenClick and
    // saveAsFile clear it themselves after calling this method; otherwise saving would still go to
    // the database.
    FileMode = true;
    FileName = fileName;
    markSaved();
    setCaption(fileName);
}

// Loads the template named by TemplateId from the catalogue. It returns false when no body is
// found or the control cannot read it, and CatalogueMode is switched on only after both steps
// succeeded.
bool TVantorForm::LoadCatalogueTemplate()
{
    // Forgets the body of the previous template first, so a failed load does not leave it behind
    // as the comparison value for a later save.
    StoredBody.reset();
    const std::optional<QByteArray> body = ReadTemplateBody(DatabaseName, TemplateTable, TemplateId);
    if (!body) {
        MessageWarn(kNoBody);
        return false;
    }
    if (!ReportControl1->ReadTemplate(*body))
        return false;
    // Keeps the bytes exactly as they were read, not as the control would write them again.
    // SaveTemplate hands them to WriteTemplateBody as the body this design started from.
    StoredBody = body;
    Zoom = 100;
    setZoomAndShow(100);
    CatalogueMode = true;
    markSaved();
    if (!TemplateTitle.isEmpty())
        setCaption(TemplateTitle);
    return true;
}

// Choice 1 opens from the catalogue and choice 2 from a file; any other result leaves the design
// as it is.
void TVantorForm::OpenClick()
{
    const int choice = ChooseQueryOption2(QStringLiteral("打开保存在数据库里的报表模板"),
                                          QStringLiteral("打开保存在其它地方的报表模板"), QStringLiteral("操作选择窗口"));
    if (choice == 1) {
        if (TemplateTable.isEmpty()) {
            MessageWarn(QStringLiteral("没有保存模板的文件或数据表,不能打开报表模板文件"));
            return;
        }
        // The selection window gets the same catalogue, user and colour settings as this window,
        // and they have to be in place before it is shown.
        auto *editor = ui::createForm<TSavePrintTableEditForm>(this);
        FreeForm<TSavePrintTableEditForm> freeEditor{editor};
        editor->PrintIndex = PrintIndex;
        editor->PrintType = PrintType;
        editor->TemplateTable = TemplateTable;
        editor->DatabaseName = DatabaseName;
        editor->WorkDate = WorkDate;
        editor->ImeName = ImeName;
        editor->UserName = UserName;
        editor->BrowseColor = BrowseColor;
        editor->ColorOnFocus = ColorOnFocus;
        editor->EditColor = EditColor;
        editor->SqlType = SqlType;
        if (editor->showModal() != ui::mrOk)
            return;
        // Both results are copied while the dialog still exists. LoadCatalogueTemplate takes them
        // from the members, so they must be set before the call.
        TemplateId = editor->SelectedPrintId();
        TemplateTitle = editor->SelectedPrintName();
        LoadCatalogueTemplate();
    } else if (choice == 2) {
        ui::FileRequest request;
        request.kind = ui::FileRequest::Open;
        request.owner = this;
        request.caption = QStringLiteral("打开Tabrix文件");
        request.filter = QStringLiteral("Tabrix Files (*.Rep *.rep *.REP);;All Files (*)");
        const ui::FileAnswer answer = ui::interaction().fileDialog(request);
        if (!answer.accepted || answer.file().isEmpty())
            return;
        const QString file = answer.file();
        // Drops the last suffix only: "a.b.Rep" gives the title "a.b".
        const QString title = QFileInfo(file).completeBaseName();
        OpenTemplateFile(file);
        // OpenTemplateFile returns nothing, but it sets FileName only after a successful load. A
        // different name here means the file was not read, so title and mode stay unchanged.
        if (FileName != file)
            return;
        TemplateTitle = title;
        UpdateOldies();
        CatalogueMode = false;
    }
}

// Closes the report, not the window, and leaves an empty sheet in file mode. As the file name is
// cleared too, the next save asks for one instead of overwriting the file that was open.
void TVantorForm::CloseClick()
{
    if (ui::messageBox(this, QStringLiteral("确实要关闭报表吗？"), QStringLiteral("提示信息"), ui::MessageIcon::Question,
                       ui::mbOKCancel)
        != ui::mrOk)
        return;
    FileMode = true;
    FileName.clear();
    // The pointer to the current cell is dropped and the editor closed before the table is
    // cleared, so neither refers to a cell that is gone.
    ReportControl1->LastSelectedCell = nullptr;
    ReportControl1->CloseCellEditor();
    ReportControl1->ClearTable();
    ReportControl1->RememberedPageWidth = 0;
    ReportControl1->UpdatePageSize();
    setCaption(kNoReport);
    CatalogueMode = false;
    ZoomToWindow();
}

// Saves to where the design came from. The result tells FormCloseQuery whether the window may
// close: false means that the user backed out or that storing failed, and the design is still in
// the window.
bool TVantorForm::SaveTemplate()
{
    if (!CatalogueMode) {
        if (!FileMode)
            return true;
        // Without a file name the user chooses one; a closed dialog stores nothing.
        if (FileName.isEmpty())
            return saveAsFile();
        ReportControl1->SaveTemplateFile(FileName);
        markSaved();
        return true;
    }
    if (TemplateId.isEmpty()) {
        MessageWarn(QStringLiteral("没有报表模板记录编号,报表模板不能保存"));
        return false;
    }
    if (TemplateTable.isEmpty()) {
        MessageWarn(QStringLiteral("没有保存模板文件的路经或数据表,不能保存报表模板文件"));
        return false;
    }
    const QByteArray bytes = ReportControl1->TemplateBytes();
    try {
        // StoredBody is the body as last read or written by this window. If the stored template
        // was changed in the meantime, the call throws TTemplateChanged and this design is not
        // marked as saved.
        WriteTemplateBody(DatabaseName, TemplateTable, TemplateId, bytes, StoredBody);
    } catch (const TTemplateChanged &) {
        // the design stays in the window, unsaved: "另存为" keeps it as a template of its own
        MessageWarn(RecordChangedText());
        return false;
    } catch (const std::exception &e) {
        MessageWarn(QStringLiteral("报表模板保存过程发生错误"));
        ui::handleException(this, e);
        return false;
    }
    // The next save has to compare with what was just written. With the old body left here, a
    // second save in the same window would be checked against outdated bytes.
    StoredBody = bytes;
    markSaved();
    return true;
}

void TVantorForm::SaveClick()
{
    SaveTemplate();
}

void TVantorForm::SaveAsClick()
{
    const int choice = ChooseQueryOption2(QStringLiteral("将报表模板保存到数据库里"),
                                          QStringLiteral("将报表模板保存到其它地方"), QStringLiteral("操作选择窗口"));
    if (choice == 1)
        saveAsDatabase();
    else if (choice == 2)
        saveAsFile();
}

// Stores the design as a new catalogue entry under a title the user enters; the template opened
// before is not written. The window's own title, id and mode change only after the creation
// succeeded, so a failure leaves the former save target in place.
void TVantorForm::saveAsDatabase()
{
    if (TemplateTable.isEmpty()) {
        MessageWarn(QStringLiteral("没有保存模板文件的路经或数据表,不能保存报表模板文件"));
        return;
    }
    auto *titleForm = ui::createForm<TSavePrintTableForm>(this);
    FreeForm<TSavePrintTableForm> freeTitle{titleForm};
    if (titleForm->showModal() != ui::mrOk) {
        MessageWarn(QStringLiteral("报表模板没有保存到数据库里"));
        return;
    }
    TNewTemplate t;
    t.PrintIndex = PrintIndex;
    t.PrintType = PrintType;
    t.PrintName = titleForm->Title();
    t.TemplateTable = TemplateTable;
    t.Body = ReportControl1->TemplateBytes();
    QString id, error;
    // The two failures are told apart because they concern different steps, the catalogue entry
    // and the template body. For the body, the error text is also shown as a database error.
    switch (CreateTemplate(DatabaseName, t, &id, &error)) {
    case TTemplateWrite::CatalogueFailed:
        MessageWarn(QStringLiteral("报表模板标题保存过程发生错误"));
        return;
    case TTemplateWrite::BodyFailed:
        MessageWarn(QStringLiteral("报表模板保存过程发生错误"));
        ui::handleException(this, core::DatabaseError(error));
        return;
    case TTemplateWrite::Ok:
        break;
    }
    // From here on the window edits the new entry: a plain save goes to its id and is compared
    // with the body just stored.
    TemplateTitle = t.PrintName;
    TemplateId = id;
    StoredBody = t.Body;
    markSaved();
    CatalogueMode = true;
    setCaption(TemplateTitle);
}

// Returns false when the dialog is closed without a file name, which SaveTemplate passes on as not
// saved.
bool TVantorForm::saveAsFile()
{
    ui::FileRequest request;
    request.kind = ui::FileRequest::Save;
    request.owner = this;
    request.caption = QStringLiteral("保存Tabrix文件");
    request.filter = QStringLiteral("Tabrixfile (*.Rep);;All Files (*)");
    request.defaultSuffix = QStringLiteral("Rep");
    if (FileMode)
        request.fileName = FileName;
    const ui::FileAnswer answer = ui::interaction().fileDialog(request);
    if (!answer.accepted || answer.file().isEmpty())
        return false;
    QString file = answer.file();
    // Adds the suffix only where there is none: "list" becomes "list.Rep", while "list.rep" and
    // "v1.2" stay as typed, since "2" counts as a suffix.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".Rep");
    ReportControl1->SaveTemplateFile(file);
    markSaved();
    // Reading the file back also sets FileMode, FileName and the caption, so there is one place
    // where a file becomes the save target.
    OpenTemplateFile(file);
    UpdateOldies();
    CatalogueMode = false;
    return true;
}

void TVantorForm::PageSetupClick()
{
    if (ShowDesignerPageSetup() == ui::mrOk)
        changed();
}

// The dialog works directly on this window's report control, so the control must be assigned
// before LoadFromControl reads it. The modal result is computed before freeForm destroys the
// dialog, which makes returning it from here valid.
int TVantorForm::ShowDesignerPageSetup()
{
    auto *form = ui::createForm<TMarginkForm>(this, TPelwinCreate{});
    FreeForm<TMarginkForm> freeForm{form};
    form->ReportControl = ReportControl1;
    form->ZoomToWindow = [this] { ZoomToWindow(); };
    form->LoadFromControl();
    return form->showModal();
}

// Goes through close(), so leaving by menu, button or shortcut asks about unsaved work in
// FormCloseQuery.
void TVantorForm::ExitClick()
{
    close();
}

// ---------------------------------------------------------------------------------------------
// Table commands

bool TVantorForm::HasCurrentCell() const
{
    // A current cell need not be part of the selection. Commands that write to the selection
    // therefore test IsCellSelected or SelectionMark where that matters.
    return ReportControl1->LastSelectedCell != nullptr;
}

void TVantorForm::NewTableClick()
{
    auto *form = ui::createForm<TfrmNewTable>(this);
    FreeForm<TfrmNewTable> freeForm{form};
    if (form->showModal() != ui::mrOk)
        return;
    const int columns = form->Columns();
    const int rows = form->Rows();
    // Taken before the table is built, because afterwards the line count no longer tells whether
    // the sheet was empty.
    const bool empty = ReportControl1->LineCount() == 0;
    // The cells share the page width: build at full size, then show at the window's zoom.
    const int zoom = Zoom;
    // An existing table keeps its zoom; only an empty sheet is switched to full size for building
    // and set back afterwards.
    if (empty)
        ReportControl1->SetZoom(100);
    ReportControl1->BuildNewTable(columns, rows);
    if (empty)
        setZoomAndShow(zoom);
    if (empty && ReportControl1->LineCount() > 0) {
        // A first table starts a file design: SaveTemplate then takes the file branch and asks for
        // a name if there is none. Lines added to an existing table leave the mode alone, and the
        // byte comparison in FormCloseQuery notices them.
        FileMode = true;
        CatalogueMode = false;
        // Saved keeps its value: an untouched new table asks nothing when the window closes.
        if (Saved)
            m_savedTable = ReportControl1->TemplateBytes();
    }
}

void TVantorForm::InsertLineClick()
{
    ReportControl1->InsertLineBefore();
    changed();
}

void TVantorForm::AppendLineClick()
{
    // Without a current cell the command does nothing and reports no change.
    if (!HasCurrentCell())
        return;
    ReportControl1->AppendLine();
    changed();
}

void TVantorForm::DeleteLineClick()
{
    ReportControl1->DeleteSelectedLines();
    changed();
}

void TVantorForm::InsertCellClick()
{
    ReportControl1->InsertCellBefore();
    changed();
}

void TVantorForm::AppendCellClick()
{
    ReportControl1->AppendCell();
    changed();
}

void TVantorForm::DeleteCellClick()
{
    ReportControl1->DeleteSelectedCells();
    changed();
}

void TVantorForm::MergeClick()
{
    ReportControl1->MergeSelectedCells();
    changed();
}

// Splits the current cell into the number of columns chosen in the dialog. Cancelling leaves the
// table and its saved state untouched.
void TVantorForm::VSplitClick()
{
    if (!HasCurrentCell())
        return;
    auto *form = ui::createForm<TVSplitForm>(this);
    FreeForm<TVSplitForm> freeForm{form};
    if (form->showModal() != ui::mrOk)
        return;
    ReportControl1->SplitCellColumns(form->Parts());
    changed();
}

void TVantorForm::UnmergeClick()
{
    ReportControl1->UnmergeCell();
    // After the split the selected cells get the font shown in the toolbar.
    ApplyToolbarFont();
    changed();
}

// The dialog is filled from the current cell, but its answer is applied to the whole selection, so
// selected cells with other borders take on the same ones.
void TVantorForm::BorderClick()
{
    if (!HasCurrentCell()) {
        warnBox(this, QStringLiteral("请选择单元格!!!"), QStringLiteral("警告"));
        return;
    }
    auto *form = ui::createForm<TBorderForm>(this);
    FreeForm<TBorderForm> freeForm{form};
    form->LoadCell(*ReportControl1->LastSelectedCell);
    if (form->showModal() != ui::mrOk)
        return;
    // The four switches and the four widths are both passed in the order left, top, right, bottom;
    // keep the two sequences aligned.
    ReportControl1->SetSelectionBorders(form->LeftCheck->isChecked(), form->TopCheck->isChecked(),
                                        form->RightCheck->isChecked(), form->BottomCheck->isChecked(),
                                        form->LeftWidth->value(), form->TopWidth->value(), form->RightWidth->value(),
                                        form->BottomWidth->value());
    changed();
}

void TVantorForm::DiagonalClick()
{
    if (!HasCurrentCell())
        return;
    auto *form = ui::createForm<TDiagonalForm>(this);
    FreeForm<TDiagonalForm> freeForm{form};
    if (form->showModal() != ui::mrOk)
        return;
    ReportControl1->SetSelectionDiagonals(form->Diagonals());
    changed();
}

void TVantorForm::FontClick()
{
    // The font goes to the selection, so a selection is required here rather than a current cell.
    if (!ReportControl1->SelectionMark) {
        warnBox(this, QStringLiteral("请选择单元格!!!"), QStringLiteral("提示信息"));
        return;
    }
    const print::LogFont current = ReportControl1->CurrentFont();
    // The dialog starts from the font that draws the cell's face.
    QFont start(print::mappedFamily(current.faceName()));
    // A template height of -16 gives 16 * 72 / 96 = 12 points. A height of 0 would give 0, which
    // Qt does not accept as a point size, hence the lower limit of 1.
    start.setPointSize(std::max(1, pointsOf(current)));
    start.setBold(current.bold());
    start.setItalic(current.italic != 0);
    start.setUnderline(current.underline != 0);
    QFontDialog dialog(start, this);
    dialog.setWindowTitle(QStringLiteral("字体"));
    dialog.setOption(QFontDialog::ScalableFonts, true);
    if (ui::interaction().runModal(&dialog) != QDialog::Accepted)
        return;
    const QFont chosen = dialog.currentFont();
    // QFont reports -1 points when its size was set in pixels; 9 is used then, as in ToolbarFont.
    print::LogFont font = print::logFontFor(chosen.family(), chosen.pointSize() > 0 ? chosen.pointSize() : 9,
                                            chosen.bold(), chosen.italic(), chosen.underline());
    // logFontFor has no argument for strike-out, so it is carried over separately.
    font.strikeOut = chosen.strikeOut() ? 1 : 0;
    ReportControl1->SetSelectionFont(font);
    changed();
}

void TVantorForm::ColorClick()
{
    if (!ReportControl1->SelectionMark) {
        warnBox(this, QStringLiteral("请选择单元格!!!"), QStringLiteral("提示信息"));
        return;
    }
    auto *form = ui::createForm<TColorForm>(this);
    FreeForm<TColorForm> freeForm{form};
    if (form->showModal() != ui::mrOk)
        return;
    ReportControl1->SetSelectionColours(form->TextColor(), form->BackColor());
    changed();
}

void TVantorForm::PictureClick()
{
    if (!HasCurrentCell()) {
        warnBox(this, kChooseCell, QStringLiteral("提示信息"));
        return;
    }
    ui::FileRequest request;
    request.kind = ui::FileRequest::Open;
    request.owner = this;
    request.caption = QStringLiteral("打开图片文件");
    request.filter = QStringLiteral("Bitmaps (*.bmp *.jpg *.jpeg *.ico);;*.bmp (*.bmp);;*.jpg (*.jpg);;"
                                    "*.jpeg (*.jpeg);;*.ico (*.ico)");
    const ui::FileAnswer answer = ui::interaction().fileDialog(request);
    if (!answer.accepted || answer.file().isEmpty())
        return;
    try {
        // The picture goes into the current cell alone, not into every selected cell.
        ReportControl1->LoadCellPicture(ReportControl1->LastSelectedCell, answer.file());
    } catch (const std::exception &) {
        // A file that is no picture leaves the cell as it was.
    }
    changed();
}

void TVantorForm::ClearPictureClick()
{
    if (!HasCurrentCell()) {
        warnBox(this, kChooseCell, QStringLiteral("提示信息"));
        return;
    }
    ReportControl1->ClearCellPicture(ReportControl1->LastSelectedCell);
    ReportControl1->update();
    changed();
}

// ---------------------------------------------------------------------------------------------
// Fields, functions, fonts, alignment and formats

void TVantorForm::insertMarker(const QString &text)
{
    // The callers have made sure that there is a current cell; it is not tested again. The text is
    // written to that cell and to the selection, so every selected cell receives the same marker,
    // and then the toolbar's font.
    ReportControl1->LastSelectedCell->SetCellText(text);
    ReportControl1->SetSelectionText(text);
    ApplyToolbarFont();
    ReportControl1->update();
    changed();
}

// Writes the chosen field into the selected cells as a marker. It tests for a current cell, then a
// chosen field, then that the cell is selected, and each failure has its own message. With open
// "{" and close "}", the field "金额" becomes "{金额}".
void TVantorForm::insertField(TZQListBox *list, const QString &open, const QString &close)
{
    if (!HasCurrentCell()) {
        warnBox(this, kChooseCell, QStringLiteral("提示信息"));
        return;
    }
    QListWidgetItem *chosen = list->currentItem();
    // A Qt list can keep a current item that is no longer selected, so the highlighted state is
    // tested as well.
    if (!chosen || !chosen->isSelected()) {
        MessageWarn(QStringLiteral("没有选择数据字段"));
        return;
    }
    if (!ReportControl1->IsCellSelected(ReportControl1->LastSelectedCell)) {
        MessageWarn(QStringLiteral("请先选择单元格"));
        return;
    }
    insertMarker(open + chosen->text() + close);
}

// Braces mark a master field and square brackets, used in DetailFieldClick, mark a detail field.
// The field lists are the same kind of control, so the brackets alone keep the two apart in the
// template.
void TVantorForm::MasterFieldClick()
{
    insertField(MasterListBox, QStringLiteral("{"), QStringLiteral("}"));
}

void TVantorForm::DetailFieldClick()
{
    insertField(DetailListBox, QStringLiteral("["), QStringLiteral("]"));
}

// Writes a variable or function in angle brackets: "Sum()" becomes "<Sum()>". Without a selected
// current cell it returns without a message, unlike the field buttons.
void TVantorForm::LsumChange()
{
    if (!HasCurrentCell() || !ReportControl1->IsCellSelected(ReportControl1->LastSelectedCell))
        return;
    const QString chosen = Lsum->text();
    if (chosen.isEmpty())
        return;
    insertMarker(QStringLiteral("<") + chosen + QStringLiteral(">"));
}

// Builds the complete font from the toolbar's present state. The size box accepts free text, so
// anything that is not a positive whole number, such as "0", "abc" or "10.5", counts as 9.
print::LogFont TVantorForm::ToolbarFont() const
{
    bool ok = false;
    int points = fontsize->text().trimmed().toInt(&ok);
    if (!ok || points <= 0)
        points = 9;
    return print::logFontFor(fontbox->text(), points, bold->isChecked(), italic->isChecked(), underline->isChecked());
}

void TVantorForm::ApplyToolbarFont()
{
    ReportControl1->SetSelectionFont(ToolbarFont());
}

// Applies the whole toolbar font, not just the attribute that was changed: pressing bold also
// gives every selected cell the face and size shown. The flag stops this while UpdateToolbar or
// FormCreate sets the boxes.
void TVantorForm::FontChange()
{
    if (m_updatingToolbar || !HasCurrentCell())
        return;
    ApplyToolbarFont();
    changed();
}

void TVantorForm::AlignmentClick()
{
    if (m_updatingToolbar)
        return;
    // Codes 0, 1 and 2 follow the button order left, centre, right and top, middle, bottom; 3
    // means that no button of the group is down. With only the centre button down, the call gets 1
    // and 3.
    const int horizontal = right1->isChecked() ? 2 : center1->isChecked() ? 1 : left1->isChecked() ? 0 : 3;
    const int vertical = bottom1->isChecked() ? 2 : medium1->isChecked() ? 1 : top1->isChecked() ? 0 : 3;
    ReportControl1->SetSelectionAlignment(horizontal, vertical);
    changed();
}

void TVantorForm::DisplayFormatChange()
{
    if (m_updatingToolbar || !HasCurrentCell())
        return;
    // Only an item of the list is a format; other typed text is not applied.
    const int index = CellDispFormt->findText(CellDispFormt->text());
    if (index < 0)
        return;
    ReportControl1->SetSelectionDisplayFormat(CellDispFormt->itemText(index));
    changed();
}

// Shows the attributes of the current cell in the toolbar. The update flag must be set before the
// first box changes, otherwise FontChange would write a half-updated font back to the selection.
// Without a current cell the toolbar keeps what it shows.
void TVantorForm::UpdateToolbar()
{
    TReportCell *cell = ReportControl1->LastSelectedCell;
    if (!cell)
        return;
    m_updatingToolbar = true;
    FontPanel->setEnabled(false);
    // Presses the button whose position equals the code, the reverse of AlignmentClick, so the
    // button order in both calls must stay as it is. A code outside 0 to 2 matches none and leaves
    // the group unchanged.
    auto setGroup = [](std::initializer_list<ui::SpeedButton *> buttons, int code) {
        int i = 0;
        for (ui::SpeedButton *b : buttons) {
            if (i == code)
                b->setChecked(true);
            ++i;
        }
    };
    setGroup({left1, center1, right1}, cell->FHorzAlign);
    setGroup({top1, medium1, bottom1}, cell->FVertAlign);
    const print::LogFont &f = cell->FLogFont;
    italic->setChecked(f.italic != 0);
    underline->setChecked(f.underline != 0);
    // Only the exact weight 700 shows as bold; a cell with weight 600, for example, appears with
    // the button up.
    bold->setChecked(f.weight == 700);
    // A face that is not in the list leaves the previous one showing in the box.
    const int face = fontbox->findText(f.faceName());
    if (face >= 0)
        fontbox->setItemIndex(face);
    // Set as text, so a size that is not in the list can be shown too: a height of -24 reads 24 *
    // 72 / 96 = 18.
    fontsize->setText(QString::number(pointsOf(f)));
    CellDispFormt->setText(cell->FCellDispformat);
    FontPanel->setEnabled(true);
    m_updatingToolbar = false;
}

// ---------------------------------------------------------------------------------------------
// Preview and print

void TVantorForm::runReport(bool preview)
{
    // Preview needs an installed printer as well, so the test comes before the two ways part.
    if (!print::PrinterAvailable()) {
        warnBox(this, QStringLiteral("未安装打印机"), QStringLiteral("提示信息"));
        return;
    }
    TReportRunTime *rt = ReportRunTime1;
    rt->PrintFields = DesignFields;
    // The runtime gets the bytes of the design in the control, so unsaved edits are included and
    // nothing has to be stored first. If it cannot load them, nothing is printed.
    if (!rt->LoadTemplateStream(ReportControl1->TemplateBytes()))
        return;
    // Print uses the list query as the preview does, whatever ran before it.
    rt->DefaultDataSet = ListQuery.data();
    // Supplies the value for the "单位名称" entry that the function list offers.
    rt->SetVarValue(QStringLiteral("单位名称"), CompanyValue);
    rt->ReportName = TemplateTitle;
    // Created after the template is loaded and destroyed at the end of the function, so it spans
    // the whole preview or print run over the list query and the runtime's data sets.
    TReportRowsKeeper keep(ListQuery.data(), rt->SetDataSets());
    if (preview)
        rt->PreviewReport(true);
    else
        rt->PrintReport(true);
}

void TVantorForm::PreviewClick()
{
    runReport(true);
}

void TVantorForm::PrintClick()
{
    runReport(false);
}
