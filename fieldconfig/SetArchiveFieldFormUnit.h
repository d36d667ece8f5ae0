#pragma once
// The field layout designers: the 29 slots of the record dialogs as a grid of slot buttons, each
// with a preview editor of the column configured there (an edit box for typed columns, an edit
// with a button for dates and pick-list columns). A slot button opens the field slot dialog for
// its slot, which alone writes the configuration; when the dialog is confirmed the button takes
// the new caption and the column's preview moves into the slot.
//
// TFieldLayoutDesigner is the one design of both sides; TSetArchiveFieldForm works on the master
// columns (SYS_ARCHIVE_FIELD_TABLE), TSetArchiveDetailFieldForm (SetArchiveDetailFieldFormUnit)
// on the detail columns and adds the title button.
//
// Opening: create the designer, set FieldQuery (the open configuration rows ordered by
// FIELD_ORDER; read once when the designer is shown, never closed by it), show it modally, read
// LayoutChanged, free it. LayoutChanged is true once a slot command has run to its end, whether
// the slot dialog was confirmed or cancelled: the opener then rebuilds from the configuration.
//
// The slot grid: slot k (2 ... 28) lies in row (k - 1) div 4 and column (k - 1) mod 4; its button
// at left 0, 232, 470 or 708 (width 101 in the first column, 106 in the others), its preview
// editor at left 99, 336, 574 or 812, width 135, tab position k; top 10 + 20 x row for both.
// Slot 1 holds the fixed number editor, slot 29 the note editor across the row at top 150.

#include "components/ZQEditUnit.h"
#include "lib/FieldConfigUnit.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

#include <QHash>
#include <array>

class TSelectFieldSlotForm;
namespace db { class Query; }

class TFieldLayoutDesigner : public ui::Form {
    Q_OBJECT
public:
    TFieldLayoutDesigner(TFieldKind kind, QWidget *owner = nullptr);
    ~TFieldLayoutDesigner() override;

    TFieldKind Kind() const { return m_kind; }

    db::Query *FieldQuery = nullptr;   // set by the opener, not owned
    bool LayoutChanged = false;
    bool HasFieldRows() const { return m_hasFieldRows; }

    ui::Panel *Panel2, *Panel3, *Panel1;
    ui::Label *Label10;
    ui::Button *Button_Close;

    // The slot button of slot k (1 ... 29), nullptr outside.
    ui::SpeedButton *SpeedButton(int slot) const;
    // The preview editors by master column name ("TEXT_FIELD5", "ARCHIVE_NAME"): the plain
    // editor ZQDBEdit_<column> and the edit with a button ZQDBComboEdit_<column>; nullptr for a
    // column that has none.
    TZQDBEdit *PlainEditor(const QString &masterColumn) const;
    TZQDBComboEdit *ComboEditor(const QString &masterColumn) const;

    virtual void FormShow(QObject *sender);
    void LoadLayoutPreview();

    // Placement of a column's preview editor: column name (of this side), find type, display
    // name, slot. Each returns the column's editor when the find type and column are its own
    // (also when the slot is not one it can fill), else nullptr; the dispatcher tries the date,
    // pick-list, typed-text and number placements in this order and stops at the first editor.
    QWidget *PlaceFieldEditor(const QString &column, const QString &findType, const QString &displayName, double slot);
    QWidget *PlaceDateFieldEditor(const QString &column, const QString &findType, const QString &displayName, double slot);
    QWidget *PlaceChoiceFieldEditor(const QString &column, const QString &findType, const QString &displayName, double slot);
    QWidget *PlaceTextFieldEditor(const QString &column, const QString &findType, const QString &displayName, double slot);
    QWidget *PlaceNumberFieldEditor(const QString &column, const QString &findType, const QString &displayName, double slot);

    // The slot command of slot k (the click of SpeedButton k).
    void SpeedButtonClick(int slot);
    void Button_CloseClick(QObject *sender);

protected:
    // The slot dialog of this side.
    TSelectFieldSlotForm *createSlotDialog() const;

private:
    void createEditors();
    // The grid rule: puts the editor into slot k (2 ... 28) and captions the slot's button.
    void putIntoSlot(QWidget *editor, double slot, const QString &displayName);
    // This side's name of a master column.
    QString columnOf(const QString &masterColumn) const;
    // The master name of a column of this side, or empty.
    QString masterOf(const QString &column) const;
    // The slot's definition handed to the slot dialog.
    void handOver(TSelectFieldSlotForm *dialog, int slot);

    TFieldKind m_kind;
    bool m_hasFieldRows = false;
    std::array<ui::SpeedButton *, 30> m_buttons{};
    QHash<QString, TZQDBEdit *> m_plain;
    QHash<QString, TZQDBComboEdit *> m_combo;
};

class TSetArchiveFieldForm : public TFieldLayoutDesigner {
    Q_OBJECT
public:
    explicit TSetArchiveFieldForm(QWidget *owner = nullptr);
};
