#pragma once
// TZQDataSource: the data source of every data window. Besides linking its dataset to the
// data-aware controls it follows the dataset's state: in browse state it enables the window's
// navigation, add, edit, delete, print, find and review buttons and disables save and cancel,
// while a row is edited or inserted the other way round, and then takes away what the user's
// rights forbid. It also recolours the window's edit controls and makes them read-only or
// editable, steered per control by the control's Tag:
//   1 grid stays usable while editing; 2 always read-only (lookups and plain lists: always
//   usable); 3, 4 data-bound edit always read-only and out of the Tab order; 5, 30 usable in
//   browse only, otherwise untouched; 6 edit-with-button whose button works in browse only;
//   7 the same and always read-only; 100 left alone; 200 lookup never read-only; any other
//   value (500 and above included) the default: read-only in browse, editable while editing.
// TZQQuery switches ActiveColor off while it edits rows by program code.

#include "platform/ui/Colors.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;
namespace db {
class Query;
}

// The Tag of a control (the edit family keeps its own; others carry ui::tag).
int ComponentTag(const QObject *component);
// True for the edit controls whose colour the query paints when editing begins.
bool IsEditFamilyControl(const QObject *component);
// Paints a control's background (the edit family through its own colour).
void SetControlColor(QWidget *control, ui::Color color);
// The text a control shows (edits and combo boxes); empty for other controls.
QString ControlText(const QWidget *control);

#include "platform/dbui/DataSource.h"

class TZQDataSource : public dbui::DataSource {
    Q_OBJECT
public:
    // The owner is the window whose controls the data source recolours. AutoEdit is off.
    explicit TZQDataSource(QObject *owner = nullptr);
    ~TZQDataSource() override;

    QObject *Owner() const { return m_owner; }

    // ---- colours and rights
    ui::Color BrowseColor = 0xE2FCF8;
    ui::Color EditColor = ui::clWhite;
    ui::Color ColorOnFocus = ui::clBlack;
    bool ActiveColor = false;
    bool RightAdd = true, RightEdit = true, RightPrint = true, RightCheck = true, RightDelete = true;
    bool IS_MASTER_CHANGE = false, IS_DETAIL_CHANGE = false;

    // ---- linked buttons (nullptr = not linked)
    QPointer<QWidget> ButtonNew, ButtonAdd, ButtonEdit, ButtonPrint, ButtonCheck, ButtonDelete,
        ButtonCancel, ButtonSave, ButtonFind, ButtonOther, ButtonPrior, ButtonNext, ButtonFirst,
        ButtonLast;
    QPointer<QWidget> Button_Add, Button_New, Button_Edit, Button_Delete, Button_Find, Button_Prior,
        Button_Next, Button_First, Button_Last, Button_Check, Button_Print, Button_Save,
        Button_Cancel, Button_Close;
    QPointer<QWidget> SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5;

    // ---- operations
    // Once: keeps the window's OnStateChange, puts StateChanged in its place; then runs it.
    void HookStateChange();
    void StateChanged();
    void ApplyRights();
    void ApplyStateColors();

private:
    bool browsing() const;
    void applyOrdinary(QObject *c, bool locked, ui::Color colour, ui::Color focus);
    void applyMode(QObject *c, bool locked, ui::Color colour, ui::Color focus, bool detail);
    void applyByClass(QObject *c, int code, bool locked, ui::Color colour, ui::Color focus);

    QObject *m_owner = nullptr;
    ui::NotifyEvent m_windowStateChange;
    bool m_hooked = false;
};
