#pragma once
// TZQAnalyzeForm: a query window with a tool bar, opened from the main menu and freed when it
// closes. F5 fires the analysis button whenever it is enabled, hidden or not.

#include "frame/ZQBaseFormUnit.h"

class TZQQuery;
class TZQDataSource;
namespace db { class Query; }

class TZQAnalyzeForm : public TZQBaseForm {
    Q_OBJECT
public:
    explicit TZQAnalyzeForm(QWidget *owner = nullptr);

    ui::Panel *CoolBar1;
    ui::ToolBar *ToolBar1;
    ui::ToolButton *Button_New, *button_analyze, *button_find, *button_First, *button_Prior, *button_next,
        *button_Last, *button_print, *button_close, *button_Other;
    ui::Panel *Panel1000;
    TZQQuery *Query;
    TZQDataSource *DS;
    db::Query *ActiveDataSet = nullptr;

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void FormClose(QObject *sender, ui::CloseAction &action) override;
    virtual void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    virtual void button_FirstClick(QObject *sender);
    virtual void button_PriorClick(QObject *sender);
    virtual void button_nextClick(QObject *sender);
    virtual void button_LastClick(QObject *sender);
    virtual void button_closeClick(QObject *sender);

protected:
    void resizeEvent(QResizeEvent *e) override;
};
