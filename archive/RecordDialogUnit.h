#pragma once
// What the master and the detail record dialogs share: the header strip, the field panel over
// Panel1, the two rows of buttons, the fields their opener sets, and the steps both run the
// same way (the required number, the copy of a row, the delete confirmed to the file server,
// clearing the focus target they put into the shared first rule).

#include "archive/FieldPanelUnit.h"
#include "frame/ZQBasePopEditShowFormUnit.h"
#include "lib/ZQFun.h"

#include <QPointer>
#include <QStringList>

class TZQ3DLabel;
class TZQPanel;
class TZQQuery;

class TArchiveRecordDialog : public TZQBasePopEditShowForm {
    Q_OBJECT
public:
    // panelHeight: the field panel's height (the master dialog's holds its status strip).
    TArchiveRecordDialog(QWidget *owner, TFieldKind kind, TNoteMove noteMove, int clientHeight, int panelHeight);
    ~TArchiveRecordDialog() override;

    ui::Panel *Panel4;          // the header strip
    TZQPanel *ZQPanel1;
    TZQ3DLabel *Label240;
    ui::Button *Button_Copy;
    TFieldPanel *FieldPanel;

    // Set by the opener before the dialog is shown (EditDataSet, Rights and FileServerClient
    // are the base form's).
    TCheckDataArray CheckRules;     // the opener query's rules, shared: the first is the number's
    QPointer<TZQQuery> FieldQuery;  // the open configuration rows, ordered by FIELD_ORDER
    bool AutoNumbered = false;      // the number is generated when a row is added
    bool StartInAdd = false;
    bool StartInEdit = false;

    void LoadFieldLayout();
    void CompactFieldLayout() { FieldPanel->CompactFieldLayout(); }

    // The identifier editor (slot 1).
    TZQDBEdit *ZQDBEdit41() const { return FieldPanel->IdEditor(); }

protected:
    void resizeEvent(QResizeEvent *e) override;
    // Runs a start command of the show step; a refusal ends that command only.
    void runStartCommand(void (TZQBasePopEditShowForm::*command)(QObject *));
    // The number is required: false (after the message and the focus) when the identifier
    // editor holds only blanks.
    bool requireNumber(const QString &caption);
    // Copies the current row into a new one: every field but those named keeps the source's
    // text; with a generated number the new row keeps its own number.
    void copyCurrentRow(const QStringList &keepNew, const QString &numberField);
    // The delete of the current row, then the confirmation of its stored files' deletion under
    // the remembered key; false when the row was kept.
    bool deleteAndConfirm(const QString &keyField);
    // Puts the editor into the focus target of the first rule (only while this dialog lives).
    void aimFirstRule(bool renumberOnClash);
    void FormDestroy(QObject *sender) override;

    bool editing() const;
    void clearFocusTargets();
    int m_panelHeight;
};
