#pragma once
// TFindSimpleFormDialog: the one-condition twin of TFindFormDialog. The user picks one column,
// one relation and one value and confirms; the window reads the condition with Condition. Its
// form is TZQFindSimpleForm, "查找窗口".

#include "lib/FindFormBaseUnit.h"

#include <QObject>
#include <QPointer>

class TZQFindSimpleForm : public TFindFormBase {
    Q_OBJECT
public:
    explicit TZQFindSimpleForm(QWidget *owner = nullptr);

    ui::Button *SureButton;      // "确认[F3]"
    ui::Button *AllDataButton;   // "全部数据"
    ui::Button *CloseButton;     // "关闭[F12]"

    // The condition of the last successful "确认[F3]".
    QString Condition;

    void FormKeyDown(int &key, Qt::KeyboardModifiers shift) override;
    void SureButtonClick();
    void AllDataButtonClick();
    void CloseButtonClick();
};

// Language: GB: "宋体" 9; BIG5: "新細明體" 11 (form and calendar).
class TFindSimpleFormDialog : public TFindDialogBase {
    Q_OBJECT
public:
    explicit TFindSimpleFormDialog(QObject *owner = nullptr);

    // Keeps the array; the lists refill at the next show. The editors keep their texts.
    void SetFieldsData(const TFieldsDataArray &fields);
    bool Execute();
    // The condition of the last successful "确认[F3]" (empty before the first).
    QString Condition() const;

    TZQFindSimpleForm *form() const { return m_form; }

    void DateButtonClick() override;

private:
    QPointer<TZQFindSimpleForm> m_form;
};
