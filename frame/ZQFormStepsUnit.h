#pragma once
// The steps the base windows share: TZQBaseForm and its family, and TZQAppPopForm, which is a
// plain form of its own (no menu locks, no message forwarding, its own look). Each base keeps
// only its controls, captions and the order of its steps; what the steps do is here once.

#include "frame/ZQChildUnit.h"
#include "platform/ui/Colors.h"

#include <QString>
#include <functional>

class TZQQuery;
class TZQNDBGrid;
class TFindFormDialog;
class TZQDataSource;
class QWidget;
namespace db { class Query; class UpdateSql; }
namespace ui { class Button; class Form; class Panel; class ToolBar; class ToolButton; }

// Applies the program's date settings, gives the companion the session's database, language,
// colours and SQL type, and attaches it to its form.
void AttachSessionCompanion(TZQChild *child);

// The month, verifying user and date a query stamps rows with, from the work date and user, and
// its focus colour.
void SetupWorkQuery(TZQQuery *query, const QString &workDate, const QString &userName, ui::Color colorOnFocus);
// The same from the session, with the session's SQL type.
void SetupSessionQuery(TZQQuery *query);

// The colours a data source gives the controls while editing, while browsing and on focus.
struct TFormColors {
    ui::Color Edit, Browse, Focus;
};
TFormColors SessionColors();

// Every right (the row editors: every user may maintain their lists).
inline constexpr TUserRights AllRights{1, 1, 1, 1, 1, 1, 1, 1};

// Hooks the data source's state change, gives it the rights (add, edit and delete by the manage
// byte, print, review) and applies them to the buttons it follows, with the colours.
void SetupRightsDataSource(TZQDataSource *dataSource, const TUserRights &rights,
                           const TFormColors &colors = SessionColors());

// A data source owned by the form over the data set (none yet: nullptr) that recolours the
// controls and follows the buttons by the data set's state from the start.
TZQDataSource *NewFormDataSource(ui::Form *form, db::Query *dataSet);

// A query owned by the form with cached updates through its own update object.
TZQQuery *NewCachedQuery(ui::Form *form, db::UpdateSql *&updateSql);

// A button of that caption and component name on the panel, with its click handler.
ui::Button *NewPanelButton(QWidget *panel, const QString &caption, const QString &name,
                           std::function<void(QObject *)> onClick = {});
// The same with a handler of the form (a virtual one is called as the form's own).
template <class Form>
ui::Button *NewPanelButton(QWidget *panel, const QString &caption, const QString &name, Form *form,
                           void (Form::*click)(QObject *))
{
    return NewPanelButton(panel, caption, name, [form, click](QObject *sender) { (form->*click)(sender); });
}

// The buttons a pop-up's data source enables and disables by the data set's state and the rights.
struct TFollowedButtons {
    QWidget *Add = nullptr, *Edit = nullptr, *Delete = nullptr, *Find = nullptr, *Print = nullptr,
            *Save = nullptr, *Cancel = nullptr, *Close = nullptr, *First = nullptr, *Prior = nullptr,
            *Next = nullptr, *Last = nullptr;
};
void FollowButtons(TZQDataSource *dataSource, const TFollowedButtons &buttons);

// The tool bar of a child window, captions shown, on its borderless cool bar.
void NewFormToolBar(ui::Form *form, ui::Panel *&coolBar, ui::ToolBar *&toolBar);

// The find button and the four step buttons, in that order, on a child window's tool bar.
void AddFindAndStepButtons(ui::ToolBar *toolBar, ui::ToolButton *&find, ui::ToolButton *&first,
                           ui::ToolButton *&prior, ui::ToolButton *&next, ui::ToolButton *&last);

// Reads the user's rights for the program when the window names one (group and program).
void ReadProgramRights(TZQChild *child, const QString &composeName, const QString &programName, TUserRights &rights);

// The add, edit and delete buttons follow the manage byte, the print button the print byte.
void EnableByRights(const TUserRights &rights, QWidget *add, QWidget *edit, QWidget *remove, QWidget *print);

// The check that the value of the column does not exist in the table yet (failMessage otherwise).
TCheckData UniqueValueRule(const QString &column, const QString &table, const QString &failMessage);

// True while the query holds an inserted or edited row.
bool IsEditing(const db::Query *query);

// True when the query has a current row; otherwise says so (by default "必须选择一个记录").
bool RequireCurrentRow(db::Query *query, const QString &noRowMessage = QStringLiteral("必须选择一个记录"));

// A list's grid: whole-row fill, the column order kept or not, the user's layout stored under
// the form key in the layout table.
void SetupListGrid(TZQNDBGrid *grid, bool keepColumnOrder, const QString &formKey, const QString &layoutTable);

// The find dialog of a window (component name "FindFormDialog") with its caption and the
// window's picker for the columns' values.
TFindFormDialog *NewFindFormDialog(ui::Form *form, const QString &caption,
                                   std::function<void(QString &value, QString &id, QString &fieldName)> popupWindow);
// The session's edit and focus colours on the find dialog.
void ColourFindFormDialog(TFindFormDialog *dialog);

// The OK button of a pop-up: with a current row the form's modal run ends with OK (a form shown
// without one closes).
void AcceptCurrentRow(ui::Form *form, db::Query *query);

// One step through a data set's rows. A missing, closed or empty set is left alone, with
// "没有数据记录" said when sayWhenEmpty; stepping past either end says so.
enum class TRowStep { First, Prior, Next, Last };
void StepRow(db::Query *dataSet, TRowStep step, bool sayWhenEmpty = false);
