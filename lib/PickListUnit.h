#pragma once
// The look-up pick lists of the configurable text columns TEXT_FIELD1..18 and
// DETAIL_TEXT_FIELD1..18: the entries of the column's pick-list table that contain the value
// going in, shown in the row picker "数据选择窗口"; the chosen entry comes out.
//
// The row picker belongs to the component layer (TSelectForm); this unit reaches it through
// TRowPicker, which that dialog implements, with the factory the program registers at start-up
// (RegisterComponentServices).

#include "platform/ui/Colors.h"

#include <QString>
#include <functional>
#include <memory>

class QDialog;
namespace db { class Query; }

// The pick-a-row dialog over a query that its caller fills and opens; after OK the query's
// current row is the one chosen.
class TRowPicker {
public:
    virtual ~TRowPicker() = default;
    virtual QDialog *PickerDialog() = 0;
    virtual db::Query &PickerQuery() = 0;
    virtual void SetGridColor(ui::Color color) = 0;
};
using TRowPickerFactory = std::function<std::unique_ptr<TRowPicker>()>;
void SetRowPickerFactory(TRowPickerFactory factory);

// Column n (1..18). value: the filter going in, the chosen entry coming out; pickState: set to
// "0" when an entry was chosen, else left as it was.
void SelectTextField(int n, QString &value, QString &pickState, const QString &caption);
void SelectDetailTextField(int n, QString &value, QString &pickState, const QString &caption);
// The find dialogs' value request: for TEXT_FIELD1-18 (with detailColumns also
// DETAIL_TEXT_FIELD1-18) the column's pick list under its caption; other fields nothing.
void PickTextFieldValue(QString &value, QString &id, const QString &fieldName, bool detailColumns);
