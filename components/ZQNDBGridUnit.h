#pragma once
// The list grid of every data window: the data grid with a focus colour, the per-cell attribute
// hook, columns and footers ("@Sum", "@Count", fixed text) from the window's column descriptors,
// each user's column widths and order stored per window and grid in a layout table, and the
// grid's drawing additions: amounts in money columns as a row of digit boxes, footers of number
// columns rounded by the column's rounding mode, and the row fill (100 rows whatever the number
// of records).

#include "lib/ZQFun.h"
#include "platform/dbui/DBGrid.h"

#include <QColor>
#include <QStringList>
#include <memory>

// One digit box as the drawing lays it out (boxes counted from the right, k = 1 ...).
struct TMoneyBox {
    int k = 0;
    int lineX = 0;          // x of the vertical line at the box's right edge
    int textLeft = 0;
    int textTop = 0;
    QColor pen;             // line colour: green, red or grey text
    QString digit;          // the digit, empty when the amount is shorter, " " without a value
    bool red = false;       // negative amount: the digit in red
};

// The digit string of an amount: two decimals without the point ("750" for 7.5); the sign is
// dropped and reported through negative.
QString MoneyDigitString(double amount, bool *negative);
// Lays out the digit boxes of a digit string in a cell: width is the room for the boxes,
// rightEdge the x of the rightmost line, zeroWidth and textHeight the font's measures.
QList<TMoneyBox> LayoutMoneyBoxes(const QString &digits, bool negative, bool hasValue, int minCells,
                                  const QRect &cell, int width, int zeroWidth, int textHeight);
// Draws them: the cell filled with the brush, then each box's digit and line.
void DrawMoneyBoxes(QPainter *p, const QRect &cell, const QColor &background, const QFont &font,
                    const QColor &fontColor, const QString &digits, bool negative, bool hasValue,
                    int minCells, int width);
// The footer text of a number column with decimals, rounded by its mode ("45.60" -> "45.6");
// a text that is no number stays as it is.
QString RoundedFooterText(const QString &text, const TFieldsData &descriptor);

class TZQNDBGrid : public dbui::DBGrid {
    Q_OBJECT
public:
    explicit TZQNDBGrid(QWidget *parent = nullptr);
    ~TZQNDBGrid() override;

    // ---- published
    ui::Color ColorOnFocus = ui::clAqua;
    bool SetColWidthChange = false;
    bool FocusColorChange = false;

    // ---- set by the window before its query opens
    QString LayoutFormName;
    QString LayoutUserId;
    QString LayoutDatabaseName;
    QString LayoutTableName;
    bool KeepColumnOrder = false;
    void SetFieldsData(const TFieldsDataArray &fieldsData) { m_fieldsData = fieldsData; }
    const TFieldsDataArray &FieldsData() const { return m_fieldsData; }
    bool RowFill() const { return m_rowFillOn; }
    void SetRowFill(bool on);

    // ---- layout state (the query's ApplyGridLayout reads and sorts the lists)
    bool LayoutApplied = false;
    bool LayoutReset = false;
    QStringList *CurWidths() const { return m_curWidths.get(); }
    QStringList *CurNames() const { return m_curNames.get(); }
    QStringList *CurOrders() const { return m_curOrders.get(); }
    QStringList *OldWidths() const { return m_oldWidths.get(); }
    QStringList *OldNames() const { return m_oldNames.get(); }
    QStringList *OldOrders() const { return m_oldOrders.get(); }

    void LoadLayout();
    void ApplyLayout();
    void SaveLayout();
    void DeleteHiddenField(const QString &fieldName);
    void RestoreDefaultLayout();
    void ClearLayoutForAllUsers();

    // The descriptor of a column's field (the first with that FieldName), or nullptr.
    const TFieldsData *DescriptorOf(const QString &fieldName) const;

    // ---- the pack grid's steps, extended
    void doEnter() override;
    void doExit() override;
    void drawCell(dbui::CellPaint &cell) override;
    void drawEmptyCell(dbui::CellPaint &cell) override;
    void drawFooterCell(dbui::CellPaint &cell) override;
    void colWidthsChanged() override;
    void columnMoved(int from, int to) override;

private:
    void createLists();
    void freeLists();
    void fillLists(bool orderByFieldOrder);
    void descriptorPass(bool footers);
    void appendColumn(const QString &name, int width, int index);
    void drawMoneyColumn(dbui::CellPaint &cell, const QString &text, bool fromFooter);
    QString gridName() const;

    TFieldsDataArray m_fieldsData;
    bool m_rowFillOn = false;
    ui::Color m_savedColor = ui::clDefault;
    std::unique_ptr<QStringList> m_curWidths, m_curNames, m_curOrders, m_oldWidths, m_oldNames, m_oldOrders;
};
