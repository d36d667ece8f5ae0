#pragma once
// TSetTitleNameForm "标题编辑修改窗口": renames the word used for detail records. The word is
// stored in the names of the detail query program (1,3) and the detail document query program
// (1,5); saving rewrites both in one transaction and then brings the globals and the main
// window's texts that carry the word up to date. When a rename fails or its program row is
// missing, nothing is changed, the dialog says so and stays open; it ends with OK only after a
// successful save. "保存" is also the dialog's Esc button.

#include "components/ZQEditUnit.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TSetTitleNameForm : public ui::Form {
    Q_OBJECT
public:
    explicit TSetTitleNameForm(QWidget *owner = nullptr);

    ui::Panel *Panel1, *Panel4, *Panel2, *Panel3;
    TZQEdit *ZQEdit1;
    ui::Button *Button_ok, *Button_Close;

    void FormCreate(QObject *sender);
    void FormShow(QObject *sender);
    void Button_okClick(QObject *sender);
    void Button_CloseClick(QObject *sender);
};

// Sets the word for detail records in memory: DetailTitleName, the two program names and the
// main window's menu items, icon-panel labels and tool button hint that carry it.
void ApplyDetailTitleName(const QString &title);
