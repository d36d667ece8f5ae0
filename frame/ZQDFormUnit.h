/*
 * Declares a window whose query objects exist from construction but whose working pointers are set
 * later, in FormCreate. The row handlers are virtual, so a derived window can replace single steps
 * and keep the rest.
 */
#pragma once
// TZQDForm: a single-query data window. The tool-bar buttons add, edit, delete, save and cancel
// rows of one TZQQuery and move through its rows, enabled by the user's rights.

#include "frame/ZQAppUnit.h"
#include "lib/ZQFun.h"

#include <QPointer>

class TZQQuery;
class TZQDataSource;
namespace db { class Query; class UpdateSql; }

class TZQDForm : public TZQAppForm {
    Q_OBJECT
public:
    explicit TZQDForm(QWidget *owner = nullptr);

    ui::Panel *Panel1;
    TZQQuery *Query;
    TZQDataSource *DS;
    db::UpdateSql *UpdateSQL1;

    // Adding sets this and clears EditingRow, editing does the reverse, and review clears both.
    // Saving and cancelling here leave them alone, so they tell how the last edit began and not
    // whether one is open; IsEditing tells that.
    bool AddingRow = false;
    bool EditingRow = false;
    QString SelectHead;
    QString OrderBy;
    TFieldsDataArray FieldsRules;
    TCheckDataArray CheckRules;
    TInsertDataArray InsertRules;
    TEditDataArray EditRules;
    // Null until FormCreate; not owned through this pointer.
    TZQQuery *ActiveQuery = nullptr;
    db::Query *ActiveDataSet = nullptr;

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void FormClose(QObject *sender, ui::CloseAction &action) override;
    virtual void button_addClick(QObject *sender);
    virtual void button_editClick(QObject *sender);
    virtual void button_deleteClick(QObject *sender);
    void button_saveClick(QObject *sender) override;
    virtual void button_cancelClick(QObject *sender);
    void button_checkClick(QObject *sender) override;
    virtual void button_FirstClick(QObject *sender);
    virtual void button_LastClick(QObject *sender);
    virtual void Button_PriorClick(QObject *sender);
    virtual void Button_NextClick(QObject *sender);

protected:
    void resizeEvent(QResizeEvent *e) override;
};
