#pragma once
// TErrorMsgForm "信息显示窗口": the list of what an import or a verification could not do, one
// message line per line, which the user can read, save as a text file ("保存") and close.
// A run creates it, adds lines, shows it modally when it holds any, and frees it.

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

#include <QStringList>

class TErrorMsgForm : public ui::Form {
    Q_OBJECT
public:
    explicit TErrorMsgForm(QWidget *owner = nullptr);

    ui::Memo *Memo1;
    ui::Panel *Panel1;
    ui::Button *Button_Close;   // "关闭"
    ui::Button *Button_Save;    // "保存"

    // Adds a message; a line break inside it ("\r\n") starts a new line of the list.
    void AddLine(const QString &line);
    QStringList Lines() const;
    bool IsEmpty() const;

    void Button_CloseClick(QObject *sender);
    void Button_SaveClick(QObject *sender);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QStringList m_lines;
};
