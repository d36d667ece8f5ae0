// TZQQuery: column display from the fields data, the user's stored grid layout, the grids
// bound to the query, and the linked child query.

#include "components/ZQQueryUnit.h"

#include "components/ZQDataSourceUnit.h"
#include "components/ZQDBGridUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQLEditUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnitTexts.h"
#include "platform/core/Exceptions.h"
#include "platform/dbui/DBGrid.h"
#include "platform/dbui/DBControls.h"
#include "platform/ui/Component.h"

#include <QWidget>

#include <QDate>
#include <cmath>

// Puts the display settings of m_fieldsData on the fields of the open query and hides fields that
// have no entry. With no entries, or fewer than two fields, the fields stay as they are.
void TZQQuery::ApplyFieldsData()
{
    if (m_fieldsData.isEmpty() || fieldCount() < 2)
        return;
    for (int i = 0; i < fieldCount(); ++i) {
        db::Field &f = field(i);
        bool matched = false;
        for (const TFieldsData &entry : m_fieldsData) {
            if (entry.FieldName != f.fieldName())
                continue;
            matched = true;
            const QString type = entry.TypeCode.trimmed().toUpper();
            // The widths by type are only defaults: they come first so that a positive
            // DisplayWidth of the entry can replace them. A field whose tag is not 0 keeps its own
            // width instead.
            if (type == QLatin1String("N") && f.tag() == 0)
                f.setDisplayWidth(13);
            if (type == QLatin1String("D") && f.tag() == 0)
                f.setDisplayWidth(10);
            f.setDisplayLabel(entry.DisplayName);
            if (entry.DisplayWidth > 0)
                f.setDisplayWidth(entry.DisplayWidth);
            f.setVisible(entry.IsVisible);
            // A width of -1 means shown with width 0. It wins over IsVisible, even where
            // ApplyStoredLayout has cleared that flag.
            if (entry.DisplayWidth == -1) {
                f.setVisible(true);
                f.setDisplayWidth(0);
            }
        }
        if (!matched)
            f.setVisible(false);
    }
}

// Reopens the child query for the current master row and then runs the window's scroll handler.
// The handler also runs when no child is linked, but not while this query is still opening.
void TZQQuery::OpenDetail()
{
    TQueryChildOpen &link = QueryChildOpen;
    if (link.ChildActive && link.ChildDataSet) {
        db::Query &child = *link.ChildDataSet;
        child.close();
        QString comparisons;
        QVariantList values;   // the master values: text, or the day for a date pair
        QList<char> kinds;
        for (const TFieldName &pair : link.LinkFields) {
            const QString master = pair.MasterField.trimmed(), column = pair.ChildField.trimmed();
            // Incomplete pairs and unknown types are dropped before anything is added, so the LINK
            // numbers, values and kinds keep the same positions.
            if (master.isEmpty() || column.isEmpty())
                continue;
            const QString type = pair.TypeCode.trimmed().toUpper();
            if (type != QLatin1String("N") && type != QLatin1String("C") && type != QLatin1String("D"))
                continue;
            if (!values.isEmpty())
                comparisons += QStringLiteral(" and ");
            // The pairs Id to OrderId and Kind to Kind give "OrderId = :LINK0 and Kind = :LINK1".
            // The number is the position the value is about to take in the list.
            comparisons += column + QStringLiteral(" = :LINK") + QString::number(values.size());
            const db::Field &masterField = fieldByName(master);
            if (type == QLatin1String("D")) {
                QDate day;
                // A master value that is no date stops here with an exception, and the child,
                // closed above, stays closed.
                if (!zqquery::ValueDate(&masterField, masterField.asString(), &day))
                    throw core::ConvertError(
                        QStringLiteral("'%1' is not a valid date").arg(masterField.asString()));
                values << day;
            } else {
                values << masterField.asString();
            }
            kinds << type.at(0).toLatin1();
        }
        child.setParamCheck(true);
        child.sql().setText(link.ChildSqlHead + comparisons);
        for (int i = 0; i < values.size(); ++i) {
            db::Param &p = child.paramByName(QStringLiteral("LINK") + QString::number(i));
            if (kinds[i] == 'N')
                p.setAsFloat(StrToMoney(values[i].toString()));
            else if (kinds[i] == 'D')
                p.setAsDate(values[i].toDate());
            else
                p.setAsString(values[i].toString());
        }
        child.open();
    }
    if (!m_opening && m_windowAfterScroll)
        m_windowAfterScroll(*this);
}

