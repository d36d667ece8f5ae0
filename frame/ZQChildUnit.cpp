/*
 * Ties a form to the main window, the database and the rights table. Attach keeps the form's own
 * event handlers, puts the companion's in their place and styles the controls; the companion's
 * handlers then do their part and pass the event on to the kept ones. ShowChild, HandleMessage and
 * OwnerCloseQuery report to the main window by posting the form's handle, and m_handle is -1
 * before Attach and again after the close report, which stops further show and hide reports. The
 * rights functions stand apart from this and work on the database alone.
 */
#include "frame/ZQChildUnit.h"

#include "components/ZQDBGridUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQLEditUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "lib/FindFormUnit.h"
#include "lib/FindSimpleFormUnit.h"
#include "lib/ZQFun.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "platform/dbui/DBControls.h"
#include "platform/dbui/DBGrid.h"
#include "platform/ui/Component.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

#include <QApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <cmath>

// The position in this list is the byte index in ReadUserRights and the column argument of
// GetRight and SetRight, so a changed order changes which right each index means. The list is
// built once, on the first call.
const QStringList &RightColumnNames()
{
    static const QStringList names{
        QStringLiteral("ADD_RIGHT"), QStringLiteral("EDIT_RIGHT"), QStringLiteral("DElETE_RIGHT"),
        QStringLiteral("BROWSE_RIGHT"), QStringLiteral("PRINT_RIGHT"), QStringLiteral("VERIFY_RIGHT"),
        QStringLiteral("CURRENCY_RIGHT")};
    return names;
}

// Goes from group name to group id, from program name to program id, and from both ids and the
// user to one rights row. With 是 in ADD_RIGHT and 否 in the other columns the result is
// 1,0,0,0,0,0,0 and a final 1 for the row found.
void ReadUserRights(const QString &databaseName, const QString &groupName, const QString &programName,
                    TUserRights &rights, const QString &userId, QWidget *boxOwner)
{
    // Cleared first, so each early return below leaves nothing granted.
    rights.fill(0);
    const QString group = QueryValue(databaseName,
        QStringLiteral("SELECT COMPOSE_ID FROM SYS_COMPOSE_TABLE WHERE COMPOSE_NAME = :NAME"),
        {{QStringLiteral("NAME"), groupName}});
    if (group.trimmed().isEmpty()) {
        MessageWarnTo(boxOwner, groupName + QStringLiteral("程序组找不到"));
        return;
    }
    // The id arrives as text, so it is turned into a number and rounded to an int for the next
    // query.
    const int groupId = qRound(StrToMoney(group));
    // The program is looked up inside its group, so the same program name may stand in two groups
    // with different ids.
    const QString program = QueryValue(databaseName,
        QStringLiteral("SELECT PROGRAM_ID FROM SYS_PROGRAM_TABLE WHERE PROGRAM_NAME = :NAME AND COMPOSE_ID = :GROUP"),
        {{QStringLiteral("NAME"), programName}, {QStringLiteral("GROUP"), groupId}});
    if (program.trimmed().isEmpty()) {
        MessageWarnTo(boxOwner, programName + QStringLiteral("程序找不到"));
        return;
    }
    const int programId = qRound(StrToMoney(program));
    std::unique_ptr<db::Query> q = OpenSql(databaseName,
        QStringLiteral("SELECT ADD_RIGHT, EDIT_RIGHT, DElETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, "
                       "CURRENCY_RIGHT FROM SYS_RIGHT_TABLE WHERE COMPOSE_ID = :GROUP AND PROGRAM_ID = :PROGRAM "
                       "AND USE_ID = :USER"),
        {{QStringLiteral("GROUP"), groupId}, {QStringLiteral("PROGRAM"), programId}, {QStringLiteral("USER"), userId}});
    // No row gives no message. Byte 7 stays 0, which tells this case from a row that grants
    // nothing.
    if (q->isEmpty())
        return;
    // Just the text 是 grants a right; a null, an empty or any other value counts as 0. The loop
    // stops before byte 7, which has no column.
    for (int i = 0; i < 7; ++i)
        rights[size_t(i)] = q->fieldValue(RightColumnNames()[i]).toString().trimmed() == QStringLiteral("是") ? 1 : 0;
    rights[7] = 1;
}

