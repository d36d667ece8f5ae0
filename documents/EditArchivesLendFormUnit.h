#pragma once
// TEditArchivesLendForm: the dialog that adds or edits one lending of an archive, on the lend
// list's query: the lend number (drawn by the list when automatic numbers are on, then not
// editable), the lend date, the borrower from the borrower pick list, the return limit, the
// return date and a note.

#include "frame/ZQBasePopEditShowFormUnit.h"

class TZQDBComboEdit;
class TZQDBEdit;

class TEditArchivesLendForm : public TZQBasePopEditShowForm {
    Q_OBJECT
public:
    explicit TEditArchivesLendForm(QWidget *owner = nullptr);

    ui::Label *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    TZQDBEdit *ZQDBEditLendId;
    TZQDBComboEdit *ZQDBComboEditLendDate;
    TZQDBComboEdit *ZQDBComboEditLendName;
    TZQDBComboEdit *ZQDBComboEditLimitDate;
    TZQDBComboEdit *ZQDBComboEditReturnDate;
    TZQDBEdit *ZQDBEditNote;

    // ---- set by the opener
    QString MasterRecordId;
    bool StartInAdd = false;
    bool StartInEdit = false;
    bool AutoNumbered = false;

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void Button_addClick(QObject *sender) override;
    void button_editClick(QObject *sender) override;
    void button_saveClick(QObject *sender) override;
    void LockAutoLendId();
    // The borrower from the pick list (while a row is added or edited).
    void PickLendName();
    // A date picked for one of the three date columns; true when one was stored.
    bool PickDate(TZQDBComboEdit *edit, const QString &fieldName);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    bool editing() const;
};
