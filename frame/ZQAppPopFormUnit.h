#pragma once
// TZQAppPopForm: a modal list window with a grid, its own query and a row of buttons, used to
// pick a row or to edit the rows of a small table. It returns OK with the current row; closing
// only hides it (the opener frees it after reading the result).

#include "frame/ZQChildUnit.h"
#include "lib/ZQFun.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TZQQuery;
class TZQDataSource;
namespace db { class UpdateSql; }
class TZQNDBGrid;

class TZQAppPopForm : public ui::Form {
    Q_OBJECT
public:
    explicit TZQAppPopForm(QWidget *owner = nullptr);

    ui::Panel *Panel400, *Panel2, *Panel1, *Panel1000, *Panel3;
    TZQNDBGrid *DBGrid;
    ui::Button *button_add, *button_edit, *button_delete, *button_save, *button_cancel, *button_find,
        *Button_Print, *button_Ok, *button_close;
    TZQQuery *Query;
    TZQDataSource *DS;
    db::UpdateSql *UpdateSQL1;
    TZQChild *ZQChild;

    QString ComposeName, ProgramName;
    QString SelectSql;
    QString OrderBy;
    TUserRights Rights{};
    TFieldsDataArray FieldsRules;
    TCheckDataArray CheckRules;
    TInsertDataArray InsertRules;
    TEditDataArray EditRules;

    virtual void FormCreate(QObject *sender);
    virtual void FormShow(QObject *sender);
    virtual void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    virtual void FormCloseQuery(QObject *sender, bool &canClose);
    virtual void FormClose(QObject *sender, ui::CloseAction &action);
    virtual void button_addClick(QObject *sender);
    virtual void button_editClick(QObject *sender);
    virtual void button_deleteClick(QObject *sender);
    virtual void button_saveClick(QObject *sender);
    virtual void button_cancelClick(QObject *sender);
    virtual void button_OkClick(QObject *sender);
    virtual void button_closeClick(QObject *sender);
    virtual void DBGridDblClick(QObject *sender);
    void SetupQuery(TZQQuery *query);
    void SetupDataSource(TZQDataSource *dataSource);

protected:
    void resizeEvent(QResizeEvent *e) override;
};