namespace {

// The font by language: 宋体 9 for "GB", else 新細明體 10; keepSize leaves the size alone.
QFont languageFont(QFont f, const QString &language, bool keepSize)
{
    const int oldSize = f.pointSize();
    if (language == QStringLiteral("GB")) {
        f.setFamily(QStringLiteral("宋体"));
        f.setPointSize(9);
    } else {
        f.setFamily(QStringLiteral("新細明體"));
        f.setPointSize(10);
    }
    // With keepSize a 14 point font under "GB" becomes 宋体 14 instead of 宋体 9. Qt reports -1 for a
    // font sized in pixels; the size set above then stands.
    if (keepSize && oldSize > 0)
        f.setPointSize(oldSize);
    return f;
}

void applyLanguageFont(QWidget *w, const QString &language, bool keepSize = false)
{
    // Starts from the widget's present font, so bold or italic survive and just the family and
    // size change.
    w->setFont(languageFont(w->font(), language, keepSize));
}

// The three colours of an edit-family control.
void paint(TZQEditFamily *e, QWidget *w, ui::Color focus, ui::Color notFocus, ui::Color colour)
{
    // The same control comes in twice: as the edit family, which holds the two focus colours, and
    // as the widget that is coloured now.
    e->ColorOnFocus = focus;
    e->ColorNotOnFocus = notFocus;
    SetControlColor(w, colour);
}

// Round half to even.
int roundEven(double v) { return int(std::nearbyint(v)); }

} // namespace

// Without an owner the companion is still built, but Attach and ShowChild then do nothing.
TZQChild::TZQChild(ui::Form *owner) : QObject(owner), m_owner(owner)
{
    if (owner) {
        // Both the form's components and its Qt children are searched, since a companion may be
        // listed in one and not the other. This object is already a Qt child through the base
        // constructor, so it has to skip itself.
        for (QObject *c : ui::components(owner))
            if (c != this && ui::is<TZQChild>(c))
                throw core::InvalidOperation(QStringLiteral("TZQChild控件只能有一个"));
        for (QObject *c : owner->children())
            if (c != this && ui::is<TZQChild>(c))
                throw core::InvalidOperation(QStringLiteral("TZQChild控件只能有一个"));
        setObjectName(QStringLiteral("ZQChild"));
        ui::setOwner(this, owner);
    }
}

TZQChild::~TZQChild() = default;

// Set the colours, Language, SqlType and DataBaseName before this call, because ApplyLook reads
// them at its end. Call it once: a second call would keep the companion's own handlers as the old
// ones, and the key handlers would then call themselves without end. A handler assigned to the
// form later replaces the companion's instead of being chained.
void TZQChild::Attach()
{
    if (!m_owner)
        return;
    m_handle = ui::handleOf(m_owner);
    m_hideMessage = ui::registerWindowMessage(TZQHideFormMessageName);
    m_showMessage = ui::registerWindowMessage(TZQShowFormMessageName);
    m_closeMessage = ui::registerWindowMessage(TZQCloseFormMessageName);
    // Lets the form see a key before the focused control does; the focus moves in OwnerKeyDown
    // depend on it.
    m_owner->setKeyPreview(true);
    m_oldKeyDown = m_owner->OnKeyDown;
    m_owner->OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { OwnerKeyDown(s, k, m); };
    m_oldKeyPress = m_owner->OnKeyPress;
    m_owner->OnKeyPress = [this](QObject *s, QChar &k) { OwnerKeyPress(s, k); };
    m_oldCloseQuery = m_owner->OnCloseQuery;
    m_owner->OnCloseQuery = [this](QObject *s, bool &c) { OwnerCloseQuery(s, c); };
    m_oldDestroy = m_owner->OnDestroy;
    m_owner->OnDestroy = [this](QObject *s) { OwnerDestroy(s); };
    m_oldShow = m_owner->OnShow;
    m_owner->OnShow = [this](QObject *s) { OwnerShow(s); };
    ApplyLook(m_owner);
}

