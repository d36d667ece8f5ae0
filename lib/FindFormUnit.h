#pragma once
// TFindFormDialog: the multi-condition builder that list windows drop on their form. The user
// picks a column, a relation and a value, adds the condition to a list, combines further ones
// with "并且" or "或者" and confirms; the window then reads the SQL pieces (Conditions) and the
// readable text (ConditionText). Its form is TZQFindForm, "查找窗口".

#include "lib/FindFormBaseUnit.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class TZQFindForm : public TFindFormBase {
    Q_OBJECT
public:
    explicit TZQFindForm(QWidget *owner = nullptr);

    ui::GroupBox *GroupBox1;     // "查找逻辑"
    ui::RadioButton *AndButton;  // "并且"
    ui::RadioButton *OrButton;   // "或者"
    ui::Button *DownButton;      // "增加"
    ui::Button *ClearButton;     // "清除"
    ui::Button *SureButton;      // "确认[F3]"
    ui::Button *AllDataButton;   // "全部数据"
    ui::Button *CloseButton;     // "关闭[F12]"
    ui::ListBox *ListBox1;       // the readable lines

    // The SQL pieces, one per line of ListBox1, in the same order.
    QStringList Pieces;

    void FormKeyDown(int &key, Qt::KeyboardModifiers shift) override;
    void SelectItem();
    void DownButtonClick();
    void ClearButtonClick();
    void SureButtonClick();
    void AllDataButtonClick();
    void CloseButtonClick();
    // Empties the lists, the editors, the lines and the pieces; the lists refill at the next show.
    void ClearAll();
};

// Language is not used by this dialog.
class TFindFormDialog : public TFindDialogBase {
    Q_OBJECT
public:
    explicit TFindFormDialog(QObject *owner = nullptr);

    void SetFieldsData(const TFieldsDataArray &fields);
    // Shows the form modally; true when it closed with OK.
    bool Execute();
    // The SQL pieces: the first without connector, every further one beginning with " and " or
    // " or ".
    const QStringList &Conditions() const;
    // The lines joined without separator (each begins with a blank).
    QString ConditionText() const;
    void Clear();

    TZQFindForm *form() const { return m_form; }

    void DateButtonClick() override;

private:
    QPointer<TZQFindForm> m_form;
};
