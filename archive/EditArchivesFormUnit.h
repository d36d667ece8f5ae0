#pragma once
// TEditArchivesForm "档案资料录入编辑窗口": the modal dialog in which one archive record is added,
// edited, copied, reviewed, deleted or browsed. It has no query of its own: it works on the
// archive window's query (EditDataSet) and changes the number and insert rules that window
// handed to that query, so the list shows every change at once.
//
// The opener creates it, sets the fields below (and EditDataSet, Rights, FileServerClient of
// the base), shows it modally and frees it.

#include "archive/RecordDialogUnit.h"

class TSelectArchivesTypeForm;

class TEditArchivesForm : public TArchiveRecordDialog {
    Q_OBJECT
public:
    explicit TEditArchivesForm(QWidget *owner = nullptr);

    ui::Panel *Panel3;          // the status strip at the bottom of the field panel
    ui::Button *Button_Type;    // "档案类别选择"

    TSelectArchivesTypeForm *TypeChooser = nullptr;   // the opener's, never freed here
    TInsertDataArray InsertRules;                     // shared with the opener's query
    QString TypeId;                                   // the type new records get ("G001": choose one)
    QString TypeName;

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void Button_addClick(QObject *sender) override;
    void button_editClick(QObject *sender) override;
    void button_saveClick(QObject *sender) override;
    void button_deleteClick(QObject *sender) override;
    void button_cancelClick(QObject *sender) override;
    void button_OkClick(QObject *sender) override;
    void button1_firstClick(QObject *sender) override;
    void button1_priorClick(QObject *sender) override;
    void button1_nextClick(QObject *sender) override;
    void button1_lastClick(QObject *sender) override;
    void Button_TypeClick(QObject *sender);
    void Button_CopyClick(QObject *sender);
    void DSStateChange(QObject *sender);

    void ShowStatusPanel();
    // Hands the condition to the duplicate warnings (every rule but the number's and the
    // record id's).
    void SetCheckScope(const QString &condition, const QVariantList &params);
    // Ties the number's uniqueness and its counter to the numbering scope of the type; false
    // (after "错误的档案类别") when the scope needs a type and there is none.
    bool ApplyNumberingScope(const QString &typeId);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void showTypePath(const QString &typeId);
    void showRowTypePath();
    bool chooseType();
    void setRowType(const QString &id, const QString &name);
    QString databaseStatus() const;
    void afterMove();
    QString m_editStartType;
};
