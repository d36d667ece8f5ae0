/*
 * Builds a window around one cached query and routes its tool-bar buttons to it. The constructor
 * creates the panel, query and data source and hooks the buttons; FormCreate then points
 * ActiveQuery and ActiveDataSet at Query, and FormShow applies the user's rights. Row changes go
 * through ActiveQuery and stepping goes through ActiveDataSet, so a form that works on another
 * query must change both pointers. Until FormCreate has run both are null, and the change handlers
 * raise core::Abort.
 */
#include "frame/ZQDFormUnit.h"

#include "components/ZQDataSourceUnit.h"
#include "components/ZQQueryUnit.h"
#include "frame/ZQFormStepsUnit.h"
#include "lib/DMUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/UpdateSql.h"

#include <QResizeEvent>

TZQDForm::TZQDForm(QWidget *owner) : TZQAppForm(owner)
{
    Panel1 = new ui::Panel(this);
    ui::setName(Panel1, QStringLiteral("Panel1"));
    // Query must exist before the data source is made over it, and the same call fills UpdateSQL1
    // by reference.
    Query = NewCachedQuery(this, UpdateSQL1);
    Query->sql().setText(QStringLiteral("SELECT  *  FROM  "));
    DS = NewFormDataSource(this, Query);
    DS->ButtonAdd = button_add;
    DS->ButtonEdit = button_edit;
    DS->ButtonPrint = button_print;
    DS->ButtonCheck = button_check;
    DS->ButtonDelete = button_delete;
    DS->ButtonCancel = button_cancel;
    DS->ButtonSave = button_save;
    DS->ButtonFind = button_find;
    DS->ButtonPrior = button_Prior;
    DS->ButtonNext = button_next;
    DS->ButtonFirst = button_First;
    DS->ButtonLast = button_Last;
    // The lambdas call virtual methods at click time, so a derived form's override runs although
    // the hook is set here.
    button_add->OnClick = [this](QObject *s) { button_addClick(s); };
    button_edit->OnClick = [this](QObject *s) { button_editClick(s); };
    button_delete->OnClick = [this](QObject *s) { button_deleteClick(s); };
    button_save->OnClick = [this](QObject *s) { button_saveClick(s); };
    button_cancel->OnClick = [this](QObject *s) { button_cancelClick(s); };
    button_check->OnClick = [this](QObject *s) { button_checkClick(s); };
    button_First->OnClick = [this](QObject *s) { button_FirstClick(s); };
    button_Prior->OnClick = [this](QObject *s) { Button_PriorClick(s); };
    button_next->OnClick = [this](QObject *s) { Button_NextClick(s); };
    button_Last->OnClick = [this](QObject *s) { button_LastClick(s); };
}

void TZQDForm::resizeEvent(QResizeEvent *e)
{
    TZQAppForm::resizeEvent(e);
    // isHidden() is true only when the bar itself was hidden, while isVisible() would also be
    // false before the window is shown. With a 40-pixel bar in a 600-pixel window the panel starts
    // at 40 and is 560 high.
    const int top = CoolBar1->isHidden() ? 0 : CoolBar1->height();
    Panel1->setGeometry(0, top, width(), height() - top);
}

void TZQDForm::FormCreate(QObject *sender)
{
    TZQAppForm::FormCreate(sender);
    Query->SetStatusEditValue(QStringLiteral("未审核"));
    Query->SqlType = DefaultSqlType;
    Query->setDatabaseName(DossaroSQLDataBase);
    ActiveQuery = Query;
    ActiveDataSet = Query;
}

void TZQDForm::FormShow(QObject *sender)
{
    TZQAppForm::FormShow(sender);
    // Both names are needed to look up rights. Without them the window grants add, edit and delete
    // through byte 0, and the null print argument leaves that button as it was.
    if (!ProgramName.isEmpty() && !ComposeName.isEmpty()) {
        ZQChild->GetRights(ComposeName, ProgramName, Rights, CurrentUserId);
        EnableByRights(Rights, button_add, button_edit, button_delete, button_print);
        button_check->setEnabled(Rights[5] == 1);
    } else {
        Rights[0] = 1;
        EnableByRights(Rights, button_add, button_edit, button_delete, nullptr);
    }
    SetupQuery(Query);
    SetupDataSource(DS);
    DS->ApplyStateColors();
}

void TZQDForm::FormClose(QObject *sender, ui::CloseAction &action)
{
    TZQAppForm::FormClose(sender, action);
    // Set after the base call so that caFree replaces whatever action the base chose.
    action = ui::caFree;
}

void TZQDForm::button_addClick(QObject *)
{
    if (!ActiveQuery || !ActiveQuery->active())
        throw core::Abort();
    ReadServerDate();
    ActiveQuery->AppendData();
    // The flags change only after AppendData returns, so an exception there leaves the previous
    // mode in place.
    AddingRow = true;
    EditingRow = false;
    CheckMode = false;
}

void TZQDForm::button_editClick(QObject *)
{
    if (!ActiveQuery || !ActiveQuery->active())
        throw core::Abort();
    // An open but empty query is a quiet return, unlike a missing or closed one, which aborts the
    // click.
    if (ActiveQuery->isEmpty())
        return;
    ReadServerDate();
    ActiveQuery->EditData();
    AddingRow = false;
    EditingRow = true;
    CheckMode = false;
}

void TZQDForm::button_deleteClick(QObject *)
{
    if (!ActiveQuery || !ActiveQuery->active())
        throw core::Abort();
    if (!ActiveQuery->isEmpty())
        ActiveQuery->DeleteData();
}

void TZQDForm::button_saveClick(QObject *sender)
{
    TZQAppForm::button_saveClick(sender);
    if (!ActiveQuery || !ActiveQuery->active())
        throw core::Abort();
    // The base handler has already run by now, so the state is read afresh and SaveData is skipped
    // when no row is being inserted or edited.
    if (IsEditing(ActiveQuery))
        ActiveQuery->SaveData();
}

void TZQDForm::button_cancelClick(QObject *)
{
    if (!ActiveQuery || !ActiveQuery->active())
        throw core::Abort();
    ActiveQuery->CancelData();
}

void TZQDForm::button_checkClick(QObject *sender)
{
    // Review tests Query itself and not ActiveQuery, so redirecting ActiveQuery does not change
    // this check.
    if (Query->isEmpty())
        return;
    AddingRow = false;
    EditingRow = false;
    TZQAppForm::button_checkClick(sender);
}

void TZQDForm::button_FirstClick(QObject *)
{
    StepRow(ActiveDataSet, TRowStep::First, true);
}

void TZQDForm::button_LastClick(QObject *)
{
    StepRow(ActiveDataSet, TRowStep::Last, true);
}

void TZQDForm::Button_PriorClick(QObject *)
{
    StepRow(ActiveDataSet, TRowStep::Prior, true);
}

void TZQDForm::Button_NextClick(QObject *)
{
    StepRow(ActiveDataSet, TRowStep::Next, true);
}
