#pragma once
// Reads back a written .xlsx for the tests: the first worksheet's name and its cells, each with
// its text, whether it is stored as a number, a formula or a text, and its number format.
//
//   testsupport::Sheet s = testsupport::readXlsx(path);
//   EXPECT_EQ(s.text("A1"), "序号");
//   EXPECT_TRUE(s.at("B2").textFormat);

#include <QMap>
#include <QString>

namespace testsupport {

struct SheetCell {
    QString text;          // the value as stored (a number in its XML form)
    bool isNumber = false;
    bool isFormula = false;
    QString numberFormat;  // "@" for the text format, empty for the general format
    bool textFormat = false;
};

struct Sheet {
    bool ok = false;       // the file could be read
    QString error;
    QString name;          // the first worksheet's name
    QMap<QString, SheetCell> cells;   // by reference ("A1")
    int rows = 0;          // the highest row with a cell
    SheetCell at(const QString &ref) const { return cells.value(ref); }
    QString text(const QString &ref) const { return cells.value(ref).text; }
    bool has(const QString &ref) const { return cells.contains(ref); }
};

Sheet readXlsx(const QString &path);

// "A1" from a 1-based row and column.
QString cellRef(int row, int column);

} // namespace testsupport
