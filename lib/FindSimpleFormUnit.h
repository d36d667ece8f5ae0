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

class TFindSimpleFormDialog : public QObject {
    Q_OBJECT
public:
    explicit TFindSimpleFormDialog(QObject *owner = nullptr);
    ~TFindSimpleFormDialog() override;

    TPopupWindowEvent PopupWindow;
    TNoSElectSQLEvent SelectSQL;
    TSqlType SqlType = urStandard;
    ui::Color ColorNotOnFocus = ui::clWhite;
    ui::Color ColorOnFocus = ui::clWhite;
    ui::Color Color = ui::clWhite;
    // GB: "宋体" 9; BIG5: "新細明體" 11 (form and calendar).
    TLanguage Language = TLanguage::GB;
    QString Caption;
    QString ImeName;
    int FieldIndex = -1;
    int ConnectionIndex = -1;
    QString AllDataSql;

    // Keeps the array; the lists refill at the next show. The editors keep their texts.
    void SetFieldsData(const TFieldsDataArray &fields);
    void SetConnectNames(const TFindConnectNamearray &names);
    bool Execute();
    // The condition of the last successful "确认[F3]" (empty before the first).
    QString Condition() const;
    bool IsAllData() const;

    TZQFindSimpleForm *form() const { return m_form; }

    void ApplyColors();
    void FieldComboChange();
    void DateButtonClick();

private:
    QPointer<TZQFindSimpleForm> m_form;
};
