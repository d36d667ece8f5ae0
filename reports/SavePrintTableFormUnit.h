#pragma once
// TSavePrintTableForm "报表模板标题录入编辑选择窗口": asks for the title of a template the designer
// is about to store in the database. OK (modal result 1) with a title of at most 50 GBK bytes in
// ZQEdit1 (blanks trimmed), or cancel (2).

#include "platform/ui/Form.h"

class TZQEdit;
namespace ui {
class Button;
class Label;
}

class TSavePrintTableForm : public ui::Form {
    Q_OBJECT
public:
    explicit TSavePrintTableForm(QWidget *owner = nullptr);

    ui::Label *Label1;
    TZQEdit *ZQEdit1;
    ui::Button *Button_Ok, *Button_Close;

    // The title the user confirmed (trimmed).
    QString Title() const;

    void FormShow(QObject *sender);
    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void Button_OkClick(QObject *sender);
    void Button_CloseClick(QObject *sender);
};