// Walks the form's components and sets each by its type, with the tag choosing a variant. In the
// edit controls that look at the tag, 3 gives the label colour, 100 the edit colours and 10 keeps
// the font size. The form need not be the companion's own; the settings used are this companion's.
void TZQChild::ApplyLook(ui::Form *form)
{
    if (!form)
        return;
    const ui::Color look = Color;
    for (QObject *c : ui::components(form)) {
        const int t = ComponentTag(c);
        if (auto *q = dynamic_cast<TZQQuery *>(c)) {
            q->SqlType = SqlType;
            q->ColorOnFocus = look;
        }
        if (auto *f = dynamic_cast<TFindFormDialog *>(c))
            f->SqlType = SqlType;
        if (auto *f = dynamic_cast<TFindSimpleFormDialog *>(c))
            f->SqlType = SqlType;
        // Points each query on the form, whatever its kind, at the companion's database.
        if (auto *q = dynamic_cast<db::Query *>(c))
            q->setDatabaseName(DataBaseName);
        // The grid types form one chain, so a grid that matches an earlier type is not styled
        // again by a later branch.
        if (auto *grid = dynamic_cast<TZQDBGrid *>(c)) {
            grid->ColorOnFocus = look;
            ui::setWidgetColor(grid, look);
            grid->setCursor(Qt::PointingHandCursor);
            if (t == 100) {
                // A bare list: whole rows selected and always shown, nothing else.
                grid->setSelectionBehavior(QAbstractItemView::SelectRows);
                grid->horizontalHeader()->hide();
                grid->verticalHeader()->hide();
                grid->setShowGrid(false);
                grid->setTabKeyNavigation(false);
                grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
                grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            } else {
                grid->horizontalHeader()->show();
                grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
                grid->setShowGrid(true);
                grid->setTabKeyNavigation(true);
            }
            applyLanguageFont(grid, Language);
            // The header has a font of its own and has to be set separately.
            applyLanguageFont(grid->horizontalHeader(), Language);
        } else if (auto *grid = dynamic_cast<TZQNDBGrid *>(c)) {
            grid->ColorOnFocus = look;
            ui::setWidgetColor(grid, look);
            grid->setCursor(Qt::PointingHandCursor);
            // Tag 100 leaves this grid's font as the form set it.
            if (t != 100) {
                applyLanguageFont(grid, Language);
                applyLanguageFont(grid->horizontalHeader(), Language);
            }
        } else if (auto *grid = dynamic_cast<dbui::DBGrid *>(c)) {
            ui::setWidgetColor(grid, look);
            grid->setCursor(Qt::PointingHandCursor);
            if (t != 100)
                applyLanguageFont(grid, Language);
        }
        if (auto *tree = dynamic_cast<ui::TreeView *>(c)) {
            ui::setWidgetColor(tree, look);
            applyLanguageFont(tree, Language);
        }
        // A label with a tag other than 0 keeps its own font.
        if (auto *label = dynamic_cast<ui::Label *>(c); label && t == 0)
            applyLanguageFont(label, Language);
        if (auto *e = dynamic_cast<TZQEdit *>(c)) {
            // Tag 3 gives the same colour with and without focus, so the field looks like a label.
            // Tag 100 takes ColorOnFocus when focused and EditColor otherwise.
            if (t == 3) {
                paint(e, e, LabelColor, LabelColor, LabelColor);
            } else if (t == 100) {
                paint(e, e, ColorOnFocus, EditColor, EditColor);
            } else {
                paint(e, e, look, look, look);
            }
            applyLanguageFont(e, Language, t == 10);
        }
        if (auto *e = dynamic_cast<TZQListBox *>(c)) {
            t == 100 ? paint(e, e, ColorOnFocus, EditColor, EditColor) : paint(e, e, look, look, look);
            applyLanguageFont(e, Language);
        }
        if (auto *e = dynamic_cast<TZQComboBox *>(c)) {
            t == 100 ? paint(e, e, ColorOnFocus, EditColor, EditColor) : paint(e, e, look, look, look);
            applyLanguageFont(e, Language);
        }
        // Tested before the general combo type, so that a data-bound combo takes the plain look
        // whatever its tag.
        if (auto *e = dynamic_cast<TZQDBComboEdit *>(c)) {
            paint(e, e, look, look, look);
            applyLanguageFont(e, Language);
        } else if (auto *e2 = dynamic_cast<TZQCustomComboEdit *>(c)) {
            t == 100 ? paint(e2, e2, ColorOnFocus, EditColor, EditColor) : paint(e2, e2, look, look, look);
            applyLanguageFont(e2, Language, t == 10);
        }
        if (auto *e = dynamic_cast<TZQLDBComboEdit *>(c)) {
            paint(e, e, look, look, look);
            applyLanguageFont(e, Language);
            // Read after the language font was applied, so the button gets the same font as the
            // field. In the branch below the button's own font is converted instead.
            QFont f = e->font();
            e->SetButtonFont(f);
        } else if (auto *e2 = dynamic_cast<TZQLCustomComboEdit *>(c)) {
            t == 100 ? paint(e2, e2, ColorOnFocus, EditColor, EditColor) : paint(e2, e2, look, look, look);
            applyLanguageFont(e2, Language, t == 10);
            e2->SetButtonFont(languageFont(e2->ButtonFont(), Language, t == 10));
        }
        if (auto *e = dynamic_cast<TZQDBEdit *>(c)) {
            if (t == 3)
                paint(e, e, LabelColor, LabelColor, LabelColor);
            else
                paint(e, e, look, look, look);
            applyLanguageFont(e, Language, t == 10);
        }
        if (auto *e = dynamic_cast<TZQDBComboBox *>(c)) {
            paint(e, e, look, look, look);
            applyLanguageFont(e, Language);
        }
        if (auto *e = dynamic_cast<TZQDBLookupComboBox *>(c)) {
            paint(e, e, look, look, look);
            applyLanguageFont(e, Language);
        }
        if (auto *e = dynamic_cast<TZQDBLookupListBox *>(c)) {
            paint(e, e, look, look, look);
            applyLanguageFont(e, Language);
        }
        if (auto *ds = dynamic_cast<TZQDataSource *>(c)) {
            ds->BrowseColor = look;
            ds->EditColor = EditColor;
        }
    }
}

