/*
 * Turns a report template and its bound queries into finished pages, each kept as a byte stream.
 * Loading a template rewrites its cell markers into short references; data lines then tie aliases
 * to queries, and BuildPages walks the detail records, fills copies of the template lines and
 * breaks them into pages. WritePage resolves page numbers and sums while it writes, so building
 * runs twice: once to count and once to write. ReadPage later turns a stream back into lines for
 * drawing. Building only borrows lines in m_pageLines, whereas ReadPage fills it with lines that
 * the object must free.
 */
#include "reports/ReportRunTimeUnit.h"

#include "lib/ZQFun.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/dbui/DBGrid.h"
#include "platform/print/Printer.h"
#include "platform/ui/Component.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Services.h"
#include "reports/MarginFormUnit.h"
#include "reports/PreviewFormUnit.h"
#include "reports/REPmessFormUnit.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPrinter>
#include <cmath>

namespace {

const QChar Tick = QLatin1Char('`');
// Stands for the running number of a detail row. GetVarValue gives an empty text for it, and
// BuildPages writes the number afterwards.
const QString RowNumberText = QStringLiteral("`序号");

bool startsWithNoCase(const QString &s, const QString &prefix)
{
    // A text shorter than the prefix is compared whole and so never matches.
    return s.left(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// Upper-cases the letters a to z only; other characters, Chinese included, stay.
QString upperAscii(const QString &s)
{
    QString out = s;
    for (QChar &c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return out;
}

// Texts the page writer resolves.
bool leftForPageWriter(const QString &t)
{
    // Only the start is compared, so the forms with a slash or a dash after PAGENUM match too.
    // FillCell copies these texts unchanged, because page numbers and sums are known only when the
    // page is written.
    return startsWithNoCase(t, QStringLiteral("`PAGENUM")) || startsWithNoCase(t, QStringLiteral("`SUM("))
        || startsWithNoCase(t, QStringLiteral("`SUMPAGE("));
}

// The bracket belongs to the prefix, which keeps the page sum "`SUMPAGE(" from matching.
bool isSumAllText(const QString &t) { return startsWithNoCase(t, QStringLiteral("`SUM(")); }

bool lineHasSumAll(const TReportLine *line)
{
    for (TReportCell *c : line->FCells)
        if (isSumAllText(c->FCellText))
            return true;
    return false;
}

int totalHeight(const QList<TReportLine *> &lines)
{
    // Added up in 64 bits and capped at a quarter of INT_MAX, which leaves the callers room to add
    // margins and other heights.
    qint64 h = 0;
    for (TReportLine *l : lines)
        h += l->LineHeight();
    return int(std::min<qint64>(h, INT_MAX / 4));
}

// The fewest digits that read back as the same double, so 0.1 gives "0.1" and no trail of binary
// rounding digits.
QString shortestText(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

QString formatValue(double value, const QString &format)
{
    // This format is a name and not a number pattern: it selects the amount written out in Chinese
    // capital numerals.
    if (format == QStringLiteral("大写金额"))
        return AmountToCapital(shortestText(value));
    return dbui::formatFloat(value, format);
}

// A picture as the bitmap file that page streams carry.
QByteArray bitmapOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size is asked for before decoding, so that a huge picture is refused without being
    // unpacked. The product is taken in 64 bits, as 60000 by 60000 would overflow an int.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > MaxPictureSide || size.height() > MaxPictureSide
                           || qint64(size.width()) * size.height() > MaxPicturePixels))
        return {};
    QImage img = reader.read();
    // Checked again on the decoded image, since the reader may not know the size beforehand. An
    // empty result makes FillCell leave the cell's picture as it was.
    if (img.isNull() || img.width() > MaxPictureSide || img.height() > MaxPictureSide
        || qint64(img.width()) * img.height() > MaxPicturePixels)
        return {};
    QByteArray out;
    QBuffer w(&out);
    w.open(QIODevice::WriteOnly);
    img.convertToFormat(QImage::Format_RGB888).save(&w, "BMP");
    return out;
}

} // namespace

TReportRunTime::TReportRunTime(QObject *owner) : QObject(owner)
{
    // SetPageExtent multiplies by the zoom, so a value of 0 would give a view without any extent.
    m_settings.zoom = 100;
}

TREPmessform *TReportRunTime::NoticeForm() const { return m_notice.data(); }

TReportRunTime::~TReportRunTime()
{
    delete m_notice;
    // The table holds pointers to cells, so it is emptied before the lines go.
    m_cellTable.clear();
    FreeLines(m_pageLines);
    FreeLines(m_templateLines);
}

// ---------------------------------------------------------------------------------------------
// Template

void TReportRunTime::SetReportFile(const QString &fileName)
{
    m_reportFile = fileName;
    // An empty name only forgets the file; the template loaded before stays in use.
    if (!fileName.isEmpty())
        LoadReportFile();
}

// Binds at once, which opens the queries that are closed. The aliases are added to those already
// there, and the newest one wins in DataSetByAlias.
void TReportRunTime::SetSetData(const QStringList &lines)
{
    m_setData = lines;
    for (const QString &line : m_setData)
        ParseSetDataLine(line, false, true);
}

bool TReportRunTime::LoadReportFile()
{
    QFile f(m_reportFile);
    if (!f.open(QIODevice::ReadOnly))
        throw core::Error(QStringLiteral("Cannot open file %1").arg(m_reportFile));
    // One byte more than the limit is read, so that loadTemplate can tell a file that is too long
    // from one that just fits, without reading all of it.
    const QByteArray bytes = f.read(MaxStreamBytes + 1);
    return loadTemplate(bytes, 0, Kind::File);
}

bool TReportRunTime::LoadTemplateStream(const QByteArray &stream, qint64 position)
{
    return loadTemplate(stream, position, Kind::Stream);
}

// Reads into a local table first and replaces the current template only on success. After a
// failure the old template, its settings and its bytes are all still in place.
bool TReportRunTime::loadTemplate(const QByteArray &bytes, qint64 position, Kind kind)
{
    TReportTable table;
    const TStreamResult r = bytes.size() > MaxStreamBytes ? TStreamResult::Damaged
                                                          : ReadReportTable(bytes, position, table);
    if (r != TStreamResult::Ok) {
        const QString text = r == TStreamResult::Damaged ? DamagedStreamMessage()
                           : kind == Kind::File          ? QStringLiteral("打开报表错误")
                                                         : QStringLiteral("格式不正确...");
        ui::messageBox(OwnerWindow, text, ui::applicationTitle(), ui::MessageIcon::None);
        return false;
    }
    m_cellTable.clear();
    FreeLines(m_templateLines);
    m_settings = table.settings;
    m_viewWidth = m_settings.pageWidth;
    m_viewHeight = m_settings.pageHeight;
    m_headLineCount = m_settings.headLineCount;
    m_templateLines = table.takeLines();
    // The bytes are kept from the start of the template on, so a later reload can use position 0
    // whatever the position was here.
    m_templateBytes = bytes.mid(position);
    UpdateTemplateLines();
    // Translated once per load, so that BuildPages meets only the short references.
    // m_templateBytes keeps the markers as they were stored.
    for (TReportLine *line : m_templateLines)
        for (TReportCell *c : line->FCells)
            c->FCellText = TranslateCellMarker(c->FCellText);
    return true;
}

void TReportRunTime::SetPageExtent(int width, int height)
{
    m_settings.pageWidth = width;
    m_settings.pageHeight = height;
    // The page size is stored unzoomed and only the view is scaled: a width of 758 at zoom 50
    // gives 379.
    m_viewWidth = TruncHalf(width * m_settings.zoom / 100.0);
    m_viewHeight = TruncHalf(height * m_settings.zoom / 100.0);
}

void TReportRunTime::UpdateTemplateLines() { LayoutLines(m_templateLines, m_settings.topMarginPx); }
void TReportRunTime::UpdatePageLines() { LayoutLines(m_pageLines, m_settings.topMarginPx); }

// ---------------------------------------------------------------------------------------------
// Binding

void TReportRunTime::AddDataSetAlias(const QString &alias, db::Query *dataSet)
{
    // Stored in upper case because DataSetByAlias compares exactly, and RefAliasPart raises its
    // result in the same way.
    m_dataSets.append({dataSet, upperAscii(alias)});
}

// An empty list is also the sign for bindAndCheckPrinter to run the data lines again.
void TReportRunTime::FreeRegistrations() { m_dataSets.clear(); }

void TReportRunTime::SetVarValue(const QString &name, const QString &value)
{
    if (name.isEmpty())
        return;
    // GetVarValue raises the name it looks up in the same way, so the case of the letters a to z
    // does not matter. An existing variable is overwritten rather than added twice.
    const QString key = upperAscii(name);
    bool found = false;
    for (TVarTableItem &v : m_variables)
        if (v.Name == key) {
            v.Value = value;
            found = true;
        }
    if (!found)
        m_variables.append({key, value});
}

// A plain name is looked up under the owner. "Form1.Query1" is looked up under the first top-level
// widget named Form1, and the search ends there even if that widget has no such component.
QObject *TReportRunTime::FindDataSetComponent(QObject *owner, const QString &spec)
{
    auto byName = [](QObject *holder, const QString &name) -> QObject * {
        if (!holder)
            return nullptr;
        // The holder's registered components come first, then all its QObject descendants by
        // object name; the first match wins.
        for (QObject *c : ui::components(holder))
            if (ui::name(c).compare(name, Qt::CaseInsensitive) == 0)
                return c;
        const QList<QObject *> children = holder->findChildren<QObject *>();
        for (QObject *c : children)
            if (c->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return c;
        return nullptr;
    };
    const qsizetype dot = spec.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return byName(owner, spec);
    const QString formName = spec.left(dot);
    const QString componentName = spec.mid(dot + 1, 255);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName().compare(formName, Qt::CaseInsensitive) == 0)
            return byName(w, componentName);
    return nullptr;
}

namespace {
// The three parts of a data line "Keyword(first,second)": false when it has not that shape.
bool SplitSetDataLine(const QString &line, QString *keyword, QString *first, QString *second)
{
    const qsizetype open = line.indexOf(QLatin1Char('('));
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    const qsizetype close = line.indexOf(QLatin1Char(')'));
    // The first of each sign counts and nothing is trimmed. "SETVARVALUE(x,1,5)" gives x and
    // "1,5", as later commas stay in the second part, but a closing bracket inside a value would
    // end it early.
    if (open < 0 || comma < 0 || close < 0 || comma < open || close < comma)
        return false;
    *keyword = line.left(open);
    *first = line.mid(open + 1, comma - open - 1);
    *second = line.mid(comma + 1, close - comma - 1);
    return true;
}
} // namespace

// With bind set, a line opens its query and registers the alias, or sets a variable. Without it, a
// line only switches a query's disabled controls on again, and variable lines do nothing.
void TReportRunTime::ParseSetDataLine(const QString &line, bool disableControls, bool bind)
{
    QString keyword, first, second;
    if (!SplitSetDataLine(line, &keyword, &first, &second))
        return;
    try {
        if (keyword.compare(QStringLiteral("SetDataSet"), Qt::CaseInsensitive) == 0) {
            auto *ds = dynamic_cast<db::Query *>(FindDataSetComponent(parent(), second));
            if (!ds)
                return;
            if (!bind) {
                if (ds->controlsDisabled())
                    ds->enableControls();
                return;
            }
            // Comes before open(), so that the attached controls are already off when the data
            // arrives.
            if (disableControls)
                ds->disableControls();
            if (!ds->active())
                ds->open();
            AddDataSetAlias(first, ds);
        } else if (bind && keyword.compare(QStringLiteral("SETVARVALUE"), Qt::CaseInsensitive) == 0) {
            SetVarValue(first, second);
        }
    } catch (...) {
        // A line that fails has no effect.
    }
}

// Lists the queries the data lines name, in their order and each one once, without opening or
// registering them.
QList<db::Query *> TReportRunTime::SetDataSets() const
{
    QList<db::Query *> out;
    for (const QString &line : m_setData) {
        QString keyword, first, second;
        if (SplitSetDataLine(line, &keyword, &first, &second)
            && keyword.compare(QStringLiteral("SetDataSet"), Qt::CaseInsensitive) == 0)
            if (auto *ds = dynamic_cast<db::Query *>(FindDataSetComponent(parent(), second)); ds && !out.contains(ds))
                out.append(ds);
    }
    return out;
}

db::Query *TReportRunTime::DataSetByAlias(const QString &alias) const
{
    // Searched from the end, so the latest registration of an alias hides earlier ones.
    for (qsizetype i = m_dataSets.size() - 1; i >= 0; --i)
        if (m_dataSets[i].Alias == alias)
            return m_dataSets[i].DataSet;
    return nullptr;
}

db::Query *TReportRunTime::DataSetOfRef(const QString &ref) const { return DataSetByAlias(RefAliasPart(ref)); }

QString TReportRunTime::RefAliasPart(const QString &ref)
{
    if (!ref.startsWith(QLatin1Char('@')) && !ref.startsWith(QLatin1Char('#')))
        return {};
    const qsizetype dot = ref.indexOf(QLatin1Char('.'));
    // "#t 1.Name" gives "T1". Without a dot, everything after the first sign is the alias.
    QString alias = ref.mid(1, dot < 0 ? -1 : dot - 1);
    alias.remove(QLatin1Char(' '));
    alias.remove(QLatin1Char('\t'));
    return upperAscii(alias);
}

QString TReportRunTime::RefFieldPart(const QString &ref)
{
    if (!ref.startsWith(QLatin1Char('@')) && !ref.startsWith(QLatin1Char('#')))
        return {};
    const qsizetype dot = ref.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    QString field = ref.mid(dot + 1);
    field.remove(QLatin1Char(' '));
    field.remove(QLatin1Char('\t'));
    // Spaces, tabs and further dots are dropped: "@a.unit price" gives "unitprice" and "@a.b.c"
    // gives "bc". The case of the letters stays.
    field.remove(QLatin1Char('.'));
    return field;
}

db::Field *TReportRunTime::FieldOfRef(const QString &ref) const
{
    db::Query *ds = DataSetOfRef(ref);
    // An alias that is not registered falls back to the default query; null comes back only when
    // that is missing too.
    if (!ds)
        ds = DefaultDataSet;
    if (!ds)
        return nullptr;
    return &ds->fieldByName(RefFieldPart(ref));
}

// Turns a designer marker into the reference FillCell understands: {name} into "@tag.field",
// [name] into "#tag.field" and <name> into "`name". Field names are looked up by display name in
// PrintFields, curly ones among the master fields and square ones among the detail fields.
QString TReportRunTime::TranslateCellMarker(const QString &text) const
{
    struct Form {
        QChar open, close;
    } forms[] = {{u'{', u'}'}, {u'[', u']'}, {u'<', u'>'}};
    for (int k = 0; k < 3; ++k) {
        const qsizetype o = text.indexOf(forms[k].open);
        const qsizetype c = text.indexOf(forms[k].close);
        // The first bracket kind found as a proper pair decides, and the later kinds are not tried
        // even if its name is unknown; the text then stays unchanged.
        if (o < 0 || c < 0 || o > c)
            continue;
        // The designer writes a marker as the whole text; anything after it is dropped.
        const QString name = text.mid(o + 1, c - o - 1).trimmed();
        if (k == 2)
            return name.isEmpty() ? text : QString(Tick) + name;
        for (const TPrintFields &f : PrintFields)
            if (f.DisplayName == name && (k == 0 ? f.InMasterList : f.InDetailList))
                return (k == 0 ? QStringLiteral("@") : QStringLiteral("#")) + f.DataSetTag + QLatin1Char('.') + f.FieldName;
        return text;
    }
    return text;
}

// Makes a page cell from a template cell: the look is copied, then the text is taken from a field,
// a variable or the template itself. A blank cell keeps its frame and format but gets no text.
void TReportRunTime::FillCell(bool blank, TReportCell *p, db::Query *detail, TReportCell *t)
{
    p->FLeftMargin = t->FLeftMargin;
    p->FCellIndex = t->FCellIndex;
    p->FCellLeft = t->FCellLeft;
    p->FCellWidth = t->FCellWidth;
    p->FMinHeight = t->FMinHeight;
    p->FLeftEdge = t->FLeftEdge;
    p->FTopEdge = t->FTopEdge;
    p->FRightEdge = t->FRightEdge;
    p->FBottomEdge = t->FBottomEdge;
    p->FDiagonal = t->FDiagonal;
    p->FTextColor = t->FTextColor;
    p->FBackColor = t->FBackColor;
    p->FHorzAlign = t->FHorzAlign;
    p->FVertAlign = t->FVertAlign;
    p->FCellDispformat = t->FCellDispformat;
    // The positions belong to the template's layout; LayoutLines works them out anew for the page.
    p->FCellRect = TRect();
    p->FTextRect = TRect();
    if (t->FbmpYn)
        p->SetPicture(t->FBmp);

    auto fieldText = [&](db::Field *f) {
        if (!f)
            return;
        // These fields are shown as pictures and never as text. When the field is null or its
        // picture is refused, a picture from the template remains.
        if (f->dataType() == db::ftGraphic || f->dataType() == db::ftBlob) {
            if (!f->isNull()) {
                const QByteArray bmp = bitmapOf(f->asBytes());
                if (!bmp.isEmpty())
                    p->SetPicture(bmp);
            }
            return;
        }
        if (f->isNumeric()) {
            const QString fmt = t->FCellDispformat;
            if (fmt.isEmpty())
                p->FCellText = f->displayText();
            else if (!f->isNull())
                p->FCellText = formatValue(f->asFloat(), fmt);
            return;
        }
        p->FCellText = f->asString();
    };
    const QString &text = t->FCellText;
    if (!blank) {
        if (text.startsWith(QLatin1Char('@'))) {
            fieldText(FieldOfRef(text));
        } else if (text.startsWith(QLatin1Char('#'))) {
            // The query passed in is used, not the alias inside the reference, so every such cell
            // of a page line reads the same detail query.
            if (detail)
                fieldText(&detail->fieldByName(RefFieldPart(text)));
        } else if (text.startsWith(Tick)) {
            p->FCellText = leftForPageWriter(text) ? text : GetVarValue(text);
        } else {
            p->FCellText = text;
        }
    }
    p->FLogFont = t->FLogFont;

    // The table leads from a template owner cell to its latest page cell, which this slave then
    // joins. If there is none yet, the slave itself is entered for that owner, and later slaves
    // join it.
    if (TReportCell *owner = t->FOwnerCell) {
        if (TReportCell *ownerPage = m_cellTable.value(owner))
            ownerPage->AddSlaveCell(p);
        else
            m_cellTable.insert(owner, p);
    }
    // Replaces the entry of an earlier row, so that the slaves that follow join this row's cell.
    if (!t->FSlaveCells.isEmpty())
        m_cellTable.insert(t, p);
    // Comes last because the text, font and format have to be in place before the height is worked
    // out.
    p->CalcCellHeight();
}

QString TReportRunTime::GetVarValue(const QString &text) const
{
    if (text.isEmpty() || !text.startsWith(Tick) || text == RowNumberText)
        return {};
    const QString name = upperAscii(text.mid(1));
    QString result;
    // The clock is read once, so date and time cannot come from different sides of midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString time = now.time().toString(QStringLiteral("HH:mm:ss"));
    if (name == QStringLiteral("DATE"))
        result = date;
    else if (name == QStringLiteral("TIME"))
        result = time;
    else if (name == QStringLiteral("DATETIME"))
        result = now.time() == QTime(0, 0) ? date : date + QLatin1Char(' ') + time;
    // A variable set under one of the built-in names wins over the built-in value. A name known to
    // neither gives an empty text.
    for (const TVarTableItem &v : m_variables)
        if (v.Name == name)
            return v.Value;
    return result;
}

QString TReportRunTime::EvalSumAll(const QString &format, const QString &text) const { return evalSum(format, text, true); }
QString TReportRunTime::EvalSumPage(const QString &format, const QString &text) const { return evalSum(format, text, false); }

// Adds and subtracts column sums as listed between the brackets. With sums of 10, 5 and 2 in the
// first three columns, "1+2-3" gives 13.
QString TReportRunTime::evalSum(const QString &format, const QString &text, bool all) const
{
    const QString name = all ? QStringLiteral("`SumAll()") : QStringLiteral("`Sumpage()");
    const QString setting = QStringLiteral("统计时发生错误，请检查") + name + QStringLiteral("设置是否正确");
    const QString zero = QStringLiteral("模板中") + name + QStringLiteral("括号内参数不应为零");
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype close = text.indexOf(QLatin1Char(')'));
    if (close < 0 || open < 0 || close < open) {
        MessageWarn(setting);
        return {};
    }
    const QString args = text.mid(open + 1, close - open - 1);
    const std::array<double, SumSlots> &sums = all ? m_totalSums : m_pageSums;
    double value = 0;
    qsizetype i = 0;
    // The first column is added. A list that starts with a sign has an empty first part, which
    // fails as a number and ends in the warning.
    QChar op = u'+';
    bool ok = true;
    while (true) {
        qsizetype j = i;
        while (j < args.size() && args.at(j) != u'+' && args.at(j) != u'-')
            ++j;
        bool isInt = false;
        const int column = args.mid(i, j - i).toInt(&isInt);
        if (!isInt) {
            MessageWarn(setting);
            value = 0;
            ok = false;
            break;
        }
        // Column 0 brings up the warning but does not stop the evaluation; it adds nothing.
        if (column == 0)
            MessageWarn(zero);
        // Columns are the positions of the detail line; a column beyond the slots adds nothing.
        const double v = (column >= 1 && column <= SumSlots) ? sums[size_t(column - 1)] : 0.0;
        value = op == u'+' ? value + v : value - v;
        if (j >= args.size())
            break;
        op = args.at(j);
        i = j + 1;
    }
    (void)ok;
    // A zero total is shown as "0", while a zero page sum leaves the cell empty. The result after
    // a bad column number takes this way too.
    if (value == 0)
        return all ? QStringLiteral("0") : QString();
    return formatValue(value, format);
}

// ---------------------------------------------------------------------------------------------
// Pages

TReportLine *TReportRunTime::makePageLine(TReportLine *t, db::Query *detail, bool blank)
{
    // The caller owns the new line and gives it back through freePageLine. The cells are filled
    // from left to right, so an owner is entered in the table before slaves further right look for
    // it.
    auto *line = new TReportLine;
    line->FMinHeight = t->FMinHeight;
    line->FDragHeight = t->FDragHeight;
    for (TReportCell *tc : t->FCells) {
        auto *pc = new TReportCell;
        pc->FOwnerLine = line;
        line->FCells.append(pc);
        FillCell(blank, pc, detail, tc);
    }
    // Needs the heights FillCell has worked out for all the cells.
    line->UpdateLineMinHeight();
    return line;
}

// Table entries that lead to this line's cells are removed first; otherwise a later FillCell could
// join a slave to a deleted cell.
void TReportRunTime::freePageLine(TReportLine *line)
{
    for (TReportCell *c : line->FCells)
        for (auto it = m_cellTable.begin(); it != m_cellTable.end();)
            it = it.value() == c ? m_cellTable.erase(it) : std::next(it);
    delete line;
}

// Lays the report out from the first record on. Without write it returns the number of pages; with
// write it stores the pages and returns the index of the detail line, or 0 if there is none. Both
// passes take the same path, so the count fits the pages written.
int TReportRunTime::BuildPages(bool write, int pageCount)
{
    ClearPages();
    m_pageSums.fill(0);
    m_totalSums.fill(0);
    m_headLineCount = 0;
    m_pageNo = 1;
    // A very tall limit puts the rows on one page as far as it reaches. Filling up with blank rows
    // is switched off, since it would stretch the page to that limit.
    const int P = OnePageMode ? 50000 : m_viewHeight;
    if (OnePageMode)
        m_addSpace = false;
    const int Mt = m_settings.topMarginPx, Mb = m_settings.bottomMarginPx;

    QList<TReportLine *> head, midTail, lastTail, rows;
    // Remembers what a row added to the sums, so that takeBack can subtract just that. The list
    // runs parallel to rows, so both must grow and shrink together.
    struct RowSums {
        QList<QPair<int, double>> added;
    };
    QList<RowSums> rowSums;
    auto cleanup = [&] {
        // m_pageLines only borrows lines that head, rows and the tails own, so it is emptied and
        // not freed.
        m_pageLines.clear();
        for (TReportLine *l : rows)
            freePageLine(l);
        rows.clear();
        for (QList<TReportLine *> *list : {&head, &midTail, &lastTail}) {
            for (TReportLine *l : *list)
                freePageLine(l);
            list->clear();
        }
        m_cellTable.clear();
    };
    auto heightOf = [&](const QList<TReportLine *> &lines) {
        LayoutLines(lines, Mt);
        return totalHeight(lines);
    };

    int detailIndex = -1;
    db::Query *ds = nullptr;
    int N = 0;
    int result = 0;
    try {
        // The first line with a "#" cell is the detail line. The lines above it form the head,
        // which is filled once and repeated on every page.
        for (int k = 0; k < m_templateLines.size(); ++k) {
            TReportLine *tl = m_templateLines[k];
            for (TReportCell *c : tl->FCells)
                if (c->FCellText.startsWith(QLatin1Char('#'))) {
                    detailIndex = k;
                    ds = DataSetOfRef(c->FCellText);
                    if (!ds)
                        ds = DefaultDataSet;
                    break;
                }
            if (detailIndex >= 0)
                break;
            head.append(makePageLine(tl, nullptr, false));
        }
        if (detailIndex < 0) {
            // No detail line: one page of every line, however tall.
            m_pageLines = head;
            UpdatePageLines();
            m_headLineCount = int(head.size());
            if (write)
                AddPage(1, pageCount);
            // Raised and lowered again around the cleanup, so the count returned is 1.
            ++m_pageNo;
            cleanup();
            --m_pageNo;
            return write ? 0 : m_pageNo;
        }
        N = ds ? ds->recordCount() : 0;
        if (ds)
            ds->first();
        const int H = heightOf(head);
        TReportLine *detailLine = m_templateLines[detailIndex];
        // The whole intermediate tail first, then the last: a slave joins the owner made last
        // from its template owner, which must be the owner of its own tail.
        for (int k = detailIndex + 1; k < m_templateLines.size(); ++k)
            if (!lineHasSumAll(m_templateLines[k]))
                midTail.append(makePageLine(m_templateLines[k], ds, false));
        for (int k = detailIndex + 1; k < m_templateLines.size(); ++k)
            lastTail.append(makePageLine(m_templateLines[k], ds, false));
        // The tail of a middle page leaves out the lines with a grand total, so it may be lower
        // than the tail of the last page.
        const int T = heightOf(midTail);
        const int L = heightOf(lastTail);

        // i counts the rows placed so far over all pages, and S is the height of the rows on the
        // current page.
        int i = 0;
        qint64 S = 0;
        bool blankAdded = false, advance = true;
        // Undoes the newest row: its height, its sums and its number. Moving the query back is
        // left to the caller.
        auto takeBack = [&] {
            TReportLine *last = rows.takeLast();
            S -= last->LineHeight();
            freePageLine(last);
            for (const auto &[slot, v] : rowSums.takeLast().added) {
                m_pageSums[size_t(slot)] -= v;
                m_totalSums[size_t(slot)] -= v;
            }
            --i;
        };
        while (true) {
            // Once all the records are placed, blank rows fill the last page. With a limit of
            // 1000, 900 used and rows 30 high, three are added, as a fourth would reach 1020.
            if (m_addSpace && i == N && Mt + H + S + L + Mb < P && !blankAdded) {
                blankAdded = true;
                for (int guard = 0; guard < 10000; ++guard) {
                    TReportLine *blankRow = makePageLine(detailLine, ds, true);
                    LayoutLines({blankRow}, 0);
                    const int h = blankRow->LineHeight();
                    if (h <= 0 || Mt + H + S + h + L + Mb > P) {
                        freePageLine(blankRow);
                        break;
                    }
                    rows.append(blankRow);
                    // An empty entry keeps the two lists parallel.
                    rowSums.append(RowSums());
                    S += h;
                }
            }
            // A page ends when the row just added no longer fits above the middle tail, or when
            // the records run out. With a limit of 1000, 300 for margins, head and tail, and rows
            // of 200, the fourth row brings 1100 and moves to the next page.
            if ((Mt + H + S + T + Mb > P && !rows.isEmpty()) || i == N) {
                // A row alone on its page stays there, clipped, so that no row is ever lost.
                if (i < N) {
                    if (rows.size() > 1) {
                        takeBack();
                        // The query already stands on the following record, so one step back
                        // returns to the row that was taken off.
                        if (ds)
                            ds->prior();
                    }
                } else if (Mt + H + S + L + Mb > P && !blankAdded && rows.size() > 1) {
                    // The last row fitted above the middle tail but not above the full one. This
                    // page then closes as a middle page, and the row goes onto one more page
                    // together with the last tail.
                    takeBack();
                    if (ds)
                        ds->last();
                    // The row is built again from the last record, and the query stays there
                    // afterwards.
                    advance = false;
                }
                // Reached when there are no records and no blank row was added; no page is made.
                if (rows.isEmpty()) {
                    MessageWarn(QStringLiteral("没有数据记录"));
                    break;
                }
                m_pageLines = head + rows + (i == N ? lastTail : midTail);
                // Counts the lines above the tail, detail rows included, and is stored with the
                // page.
                m_headLineCount = int(head.size() + rows.size());
                UpdatePageLines();
                if (write)
                    AddPage(m_pageNo, pageCount);
                m_pageLines.clear();
                // Only after AddPage, which still reads the page sums while writing. The total
                // sums run on to the last page.
                m_pageSums.fill(0);
                ++m_pageNo;
                for (TReportLine *l : rows)
                    freePageLine(l);
                rows.clear();
                rowSums.clear();
                S = 0;
                if (i == N)
                    break;
            }
            // One detail row.
            TReportLine *row = makePageLine(detailLine, ds, false);
            RowSums added;
            for (int k = 0; k < row->FCells.size(); ++k) {
                TReportCell *tc = detailLine->FCells[k];
                // i runs over all pages and is lowered by takeBack, so the numbers go on from page
                // to page without gaps.
                if (tc->FCellText == RowNumberText)
                    row->FCells[k]->SetCellText(QString::number(i + 1));
                // The slot is the cell's position in the line, so "`SUM(2)" adds up the second
                // cell. Cells beyond the last slot are not summed.
                if (!tc->FCellText.startsWith(QLatin1Char('#')) || !ds || k >= SumSlots)
                    continue;
                try {
                    db::Field &f = ds->fieldByName(RefFieldPart(tc->FCellText));
                    if (f.isNumeric() && !f.isNull()) {
                        const double v = f.asFloat();
                        m_pageSums[size_t(k)] += v;
                        m_totalSums[size_t(k)] += v;
                        added.added.append({k, v});
                    }
                } catch (const core::Error &) {
                    // The row is not in rows yet, so cleanup would not reach it. The build then
                    // ends with 0.
                    freePageLine(row);
                    MessageWarn(QStringLiteral("统计时发生错误，请检查模板设置是否正确"));
                    cleanup();
                    return 0;
                }
            }
            rows.append(row);
            rowSums.append(added);
            // The row is laid out alone, as its height has to be known before the next check for
            // room.
            LayoutLines({row}, 0);
            S += row->LineHeight();
            if (advance && ds)
                ds->next();
            ++i;
        }
        // The number was raised after the last page as well: three pages leave it at 4.
        --m_pageNo;
        result = write ? detailIndex : m_pageNo;
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
    return result;
}

void TReportRunTime::AddPage(int pageNo, int pageCount) { m_pageStreams.append(WritePage(pageNo, pageCount)); }

// Gives the text a cell shows on this page. For page 2 of 5, the form with a slash shows 2/5 and
// the one with a dash shows 5-2, the count first.
QString TReportRunTime::pageText(const TReportCell &c, int pageNo, int pageCount) const
{
    const QString &t = c.FCellText;
    if (!t.startsWith(Tick))
        return t;
    if (t.compare(QStringLiteral("`PAGENUM"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("第 %1 页").arg(pageNo);
    if (t.compare(QStringLiteral("`PAGENUM/"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("第 %1/%2 页").arg(pageNo).arg(pageCount);
    if (t.compare(QStringLiteral("`PAGENUM-"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("第 %1-%2 页").arg(pageCount).arg(pageNo);
    if (startsWithNoCase(t, QStringLiteral("`SUMPAGE(")))
        return EvalSumPage(c.FCellDispformat, t);
    if (startsWithNoCase(t, QStringLiteral("`SUM("))) {
        const QString s = EvalSumAll(c.FCellDispformat, t);
        // An empty result, as from brackets that do not match, is printed as "0".
        return s.isEmpty() ? QStringLiteral("0") : s;
    }
    return t;
}

QByteArray TReportRunTime::WritePage(int pageNo, int pageCount)
{
    // The page becomes as tall as its lines and margins. The new height stays in m_settings, where
    // applyPaperToPrinter picks it up for the paper length.
    if (OnePageMode)
        SetPageExtent(m_settings.pageWidth,
                      int(std::min<qint64>(qint64(m_settings.topMarginPx) + totalHeight(m_pageLines) + m_settings.bottomMarginPx,
                                           MaxTableCoordinate)));
    TReportPageSettings s = m_settings;
    s.zoom = 100;
    s.headLineCount = m_headLineCount;
    TStreamWriteOptions options;
    options.emptyFormats = true;
    // Texts are resolved on their way into the stream and the cells keep their marks, so the
    // shared head and tail lines show the right values on each page.
    options.text = [&](const TReportCell &c) { return pageText(c, pageNo, pageCount); };
    return WriteReportTable(s, m_pageLines, options);
}

bool TReportRunTime::LoadPage(int n)
{
    // Pages are counted from 1; a number outside the range gives false without a message.
    if (n < 1 || n > m_pageStreams.size())
        return false;
    return ReadPage(m_pageStreams[n - 1], 0);
}

// Replaces the current page and takes over its size, margins and paper in m_settings. The template
// lines are not touched. If the stream cannot be read, the page held before stays.
bool TReportRunTime::ReadPage(const QByteArray &stream, qint64 position)
{
    TReportTable table;
    const TStreamResult r = ReadReportTable(stream, position, table);
    if (r != TStreamResult::Ok) {
        ui::messageBox(OwnerWindow, r == TStreamResult::BadMagic ? QStringLiteral("格式不正确...") : DamagedStreamMessage(),
                       ui::applicationTitle(), ui::MessageIcon::None);
        return false;
    }
    // Emptied before the old lines are freed, so that no entry is left leading to a deleted cell.
    m_cellTable.clear();
    FreeLines(m_pageLines);
    const TReportPageSettings &s = table.settings;
    m_settings.zoom = s.zoom;
    m_settings.pageWidth = s.pageWidth;
    m_settings.pageHeight = s.pageHeight;
    // WritePage stores pages at zoom 100, so the view is as large as the page.
    m_viewWidth = s.pageWidth;
    m_viewHeight = s.pageHeight;
    m_settings.leftMarginPx = s.leftMarginPx;
    m_settings.topMarginPx = s.topMarginPx;
    m_settings.rightMarginPx = s.rightMarginPx;
    m_settings.bottomMarginPx = s.bottomMarginPx;
    m_settings.leftMarginMm = s.leftMarginMm;
    m_settings.topMarginMm = s.topMarginMm;
    m_settings.rightMarginMm = s.rightMarginMm;
    m_settings.bottomMarginMm = s.bottomMarginMm;
    m_settings.paperSize = s.paperSize;
    m_settings.orientation = s.orientation;
    m_settings.paperLength = s.paperLength;
    m_settings.paperWidth = s.paperWidth;
    m_headLineCount = s.headLineCount;
    m_pageLines = table.takeLines();
    UpdatePageLines();
    return true;
}
