#pragma once
// TYearForm "删除年份输入窗口": asks for the four-digit year whose returned lendings are deleted.

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TZQEdit;

class TYearForm : public ui::Form {
    Q_OBJECT
public:
    explicit TYearForm(QWidget *owner = nullptr);

    ui::Label *Label1;
    TZQEdit *YearEdit;
    ui::Button *Button_ok, *Button_Close;

    void FormCreate(QObject *sender);
    void YearEditKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void Button_okClick(QObject *sender);
    void Button_CloseClick(QObject *sender);
};