// Turns Enter, Down and Up into focus moves, as far as EnterMove and Options allow. The form's own
// handler sees the key in either case, and a key that moved the focus is cleared afterwards.
void TZQChild::OwnerKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    bool moved = false;
    if (EnterMove && Options != 0 && m_owner) {
        QWidget *active = m_owner->activeControl();
        // Grids and memos use the arrow keys for their own rows and lines, so Up and Down are left
        // to them.
        auto isGridOrMemo = [](QWidget *w) {
            return dynamic_cast<dbui::DBGrid *>(w) || dynamic_cast<QPlainTextEdit *>(w);
        };
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if ((enter && (Options & moEnter)) || (key == Qt::Key_Down && (Options & moUpDn))) {
            if (key == Qt::Key_Down) {
                if (!isGridOrMemo(active)) {
                    m_owner->selectNext(true);
                    moved = true;
                }
            } else {
                bool stay = false;
                TZQEditFamily *family = nullptr;
                if (auto *e = dynamic_cast<TZQEdit *>(active))
                    family = e;
                else if (auto *e = dynamic_cast<TZQDBEdit *>(active))
                    family = e;
                else if (auto *e = dynamic_cast<TZQCustomComboEdit *>(active))
                    family = e;
                else if (auto *e = dynamic_cast<TZQLCustomComboEdit *>(active))
                    family = e;
                // The field's OnSelect may set stay to true; the focus then remains and the key is
                // not cleared.
                if (family && family->OnSelect)
                    family->OnSelect(stay);
                // Enter has to reach a DBMemo to start a new line. A grid, on the other hand, is
                // left on Enter.
                if (!stay && !dynamic_cast<dbui::DBMemo *>(active)) {
                    m_owner->selectNext(true);
                    moved = true;
                }
            }
        } else if (key == Qt::Key_Up && (Options & moUpDn)) {
            if (!isGridOrMemo(active)) {
                m_owner->selectNext(false);
                moved = true;
            }
        }
    }
    // Runs after the focus move but before the key is cleared, so the form's handler still gets
    // the real key. If it changes the key to something else, that value is kept.
    ui::fire(m_oldKeyDown, sender, key, shift);
    // The key that moved the focus must not also reach the control that now has it (Enter would
    // click a focused button).
    if (moved && key != 0 && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up
                              || key == Qt::Key_Down))
        key = 0;
}

void TZQChild::OwnerKeyPress(QObject *sender, QChar &key)
{
    ui::fire(m_oldKeyPress, sender, key);
}