// Carries the user's stored widths, visibility and, if wanted, column order into m_fieldsData. The
// fields take the widths and visibility from there when ApplyFieldsData runs next. Without stored
// names nothing is changed, so the entries keep the window's own settings.
void TZQQuery::ApplyStoredLayout(TGridLayout &layout)
{
    if (!layout.CurWidths || !layout.CurNames || layout.CurNames->isEmpty() || m_fieldsData.isEmpty())
        return;
    QStringList &names = *layout.CurNames;
    const int n = int(names.size());
    if (layout.KeepColumnOrder && layout.CurOrders && layout.CurOrders->size() == n) {
        // Stable exchange sort by stored order; the parallel lists move together.
        QList<QStringList *> lists;
        // Only lists of the full length join the sort, since a swap in a shorter list would reach
        // past its end. CurOrders is among them, so the comparison follows each move.
        for (QStringList *l : {layout.CurWidths, layout.CurNames, layout.CurOrders, layout.OldWidths,
                               layout.OldNames, layout.OldOrders})
            if (l && l->size() == n)
                lists << l;
        // Orders 3, 1, 2 for the names A, B, C end as 1, 2, 3 with B, C, A. The strict comparison
        // leaves columns of equal order in their places.
        for (int pass = 0; pass < n; ++pass)
            for (int i = 0; i + 1 < n; ++i)
                if (StrToMoney(layout.CurOrders->at(i + 1)) < StrToMoney(layout.CurOrders->at(i)))
                    for (QStringList *l : lists)
                        l->swapItemsAt(i, i + 1);
        // The fields of an open query are made anew, so the order is given to them again once
        // it has opened (ApplyStoredFieldOrder); persistent fields take it now.
        m_storedOrder = names;
        ApplyStoredFieldOrder();
    }
    for (int i = 0; i < n; ++i) {
        const QString &name = names[i];
        if (name.isEmpty())
            continue;
        for (TFieldsData &entry : m_fieldsData) {
            // An entry with width -1 keeps that mark, so a stored width cannot replace it.
            if (entry.FieldName != name || entry.DisplayWidth == -1)
                continue;
            // Pixels to width units, halves to the even neighbour.
            const int units = int(std::nearbyint(StrToMoney(layout.CurWidths->value(i)) * 0.16));
            // At 0.16 units a pixel, 100 pixels give 16 units and 10 pixels give 2, while 9 pixels
            // give 1 and fall below the limit. Below it the footer decides: columns with "@Count"
            // or "@Sum" stay visible, others are hidden. The width 0 then lets ApplyFieldsData
            // keep its default for the type.
            if (units >= 2) {
                entry.DisplayWidth = units;
            } else if (entry.FooterText == QLatin1String("@Count")) {
                entry.DisplayWidth = 0;
                entry.IsVisible = true;
            } else if (entry.FooterText != QLatin1String("@Sum")) {
                entry.DisplayWidth = 0;
                entry.IsVisible = false;
                // The grid is told of the hidden column through this callback, which may be unset.
                if (layout.DeleteHiddenField)
                    layout.DeleteHiddenField(name);
            } else {
                entry.DisplayWidth = 0;
                entry.IsVisible = true;
            }
        }
    }
    // Once a user stored a layout, the columns it does not name are hidden.
    for (TFieldsData &entry : m_fieldsData)
        if (!names.contains(entry.FieldName))
            entry.IsVisible = false;
}

// Works from the left, so each move leaves the positions already settled in place. The name is
// compared once more after findField, because the spelling must match exactly, case included.
void TZQQuery::ApplyStoredFieldOrder()
{
    for (int p = 0; p < m_storedOrder.size() && p < fieldCount(); ++p)
        if (db::Field *f = findField(m_storedOrder[p]); f && f->fieldName() == m_storedOrder[p])
            f->setIndex(p);
}

