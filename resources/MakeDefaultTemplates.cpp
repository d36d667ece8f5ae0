// Writes the five default report templates that the first-run set-up stores, one file per
// printing window, into the folder given as the argument (the resources folder):
//   build/resources/make_default_templates resources
// Each is laid out for its list on an A4 sheet: the organisation's name and the report's title,
// the print date, the column captions, one detail line (row number and the list's fields) and
// the page number below the rows.

#include "platform/print/LogFont.h"
#include "platform/ui/Application.h"
#include "reports/ReportControl.h"

#include <QDir>
#include <QStringList>
#include <cstdio>

namespace {

struct Column {
    QString caption;    // the column's caption
    QString marker;     // what its detail cell holds
    int width;          // template pixels
};

struct HeadField {
    QString caption;    // "档案编号："
    QString marker;     // "{档案编号}"
};

struct Template {
    QString file;
    QString title;
    QList<HeadField> head;   // single values of the master record, above the captions
    QList<Column> columns;
    QStringList signatures;  // texts of a line below the rows ("经办人：")
};

// Fonts of the sheet: the organisation 16 points bold, the title 14 bold, captions 10 bold,
// everything else 10 points, all in the Song face.
print::LogFont font(int points, bool bold) { return print::logFontFor(QStringLiteral("宋体"), points, bold, false, false); }

void noEdges(TReportCell *c)
{
    c->SetLeftEdgeVisible(false);
    c->SetTopEdgeVisible(false);
    c->SetRightEdgeVisible(false);
    c->SetBottomEdgeVisible(false);
}

// One cell across the whole line: all cells of the line merged into the first.
TReportCell *mergeLine(TReportControl &rc, int line)
{
    rc.ClearSelection();
    for (TReportCell *c : rc.Line(line)->FCells)
        rc.AddToSelection(c);
    rc.MergeSelectedCells();
    rc.ClearSelection();
    return rc.Line(line)->Cell(0);
}

// Places the cells of a line at the given widths from the left margin.
void setWidths(TReportControl &rc, int line, const QList<int> &widths)
{
    int left = rc.LeftMarginPx();
    for (int i = 0; i < widths.size(); ++i) {
        TReportCell *c = rc.Line(line)->Cell(i);
        c->SetCellLeft(left);
        c->SetCellWidth(widths[i]);
        left += widths[i];
    }
}

void writeTemplate(const Template &t, const QString &folder)
{
    TReportControl rc;
    rc.SetPageSizePx(794, 1123);
    rc.SetMargins(20, 15, 15, 15);
    rc.PaperSize = 9;           // A4
    rc.PaperOrientation = 1;
    rc.PaperLength = 2970;
    rc.PaperWidth = 2100;
    const int n = int(t.columns.size());
    const bool hasHead = !t.head.isEmpty();
    const bool hasSignatures = !t.signatures.isEmpty();
    // Lines: organisation, title, date line, [head fields], captions, detail, [signatures], page.
    const int lines = 3 + (hasHead ? 1 : 0) + 2 + (hasSignatures ? 1 : 0) + 1;
    rc.BuildNewTable(n, lines);
    QList<int> widths;
    for (const Column &c : t.columns)
        widths << c.width;
    for (int l = 0; l < lines; ++l)
        setWidths(rc, l, widths);
    rc.UpdateLines();

    int line = 0;
    TReportCell *org = mergeLine(rc, line++);
    org->SetCellText(QStringLiteral("<单位名称>"));
    org->SetCellFont(font(16, true));
    org->FHorzAlign = 1;
    noEdges(org);
    TReportCell *title = mergeLine(rc, line++);
    title->SetCellText(t.title);
    title->SetCellFont(font(14, true));
    title->FHorzAlign = 1;
    noEdges(title);
    TReportCell *date = mergeLine(rc, line++);
    date->SetCellText(QStringLiteral("<Date>"));
    date->SetCellFont(font(10, false));
    date->FHorzAlign = 2;
    noEdges(date);
    if (hasHead) {
        // Caption and value pairs side by side: four cells of their own widths.
        const int headLine = line++;
        rc.ClearSelection();
        for (int i = 3; i < rc.Line(headLine)->CellCount(); ++i)
            rc.AddToSelection(rc.Line(headLine)->Cell(i));
        rc.MergeSelectedCells();
        rc.ClearSelection();
        const int captionWidth = 80, valueWidth = 240;
        const int total = rc.PageWidth() - rc.LeftMarginPx() - rc.RightMarginPx();
        setWidths(rc, headLine, {captionWidth, valueWidth, captionWidth, total - 2 * captionWidth - valueWidth});
        rc.UpdateLines();
        TReportLine *head = rc.Line(headLine);
        for (TReportCell *c : head->FCells) {
            c->SetCellFont(font(10, false));
            noEdges(c);
        }
        for (int k = 0; k < t.head.size() && 2 * k + 1 < head->CellCount(); ++k) {
            head->Cell(2 * k)->SetCellText(t.head[k].caption);
            head->Cell(2 * k)->FHorzAlign = 2;
            head->Cell(2 * k + 1)->SetCellText(t.head[k].marker);
        }
    }
    TReportLine *captions = rc.Line(line++);
    TReportLine *detail = rc.Line(line++);
    for (int i = 0; i < n; ++i) {
        TReportCell *c = captions->Cell(i);
        c->SetCellText(t.columns[i].caption);
        c->SetCellFont(font(10, true));
        c->FHorzAlign = 1;
        TReportCell *d = detail->Cell(i);
        d->SetCellText(t.columns[i].marker);
        d->SetCellFont(font(10, false));
        d->FHorzAlign = i == 0 ? 1 : 0;
    }
    if (hasSignatures) {
        TReportLine *sign = rc.Line(line++);
        for (int i = 0; i < sign->CellCount(); ++i) {
            TReportCell *c = sign->Cell(i);
            c->SetCellFont(font(10, false));
            noEdges(c);
            c->SetCellText(t.signatures.value(i));
        }
    }
    TReportCell *page = mergeLine(rc, line++);
    page->SetCellText(QStringLiteral("<PageNum/>"));
    page->SetCellFont(font(10, false));
    page->FHorzAlign = 1;
    noEdges(page);
    rc.UpdateLines();
    const QString path = QDir(folder).filePath(t.file);
    rc.SaveTemplateFile(path);
    std::printf("%s\n", qPrintable(path));
}

QList<Template> templates()
{
    const QString no = QStringLiteral("序号");
    const QString rowNo = QStringLiteral("<序号>");
    return {
        {QStringLiteral("档案资料报表.Rep"), QStringLiteral("档案资料目录"), {},
         {{no, rowNo, 40},
          {QStringLiteral("档案编号"), QStringLiteral("[档案编号]"), 110},
          {QStringLiteral("档案名称"), QStringLiteral("[档案名称]"), 185},
          {QStringLiteral("档案日期"), QStringLiteral("[档案日期]"), 88},
          {QStringLiteral("保密等级"), QStringLiteral("[保密等级]"), 70},
          {QStringLiteral("存放位置"), QStringLiteral("[存放位置]"), 90},
          {QStringLiteral("档案类别"), QStringLiteral("[档案类别]"), 96}},
         {}},
        {QStringLiteral("档案明细资料查询报表.Rep"), QStringLiteral("档案明细资料查询报表"), {},
         {{no, rowNo, 40},
          {QStringLiteral("资料编号"), QStringLiteral("[资料编号]"), 130},
          {QStringLiteral("资料名称"), QStringLiteral("[资料名称]"), 289},
          {QStringLiteral("备注"), QStringLiteral("[备注]"), 220}},
         {}},
        {QStringLiteral("档案明细资料报表.Rep"), QStringLiteral("档案明细资料"),
         {{QStringLiteral("档案编号："), QStringLiteral("{档案编号}")},
          {QStringLiteral("档案名称："), QStringLiteral("{档案名称}")}},
         {{no, rowNo, 40},
          {QStringLiteral("资料编号"), QStringLiteral("[资料编号]"), 130},
          {QStringLiteral("资料名称"), QStringLiteral("[资料名称]"), 289},
          {QStringLiteral("备注"), QStringLiteral("[备注]"), 220}},
         {}},
        {QStringLiteral("档案借阅单.Rep"), QStringLiteral("档案借阅单"),
         {{QStringLiteral("档案编号："), QStringLiteral("{档案编号}")},
          {QStringLiteral("档案名称："), QStringLiteral("{档案名称}")}},
         {{no, rowNo, 40},
          {QStringLiteral("借阅编号"), QStringLiteral("[借阅编号]"), 112},
          {QStringLiteral("借阅日期"), QStringLiteral("[借阅日期]"), 88},
          {QStringLiteral("借阅人员"), QStringLiteral("[借阅人员]"), 70},
          {QStringLiteral("归还期限"), QStringLiteral("[归还期限]"), 88},
          {QStringLiteral("归还日期"), QStringLiteral("[归还日期]"), 88},
          {QStringLiteral("借阅备注"), QStringLiteral("[借阅备注]"), 193}},
         {QString(), QStringLiteral("借阅人："), QString(), QStringLiteral("经办人："), QString(),
          QStringLiteral("日期："), QString()}},
        {QStringLiteral("档案借阅资料查询报表.Rep"), QStringLiteral("档案借阅资料查询报表"), {},
         {{no, rowNo, 40},
          {QStringLiteral("借阅编号"), QStringLiteral("[借阅编号]"), 112},
          {QStringLiteral("借阅日期"), QStringLiteral("[借阅日期]"), 88},
          {QStringLiteral("借阅人员"), QStringLiteral("[借阅人员]"), 66},
          {QStringLiteral("档案编号"), QStringLiteral("[档案编号]"), 100},
          {QStringLiteral("档案名称"), QStringLiteral("[档案名称]"), 97},
          {QStringLiteral("归还期限"), QStringLiteral("[归还期限]"), 88},
          {QStringLiteral("归还日期"), QStringLiteral("[归还日期]"), 88}},
         {}},
    };
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::Application app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_default_templates <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (const Template &t : templates())
        writeTemplate(t, folder);
    return 0;
}