// Returns true when the dataset may be left, which includes a null pointer; during an insert or
// edit it warns and returns false.
bool TZQChild::CheckPosted(db::Query *dataSet)
{
    if (dataSet && (dataSet->state() == db::dsInsert || dataSet->state() == db::dsEdit)) {
        MessageWarn(QStringLiteral("必须先保存或取消新增的数据或修改后的数据"));
        return false;
    }
    return true;
}

// Asks the form's queries first, then the form's own handler, and reports the close when none of
// them refused. The first refusal ends the check, so the user sees one warning and not one for
// each query.
void TZQChild::OwnerCloseQuery(QObject *sender, bool &canClose)
{
    for (db::Query *q : ui::componentsOf<db::Query>(m_owner)) {
        canClose = true;
        // A query with a tag other than 0 is exempt and may still be in edit when the form closes.
        if (ui::tag(q) == 0)
            canClose = CheckPosted(q);
        if (!canClose)
            return;
    }
    if (m_oldCloseQuery) {
        m_oldCloseQuery(sender, canClose);
        if (!canClose)
            return;
    }
    if (m_handle != -1) {
        // The message carries m_handle, so it has to be posted before the handle is cleared. The
        // cleared handle keeps a second close from being reported.
        post(m_closeMessage);
        m_handle = -1;
    }
}

void TZQChild::OwnerDestroy(QObject *sender)
{
    // Datasets closed and list-grid layouts saved in creation order; a failure in one must not
    // keep the others from closing or saving.
    for (QObject *c : ui::components(m_owner)) {
        try {
            if (auto *q = dynamic_cast<db::Query *>(c))
                q->close();
            else if (auto *grid = dynamic_cast<TZQNDBGrid *>(c))
                grid->SaveLayout();
        } catch (const std::exception &) {
        }
    }
    // The form's own destroy handler comes last, after the datasets were told to close.
    ui::fire(m_oldDestroy, sender);
}

// The form's own show handler runs at the first show; showing the form again after it was hidden
// does not repeat it.
void TZQChild::OwnerShow(QObject *sender)
{
    if (m_shownOnce)
        return;
    // Set before the call, so a show triggered inside the handler does not run it a second time.
    m_shownOnce = true;
    ui::fire(m_oldShow, sender);
}

void TZQChild::post(int message)
{
    ui::postToMainWindow(message, 0, m_handle);
}

// Returns the form's handle, or 0 without a form or after an exception.
ui::WindowHandle TZQChild::ShowChild(int mode)
{
    if (!m_owner)
        return 0;
    try {
        m_showMode = mode;
        QWidget *main = ui::mainWindow();
        const int mainHeight = main ? main->frameGeometry().height() : 0;
        const int mainClientWidth = main ? main->width() : 0;
        // Centred and then 5 lower, at most 90 from the top: a main height of 768 and a form
        // height of 601 give 83.5 + 5 = 88.5, rounded to the even 88, while 1000 and 600 give 205,
        // cut to 90.
        m_top = roundEven((mainHeight - m_owner->frameGeometry().height()) / 2.0 + 5);
        if (m_top > 90)
            m_top = 90;
        // Widths of 1024 and 640 give 192 - 1 = 191; a form wider than the main window is held at
        // 2.
        m_left = roundEven((mainClientWidth - m_owner->frameGeometry().width()) / 2.0 - 1);
        if (m_left < 2)
            m_left = 2;
        if (MainMenuChange)
            HideMainBars();
        const ui::WindowHandle result = ui::handleOf(m_owner);
        // Skipped when the form was not attached or has already reported its close.
        if (m_handle != -1)
            post(m_showMessage);
        if (!m_owner->isVisible()) {
            // Mode 1 or NotTopShow leaves the form as an ordinary window. The flag is set while
            // the form is hidden, because Qt hides a visible window when its window flags change.
            if (mode != 1 && !NotTopShow && !m_owner->stayOnTop())
                m_owner->setStayOnTop(true);
            m_owner->show();
        } else {
            ui::bringToForeground(m_owner);
        }
        // The move also applies to a form that was already visible, so one the user has dragged
        // away returns to its place. Tag 10 puts the corner just outside the origin instead of
        // using the computed position.
        if (ui::tag(m_owner) == 10)
            m_owner->move(-4, -4);
        else
            m_owner->move(m_left, m_top);
        return result;
    } catch (const std::exception &) {
        // The show message may already be on its way, so the main window is told that the form is
        // gone.
        post(m_closeMessage);
        return 0;
    }
}