// ---- bound grids ----------------------------------------------------------------------------

void TZQQuery::ApplyGridLayout()
{
    // Cleared even when there is no grid, so that an order from an earlier layout is not applied
    // at the next opening.
    m_storedOrder.clear();
    if (!DBNGride)
        return;
    // Must come before the lists are fetched. ApplyStoredLayout then sorts and reads them through
    // the pointers it is given, not through copies of its own.
    DBNGride->LoadLayout();
    TGridLayout layout;
    layout.CurWidths = DBNGride->CurWidths();
    layout.CurNames = DBNGride->CurNames();
    layout.CurOrders = DBNGride->CurOrders();
    layout.OldWidths = DBNGride->OldWidths();
    layout.OldNames = DBNGride->OldNames();
    layout.OldOrders = DBNGride->OldOrders();
    layout.KeepColumnOrder = DBNGride->KeepColumnOrder;
    TZQNDBGrid *grid = DBNGride;
    layout.DeleteHiddenField = [grid](const QString &name) { grid->DeleteHiddenField(name); };
    ApplyStoredLayout(layout);
}

// The grids can be used only while the row is not being edited, which keeps the user from leaving
// it through the grid. A grid with tag 1 is exempt and keeps its state.
void TZQQuery::UpdateGridsEnabled()
{
    const bool browse = !Editing();
    for (dbui::DBGrid *grid : {static_cast<dbui::DBGrid *>(DBGride), static_cast<dbui::DBGrid *>(DBNGride)})
        if (grid && ComponentTag(grid) != 1)
            grid->setEnabled(browse);
}

// The argument has no effect. During an edit no refresh is asked for.
void TZQQuery::RecomputeFooters(bool)
{
    // The grid sums its footers over all rows in one pass of its own, without moving the
    // dataset, so neither the controls nor the current row are touched here.
    if (DBNGride && !Editing())
        DBNGride->invalidateFooter();
}

void TZQQuery::SetGridWidthRecording(bool on)
{
    if (DBNGride)
        DBNGride->SetColWidthChange = on;
}

// Opening makes new fields, so the layout has to be applied again; the flag is cleared first for
// that reason. DBGride gets its turn only when no DBNGride is set.
void TZQQuery::AfterOpenGrids()
{
    if (DBNGride) {
        DBNGride->LayoutApplied = false;
        DBNGride->ApplyLayout();
    } else if (DBGride) {
        DBGride->ApplyFieldsData();
    }
}

void TZQQuery::MarkLayoutNotApplied()
{
    if (DBNGride)
        DBNGride->LayoutApplied = false;
}

// Looks through the owner's components for an editor bound to this query and this field, and
// focuses the first one. Controls with tags other than 0, 2, 500 and 502 are passed over. If none
// matches, the focus stays where it is.
void TZQQuery::FocusFieldEditor(const QString &fieldName)
{
    for (QObject *c : ui::components(m_owner)) {
        const int tag = ComponentTag(c);
        if (tag != 0 && tag != 2 && tag != 500 && tag != 502)
            continue;
        auto *w = qobject_cast<QWidget *>(c);
        if (!w)
            continue;
        // Stays null for widgets that are none of the data controls tested below, so they fail the
        // final test.
        dbui::DataSource *source = nullptr;
        QString field;
        if (dynamic_cast<dbui::DBEdit *>(c) || dynamic_cast<dbui::DBComboBox *>(c)
            || dynamic_cast<dbui::DBLookupComboBox *>(c)) {
            auto *data = dynamic_cast<dbui::DataControl *>(c);
            source = data->dataSource();
            field = data->dataField();
        } else if (auto *edit = dynamic_cast<TZQDBComboEdit *>(c)) {
            source = edit->DataSource();
            field = edit->DataField();
        } else if (auto *edit = dynamic_cast<TZQLDBComboEdit *>(c)) {
            source = edit->DataSource();
            field = edit->DataField();
        }
        // The dataset must be this very query, since another query in the window may have a field
        // of the same name.
        if (source && source->dataSet() == this && field == fieldName) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}
