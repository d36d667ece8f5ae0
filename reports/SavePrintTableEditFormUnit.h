#pragma once
// TSavePrintTableEditForm "报表模板资料录入编辑窗口": the catalogue editor the designer opens to
// choose a template stored in the database. It lists the templates of one window and one type,
// renames them and deletes them together with their bodies; it creates none. After OK the
// designer reads PRINT_ID and PRINT_NAME of Query's current row.

#include "lib/ZQFun.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Form.h"

class TZQDBEdit;
class TZQDataSource;
class TZQNDBGrid;
class TZQQuery;
namespace db {
class Query;
class UpdateSql;
}
namespace ui {
class Button;
class Label;
class Panel;
}

class TSavePrintTableEditForm : public ui::Form {
    Q_OBJECT
public:
    explicit TSavePrintTableEditForm(QWidget *owner = nullptr);
    ~TSavePrintTableEditForm() override;

    // ---- set by the designer before the window shows
    QString PrintIndex;
    QString PrintType;
    QString TemplateTable;
    QString DatabaseName;
    QString WorkDate;
    QString ImeName;
    QString UserName;
    ui::Color BrowseColor = 0, ColorOnFocus = 0, EditColor = 0;
    TSqlType SqlType = urSql_Server;

    ui::Panel *Panel1, *Panel2;
    ui::Label *Label1;
    TZQDBEdit *ZQDBEdit1;
    TZQNDBGrid *DBGrid;
    ui::Button *Button_Ok, *Button_Edit, *Button_Delete, *Button_Save, *Button_Cancel, *Button_Close;
    TZQQuery *Query;
    TZQDataSource *DS;
    db::UpdateSql *UpdateSQL1;

    // The chosen template (Query's current row).
    QString SelectedPrintId() const;
    QString SelectedPrintName() const;

    void FormCreate(QObject *sender);
    void FormShow(QObject *sender);
    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void FormCloseQuery(QObject *sender, bool &canClose);
    void FormDestroy(QObject *sender);
    void Button_OkClick(QObject *sender);
    void Button_EditClick(QObject *sender);
    void Button_DeleteClick(QObject *sender);
    void Button_SaveClick(QObject *sender);
    void Button_CancelClick(QObject *sender);
    void Button_CloseClick(QObject *sender);
    void DBGridDblClick(QObject *sender);
    void QueryBeforeDelete(db::Query &query);
    void DSStateChange(QObject *sender);

private:
    bool editing() const;
    TFieldsDataArray FFieldsData;
    TCheckDataArray FCheckData;
};
