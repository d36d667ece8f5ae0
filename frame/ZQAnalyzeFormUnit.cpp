#include "frame/ZQAnalyzeFormUnit.h"

#include "components/ZQDataSourceUnit.h"
#include "components/ZQQueryUnit.h"
#include "frame/ZQAppUnit.h"
#include "lib/ZQFileUnit.h"

#include <QResizeEvent>

TZQAnalyzeForm::TZQAnalyzeForm(QWidget *owner) : TZQBaseForm(owner)
{
    CoolBar1 = new ui::Panel(this);
    ui::setName(CoolBar1, QStringLiteral("CoolBar1"));
    CoolBar1->setBevelOuter(ui::Bevel::None);
    ToolBar1 = new ui::ToolBar(CoolBar1);
    ui::setName(ToolBar1, QStringLiteral("ToolBar1"));
    ToolBar1->setShowCaptions(true);
    Button_New = ToolBar1->addButton(QStringLiteral("新"), QStringLiteral("Button_New"));
    button_analyze = ToolBar1->addButton(QStringLiteral("统计F5"), QStringLiteral("button_analyze"));
    button_find = ToolBar1->addButton(QStringLiteral("查找F10"), QStringLiteral("button_find"));
    button_First = ToolBar1->addButton(QStringLiteral("头一条"), QStringLiteral("button_First"));
    button_Prior = ToolBar1->addButton(QStringLiteral("前一条 "), QStringLiteral("button_Prior"));
    button_next = ToolBar1->addButton(QStringLiteral("下一条"), QStringLiteral("button_next"));
    button_Last = ToolBar1->addButton(QStringLiteral("末一条"), QStringLiteral("button_Last"));
    button_print = ToolBar1->addButton(QStringLiteral("打印F11"), QStringLiteral("button_print"));
    button_close = ToolBar1->addButton(QStringLiteral("关闭F12"), QStringLiteral("button_close"));
    button_Other = ToolBar1->addButton(QStringLiteral("其他"), QStringLiteral("button_Other"));
    Panel1000 = new ui::Panel(ToolBar1);
    ui::setName(Panel1000, QStringLiteral("Panel1000"));
    Query = new TZQQuery(this);
    Query->setObjectName(QStringLiteral("Query"));
    ui::setOwner(Query, this);
    DS = new TZQDataSource(this);
    // The base windows' data source recolours the controls and follows the buttons by state.
    DS->ActiveColor = true;
    DS->setObjectName(QStringLiteral("DS"));
    ui::setOwner(DS, this);
    DS->setDataSet(Query);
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
    ActiveDataSet = Query;
}

void TZQAnalyzeForm::FormShow(QObject *sender)
{
    TZQBaseForm::FormShow(sender);
    ZQChild->GetRights(ComposeName, ProgramName, Rights, CurrentUserId);
    DS->RightPrint = Rights[4] == 1;
    button_print->setEnabled(Rights[4] == 1);
    button_analyze->setEnabled(Rights[0] == 1);
    SetupQuery(Query);
    SetupDataSource(DS);
}

void TZQAnalyzeForm::FormClose(QObject *sender, ui::CloseAction &action)
{
    TZQBaseForm::FormClose(sender, action);
    action = ui::caFree;
}

void TZQAnalyzeForm::FormKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    const std::pair<int, QWidget *> keys[] = {{Qt::Key_F5, button_analyze}, {Qt::Key_F12, button_close},
                                              {Qt::Key_F10, button_find}, {Qt::Key_F11, button_print}};
    for (const auto &[k, b] : keys)
        if (key == k)
            FireFunctionButton(b, this, false);
}

void TZQAnalyzeForm::button_FirstClick(QObject *)
{
    if (ActiveDataSet && ActiveDataSet->active() && !ActiveDataSet->isEmpty())
        ActiveDataSet->first();
}

void TZQAnalyzeForm::button_LastClick(QObject *)
{
    if (ActiveDataSet && ActiveDataSet->active() && !ActiveDataSet->isEmpty())
        ActiveDataSet->last();
}

void TZQAnalyzeForm::button_PriorClick(QObject *)
{
    if (!ActiveDataSet || !ActiveDataSet->active() || ActiveDataSet->isEmpty())
        return;
    ActiveDataSet->prior();
    if (ActiveDataSet->bof())
        MessageWarn(QStringLiteral("已到第一个纪录"));
}

void TZQAnalyzeForm::button_nextClick(QObject *)
{
    if (!ActiveDataSet || !ActiveDataSet->active() || ActiveDataSet->isEmpty())
        return;
    ActiveDataSet->next();
    if (ActiveDataSet->eof())
        MessageWarn(QStringLiteral("已到最后一个纪录"));
}

void TZQAnalyzeForm::button_closeClick(QObject *)
{
    close();
}