// Reacts to system commands alone; other window messages are left untouched.
void TZQChild::HandleMessage(ui::WindowMessage &message)
{
    if (message.message != ui::WM_SYSCOMMAND) {
        return;
    }
    // A RestoreTop other than 0 takes over the restore completely: the form is moved to that top
    // and no show message is posted.
    if (RestoreTop != 0 && message.wParam == ui::SC_RESTORE) {
        if (m_owner)
            m_owner->setTop(RestoreTop);
        return;
    }
    if (m_handle == -1)
        return;
    if (message.wParam == ui::SC_MAXIMIZE || message.wParam == ui::SC_RESTORE) {
        post(m_showMessage);
        if (MainMenuChange)
            HideMainBars();
    } else if (message.wParam == ui::SC_MINIMIZE) {
        // The main window's bars come back before the form is reported as hidden.
        if (MainMenuChange)
            ShowMainBars();
        post(m_hideMessage);
    }
}

// Shows each tool bar of the main window, the panel named MainPanel and the widgets whose name
// begins with CoolBar, such as CoolBar1.
void TZQChild::ShowMainBars()
{
    QWidget *main = ui::mainWindow();
    if (!main)
        return;
    for (QObject *c : ui::components(main)) {
        if (auto *bar = dynamic_cast<ui::ToolBar *>(c))
            bar->setVisible(true);
        else if (auto *p = dynamic_cast<ui::Panel *>(c); p && p->objectName() == QStringLiteral("MainPanel"))
            p->setVisible(true);
        else if (auto *w = qobject_cast<QWidget *>(c); w && w->objectName().startsWith(QStringLiteral("CoolBar")))
            w->setVisible(true);
    }
}

void TZQChild::HideMainBars()
{
}

void TZQChild::GetRights(const QString &groupName, const QString &programName, TUserRights &rights,
                         const QString &userId)
{
    // Without a box owner, so a "not found" box is not tied to this form.
    ReadUserRights(DataBaseName, groupName, programName, rights, userId, nullptr);
}

// Works by ids and shows no box. The answer is 否 for a column outside 0 to 6, a missing row or a
// null field, and otherwise the stored text without outer blanks; column 4, for example, reads
// PRINT_RIGHT.
void TZQChild::GetRight(int groupId, int programId, QString &value, int column, const QString &userId)
{
    value = QStringLiteral("否");
    if (column < 0 || column > 6)
        return;
    // A column name cannot be a bound parameter, so it is joined into the text from the fixed
    // list; the ids and the user are bound.
    std::unique_ptr<db::Query> q = OpenSql(DataBaseName,
        QStringLiteral("SELECT ") + RightColumnNames()[column]
            + QStringLiteral(" FROM SYS_RIGHT_TABLE WHERE USE_ID = :USER AND COMPOSE_ID = :GROUP AND PROGRAM_ID = :PROGRAM"),
        {{QStringLiteral("USER"), userId}, {QStringLiteral("GROUP"), groupId}, {QStringLiteral("PROGRAM"), programId}});
    if (!q->isEmpty()) {
        const QVariant v = q->field(0).value();
        if (!v.isNull())
            value = v.toString().trimmed();
    }
}

void TZQChild::SetRight(int groupId, int programId, const QString &value, int column, const QString &userId)
{
    // A column outside 0 to 6 writes nothing and gives no message. The value is passed on as
    // given, and ReadUserRights later counts just 是 as granted.
    if (column < 0 || column > 6)
        return;
    // One step, so that two administrators granting the same new right at once both succeed.
    WriteKeyedRow(DataBaseName, QStringLiteral("SYS_RIGHT_TABLE"),
                  {QStringLiteral("USE_ID"), QStringLiteral("COMPOSE_ID"), QStringLiteral("PROGRAM_ID")},
                  {{QStringLiteral("USE_ID"), userId}, {QStringLiteral("COMPOSE_ID"), groupId},
                   {QStringLiteral("PROGRAM_ID"), programId}, {RightColumnNames()[column], value}});
}
