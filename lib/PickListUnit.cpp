/*
 * Offers the stored entries of a configurable text column for choosing. The public functions turn
 * a column number or field name into a column and table name, and selectFromPickList queries that
 * table and shows the registered picker. A factory must be registered before the first pick.
 */
#include "lib/PickListUnit.h"

#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "platform/ui/Form.h"
#include "platform/ui/Interaction.h"

#include <QDialog>
#include <QRegularExpression>

namespace {

TRowPickerFactory &rowPickerFactory()
{
    // A local static is built at its first use, so registering does not depend on the
    // initialisation order of other units.
    static TRowPickerFactory factory;
    return factory;
}

void selectFromPickList(const QString &column, const QString &table, QString &value,
                        QString &pickState, const QString &caption)
{
    if (!rowPickerFactory())
        throw core::InvalidOperation(QStringLiteral("no row picker registered"));
    std::unique_ptr<TRowPicker> picker = rowPickerFactory()();
    picker->SetGridColor(ui::Color(DefaultEditColor));
    db::Query &q = picker->PickerQuery();
    q.setDatabaseName(DossaroSQLDataBase);
    // Column and table names cannot be bound as parameters and are put into the text; the value is
    // bound. An empty value gives "%%", which matches every entry.
    SetSqlWithParams(q,
                     QStringLiteral("SELECT %1 FROM %2 WHERE %1 LIKE :VALUE ORDER BY %1").arg(column, table),
                     {{QStringLiteral("VALUE"), QStringLiteral("%") + value + QStringLiteral("%")}});
    q.open();
    q.fieldByName(column).setDisplayLabel(caption);
    // Without a match the user gets a warning and value and pickState stay unchanged.
    if (q.isEmpty()) {
        MessageWarn(QStringLiteral("不能找到符合查找条件的") + caption);
        return;
    }
    QDialog *dialog = picker->PickerDialog();
    ForceFocus(dialog);
    auto *form = qobject_cast<ui::Form *>(dialog);
    // The picker's dialog may be a ui::Form or a plain QDialog; each has its own way to run
    // modally.
    if ((form ? form->showModal() : ui::interaction().runModal(dialog)) == ui::mrOk) {
        pickState = QStringLiteral("0");
        value = q.fieldByName(column).asString();
    }
}

} // namespace

void SetRowPickerFactory(TRowPickerFactory factory)
{
    rowPickerFactory() = std::move(factory);
}

void SelectTextField(int n, QString &value, QString &pickState, const QString &caption)
{
    if (n < 1 || n > 18)
        throw core::RangeError(QStringLiteral("No pick list for text column %1").arg(n));
    selectFromPickList(QStringLiteral("TEXT_FIELD%1").arg(n), QStringLiteral("ZQ_TEXT_FIELD%1_TABLE").arg(n),
                       value, pickState, caption);
}

void SelectDetailTextField(int n, QString &value, QString &pickState, const QString &caption)
{
    if (n < 1 || n > 18)
        throw core::RangeError(QStringLiteral("No pick list for detail text column %1").arg(n));
    selectFromPickList(QStringLiteral("DETAIL_TEXT_FIELD%1").arg(n),
                       QStringLiteral("ZQ_DETAIL_TEXT_FIELD%1_TABLE").arg(n), value, pickState, caption);
}

void PickTextFieldValue(QString &value, QString &id, const QString &fieldName, bool detailColumns)
{
    // "DETAIL_TEXT_FIELD12" yields the prefix and 12; "TEXT_FIELD19" does not match, so the range
    // checks above never fail from here.
    static const QRegularExpression text(QStringLiteral("^(DETAIL_)?TEXT_FIELD([1-9]|1[0-8])$"));
    const QRegularExpressionMatch m = text.match(fieldName);
    if (!m.hasMatch())
        return;
    const int n = m.captured(2).toInt();
    if (m.captured(1).isEmpty())
        SelectTextField(n, value, id, *TextFieldCaption(n));
    else if (detailColumns)
        SelectDetailTextField(n, value, id, *DetailTextFieldCaption(n));
}
