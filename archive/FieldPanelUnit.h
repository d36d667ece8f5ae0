#pragma once
// The configurable field panel of the record dialogs: a grid of 28 slots in 7 rows of 4 plus a
// note row, and for every configurable column one or two ready-made editors that lie out of
// view until the panel places them. When a dialog is shown the panel reads the configuration
// rows (FieldQuery: all rows of the kind's configuration table ordered by FIELD_ORDER), binds
// and moves each used column's editor into its slot, captions the slot, and then compacts the
// grid: captions of empty slots hidden, editors widened over empty slots to their right, the
// note row moved up over empty rows.
//
// Every record dialog (master and detail edit dialogs, the read-only displays, the staging
// record dialog) makes one panel over its Panel1 and hands it the field query and its data
// source when it is shown:
//
//   FieldPanel = new TFieldPanel(this, Panel1, TFieldKind::Master, TNoteMove::BottomRun);
//   ...in FormShow, after the base show bound DS to EditDataSet:
//   FieldPanel->LoadFieldLayout(*FieldQuery, DS);
//
// The editors belong to the dialog (its components, named as the dialog's controls:
// ZQDBEdit41, ZQDBEdit_TEXT_FIELD1, ZQDBComboEdit_DATE_FIELD2, Label1 ...), so the data source
// colours and locks them with the record's state. The date editors' buttons and Enter open the
// calendar; the pick-list editors' buttons and Enter open the column's pick-list editor through
// ArchiveHooks().OpenSelectEdit, both only while the record is being added or edited.

#include "components/ZQDataSourceUnit.h"
#include "lib/FieldConfigUnit.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <array>

class QWidget;
class TZQDBEdit;
class TZQDBComboEdit;
namespace db { class Query; }
namespace ui { class Form; class Label; }

// How the note row moves up over empty rows: over the run of empty rows that ends the grid
// (master edit and staging dialogs), or into the highest single empty row (detail dialogs and
// the displays).
enum class TNoteMove { BottomRun, PerRow };

class TFieldPanel : public QObject {
    Q_OBJECT
public:
    // Geometry of the slot grid, in pixels of the panel.
    static constexpr int EditorWidth = 135;
    static constexpr int NoteWidth = 846;
    static constexpr int EditorHeight = 20;
    static constexpr int ColumnStep = 237;
    static constexpr int RowStep = 20;
    static constexpr int FirstLeft = 99;
    static constexpr int FirstTop = 10;
    static constexpr int NoteTop = 150;
    static constexpr int OutOfViewTop = 1000;
    // The top of the first design place of the editors no slot uses (below the visible part).
    static constexpr int DesignTop = 302;

    static int SlotLeft(int slot) { return FirstLeft + ColumnStep * ((slot - 1) % 4); }
    static int SlotTop(int slot) { return FirstTop + RowStep * ((slot - 1) / 4); }

    // The editors are made inside panel and owned by form. Master identifier widening and the
    // fallback captions follow the kind.
    TFieldPanel(ui::Form *form, QWidget *panel, TFieldKind kind, TNoteMove noteMove);

    TFieldKind Kind() const { return m_kind; }
    TNoteMove NoteMove() const { return m_noteMove; }
    QWidget *Panel() const { return m_panel; }

    // ---- the controls
    ui::Label *Label(int slot) const;          // Label1 ... Label29 (29: the note row)
    TZQDBEdit *IdEditor() const { return m_id; }           // ZQDBEdit41, slot 1
    TZQDBEdit *NameEditor() const { return m_name; }
    TZQDBEdit *NoteEditor() const { return m_note; }
    TZQDBEdit *TextEditor(int n) const;        // typed editor of text column n (1..18)
    TZQDBComboEdit *PickEditor(int n) const;   // pick-list editor of text column n (1..18)
    TZQDBComboEdit *DateEditor(int n) const;   // date column n (1..4)
    TZQDBEdit *NumberEditor(int n) const;      // number column n (1..6)
    // The editor the placement recorded for slot 2..28 (typed or pick-list text, name), or none.
    QWidget *SlotControl(int slot) const;
    // The record column of a master column name in this panel's kind.
    QString Column(const QString &masterName) const { return FieldColumnOf(m_kind, masterName); }

    // ---- layout
    // Lays the panel out from the configuration rows (walked from the first row and left at
    // the end) and ends with CompactFieldLayout. Editors placed are bound to dataSource.
    void LoadFieldLayout(db::Query &fieldQuery, TZQDataSource *dataSource);
    // Places one column (column name, find type, slot number, caption); the editor placed, or
    // none. The four steps in the order PlaceField tries them.
    QWidget *PlaceField(const QString &column, const QString &findType, int slot, const QString &caption);
    QWidget *PlaceDateField(const QString &column, const QString &findType, int slot, const QString &caption);
    QWidget *PlacePickField(const QString &column, const QString &findType, int slot, const QString &caption);
    QWidget *PlaceTextField(const QString &column, const QString &findType, int slot, const QString &caption);
    QWidget *PlaceNumberField(const QString &column, const QString &findType, int slot, const QString &caption);
    void CompactFieldLayout();

    // True when slot 1..29 is empty: its caption still reads "未定义".
    bool SlotEmpty(int slot) const;

    // ---- the editors with a button (the dataset is the data source's)
    // The pick-list step of text column n: true when the focus should stay (the pick list was
    // cancelled while the record is being added or edited).
    bool PickTextField(int n);
    void DateButtonClick(int n);
    // The Enter step of date column n; sets stay when the calendar was cancelled.
    void DateSelect(int n, bool &stay);
    // The pick-list buttons work only while a pick-list editor is registered; the dialogs call
    // this after every state change of their data source.
    void UpdatePickButtons();

    TZQDataSource *DataSource() const { return m_ds; }

private:
    void makeEditors();
    void bind(QWidget *editor, const QString &column);
    void setTabPosition(QWidget *editor, int position);
    void putAtSlot(QWidget *editor, int slot, const QString &caption, bool record);
    void setCaption(int slot, const QString &caption);
    void placeLabel(int slot);
    void chainTabOrder();
    void fallbackLayout();
    int emptyRunRight(int slot, int limit) const;
    bool rowEmpty(int row) const;   // rows 1..7
    void moveNote(int labelTop);
    bool editing() const;
    db::Query *dataSet() const;

    TFieldKind m_kind;
    TNoteMove m_noteMove;
    QWidget *m_panel;
    QPointer<TZQDataSource> m_ds;
    std::array<ui::Label *, 29> m_labels{};
    std::array<QPoint, 29> m_anchors{};           // the top left of each caption's editor place
    TZQDBEdit *m_id = nullptr, *m_name = nullptr, *m_note = nullptr;
    std::array<TZQDBEdit *, 18> m_text{};
    std::array<TZQDBComboEdit *, 18> m_pick{};
    std::array<TZQDBComboEdit *, 4> m_date{};
    std::array<TZQDBEdit *, 6> m_number{};
    std::array<QWidget *, 27> m_slotControls{};   // slots 2..28
};
