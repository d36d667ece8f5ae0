/*
 * Builds a query window whose step buttons and function keys work on one data set. The constructor
 * creates the tool bar, the query and its data source and wires the step and close buttons; the
 * create handler then makes the query the active data set. The show handler reads the user's
 * rights before it sets up the data source, because the buttons and the data source both depend on
 * them.
 */
#include "frame/ZQAnalyzeFormUnit.h"

#include "components/ZQDataSourceUnit.h"
#include "components/ZQQueryUnit.h"
#include "frame/ZQAppUnit.h"
#include "frame/ZQFormStepsUnit.h"
#include "lib/ZQFileUnit.h"

#include <QResizeEvent>

TZQAnalyzeForm::TZQAnalyzeForm(QWidget *owner) : TZQBaseForm(owner)
{
    // NewFormToolBar fills in both bar pointers, so it comes before the first addButton call. The
    // analysis and print buttons get no click handler here, and F5 and F11 do nothing until one is
    // set.
    NewFormToolBar(this, CoolBar1, ToolBar1);
    Button_New = ToolBar1->addButton(QStringLiteral("新"), QStringLiteral("Button_New"));
    button_analyze = ToolBar1->addButton(QStringLiteral("统计F5"), QStringLiteral("button_analyze"));
    AddFindAndStepButtons(ToolBar1, button_find, button_First, button_Prior, button_next, button_Last);
    button_print = ToolBar1->addButton(QStringLiteral("打印F11"), QStringLiteral("button_print"));
    button_close = ToolBar1->addButton(QStringLiteral("关闭F12"), QStringLiteral("button_close"));
    button_Other = ToolBar1->addButton(QStringLiteral("其他"), QStringLiteral("button_Other"));
    Panel1000 = new ui::Panel(ToolBar1);
    ui::setName(Panel1000, QStringLiteral("Panel1000"));
    Query = new TZQQuery(this);
    Query->setObjectName(QStringLiteral("Query"));
    ui::setOwner(Query, this);
    DS = NewFormDataSource(this, Query);
    button_First->OnClick = [this](QObject *s) { button_FirstClick(s); };
    button_Prior->OnClick = [this](QObject *s) { button_PriorClick(s); };
    button_next->OnClick = [this](QObject *s) { button_nextClick(s); };
    button_Last->OnClick = [this](QObject *s) { button_LastClick(s); };
    button_close->OnClick = [this](QObject *s) { button_closeClick(s); };
    OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { FormKeyDown(s, k, m); };
    CoolBar1->setGeometry(0, 0, width(), 44);
}

void TZQAnalyzeForm::resizeEvent(QResizeEvent *e)
{
    TZQBaseForm::resizeEvent(e);
    CoolBar1->setGeometry(0, 0, width(), 44);
    ToolBar1->setGeometry(0, 0, width(), 44);
}

void TZQAnalyzeForm::FormCreate(QObject *sender)
{
    TZQBaseForm::FormCreate(sender);
    // The step buttons read ActiveDataSet, not Query, so pointing it at another query redirects
    // all four. It is null until this runs.
    ActiveDataSet = Query;
}

void TZQAnalyzeForm::FormShow(QObject *sender)
{
    TZQBaseForm::FormShow(sender);
    // Fills Rights, which the lines below test: element 4 equal to 1 allows printing, element 0
    // equal to 1 the analysis.
    ZQChild->GetRights(ComposeName, ProgramName, Rights, CurrentUserId);
    DS->RightPrint = Rights[4] == 1;
    button_print->setEnabled(Rights[4] == 1);
    button_analyze->setEnabled(Rights[0] == 1);
    SetupQuery(Query);
    SetupDataSource(DS);
}

void TZQAnalyzeForm::FormClose(QObject *sender, ui::CloseAction &action)
{
    // The base handler also sets Closing, on which the menu state set in FormDestroy depends.
    TZQBaseForm::FormClose(sender, action);
    action = ui::caFree;
}

void TZQAnalyzeForm::FormKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    FireFunctionKey(key,
                    {{Qt::Key_F5, button_analyze}, {Qt::Key_F12, button_close}, {Qt::Key_F10, button_find},
                     {Qt::Key_F11, button_print}},
                    this, false);
}

void TZQAnalyzeForm::button_FirstClick(QObject *)
{
    StepRow(ActiveDataSet, TRowStep::First);
}

void TZQAnalyzeForm::button_LastClick(QObject *)
{
    StepRow(ActiveDataSet, TRowStep::Last);
}

void TZQAnalyzeForm::button_PriorClick(QObject *)
{
    StepRow(ActiveDataSet, TRowStep::Prior);
}

void TZQAnalyzeForm::button_nextClick(QObject *)
{
    StepRow(ActiveDataSet, TRowStep::Next);
}

void TZQAnalyzeForm::button_closeClick(QObject *)
{
    close();
}
