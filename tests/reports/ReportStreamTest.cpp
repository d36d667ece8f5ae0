// The template stream: the golden bytes of a one-cell table, round trips of a table with every
// kind of content, older versions, and damaged streams of every kind (each refused with its
// message, the receiving table left as it was), with a loop of mutated streams.

#include "ReportFixtures.h"

#include "platform/text/Gbk.h"
#include "tests/support/Responder.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>

using namespace reporttest;

namespace {

// The one-line, one-cell table with the text "abc", every field fixed.
struct AbcTable {
    // Holds raw pointers that belong to this struct. WriteReportTable reads them while the table
    // is alive, and the destructor releases them.
    QList<TReportLine *> lines;
    // The numbers agree with the page in the golden header: left 77 plus width 679 gives right
    // edge 756, which is the page width 794 less the right margin 38. Top 77 plus height 20 gives
    // 97. The text rect lies 6 pixels inside the cell at the sides and 2 at top and bottom.
    AbcTable()
    {
        auto *line = new TReportLine;
        line->FMinHeight = 20;
        line->FLineTop = 77;
        line->FLineRect = {77, 77, 756, 97};
        auto *c = new TReportCell;
        c->FOwnerLine = line;
        c->FCellIndex = 0;
        c->FCellLeft = 77;
        c->FCellWidth = 679;
        c->FCellRect = {77, 77, 756, 97};
        c->FTextRect = {83, 79, 750, 95};
        c->FMinHeight = 20;
        c->FCellText = QStringLiteral("abc");
        line->FCells.append(c);
        lines.append(line);
    }
    ~AbcTable() { FreeLines(lines); }
};

// Spaces just group the fields and are stripped before decoding. Numbers are written low byte
// first, so 1A030000 stands for 0x31A, which is 794.
QByteArray hex(const char *h) { return QByteArray::fromHex(QByteArray(h).replace(' ', "")); }

// The golden stream, record by record.
const QByteArray GoldenAbc = hex(
    // magic, zoom 100, page 794 x 1123, margins px 77 77 38 58, mm 20 20 10 15
    "57AA 64000000 1A030000 63040000 4D000000 4D000000 26000000 3A000000"
    "14000000 14000000 0A000000 0F000000"
    // reserved 1, 2000, 1; one line of one cell
    "01 D0070000 01000000 01000000 01000000"
    // line record: index 0, min height 20, dragged 0, top 77, rect 77 77 756 97
    "00000000 14000000 00000000 4D000000 4D000000 4D000000 F4020000 61000000"
    // cell: margin 5, index 0, left 77, width 679, cell rect, text rect
    "05000000 00000000 4D000000 A7020000 4D000000 4D000000 F4020000 61000000"
    "53000000 4F000000 EE020000 5F000000"
    // fixed 0, minimum 20, required 0, four visible 1-pixel edges
    "00000000 14000000 00000000 01 01000000 01 01000000 01 01000000 01 01000000"
    // diagonals 0, black text, white back, left, middle
    "00000000 00000000 FFFFFF00 00000000 01000000"
    // text "abc", empty format, no picture
    "03000000 616263 00000000 00"
    // font: height -16, width, escapement, orientation, weight 0, flags, charset 1, face 宋体
    "F0FFFFFF 00000000 00000000 00000000 00000000 00 00 00 01 00 00 00 00"
    "CBCECCE5 00000000 00000000 00000000 00000000 00000000 00000000 00000000"
    // not merged: owner -1 -1, no slaves
    "FFFFFFFF FFFFFFFF 00000000"
    // paper A4 portrait 2970 x 2100, head lines 0
    "09000000 01000000 9A0B0000 34080000 00000000");

// A table with every kind of content: vertical and horizontal merges, 24- and 8-bit pictures,
// bold and italic faces in GBK, system colours, alignment code 3 and display formats.
void buildRichTable(TReportControl &rc)
{
    rc.BuildNewTable(4, 4);
    auto cell = [&](int l, int c) { return rc.Line(l)->Cell(c); };
    cell(0, 0)->SetCellText(QStringLiteral("档案编号"));
    cell(1, 0)->SetCellText(QStringLiteral("下"));
    // Three cells below one another become one owner with two slaves. The texts of the first two
    // are joined in the owner, which the round trip test expects as 档案编号下.
    rc.AddToSelection(cell(0, 0));
    rc.AddToSelection(cell(1, 0));
    rc.AddToSelection(cell(2, 0));
    rc.MergeSelectedCells();
    // Without this the next merge would still have the three cells of the first one in its
    // selection.
    rc.ClearSelection();
    rc.AddToSelection(cell(0, 1));
    rc.AddToSelection(cell(0, 2));
    rc.MergeSelectedCells();
    rc.ClearSelection();
    print::LogFont bold = print::logFontFor(QStringLiteral("黑体"), 14, true, false, false);
    print::LogFont italic = print::logFontFor(QStringLiteral("楷体_GB2312"), 10, false, true, true);
    cell(1, 1)->SetCellFont(bold);
    cell(1, 2)->SetCellFont(italic);
    cell(1, 1)->SetCellText(QStringLiteral("#M.AMOUNT"));
    cell(1, 1)->SetCellDisplayFormat(QStringLiteral("0,.00"));
    cell(1, 2)->SetCellDisplayFormat(QStringLiteral("大写金额"));
    // Set on the fields directly, so the code 3 goes into the cell as it is and has to come back
    // from the stream unchanged.
    cell(1, 2)->FHorzAlign = 3;
    cell(1, 2)->FVertAlign = 3;
    // The stream gives a colour four bytes, so the FF in the top byte has to survive as well as
    // the index in the low one. The plain colour two lines down has 00 there.
    cell(2, 1)->SetCellTextColour(0xFF000008);   // window text
    cell(2, 1)->SetCellBackColour(0xFF00000F);   // button face
    cell(2, 2)->SetCellBackColour(0x00C0DCC0);
    cell(2, 2)->FDiagonal = LeftDiagonal1 | RightDiagonal3;
    // Rows of 5 or 3 pixels at 24 bits take 15 or 9 bytes, neither a multiple of four, so the BMP
    // rows carry padding that must also come back byte for byte. The 8-bit picture below adds a
    // colour table.
    cell(3, 0)->SetPicture(bitmapFile(5, 3, 24));
    cell(3, 1)->SetPicture(bitmapFile(4, 4, 8));
    cell(3, 2)->SetBottomEdgeWidth(2);
    cell(3, 2)->SetLeftEdgeVisible(false);
    cell(3, 3)->SetCellText(QStringLiteral("多行\r\n文字\r\n"));
    rc.Line(2)->SetDragHeight(44);
    rc.PaperSize = 256;
    rc.PaperOrientation = 2;
    rc.PaperLength = 1500;
    rc.PaperWidth = 2000;
    rc.HeadLineCount = 3;
    // Stays last, after the texts, fonts, merges and drag height that the line layout depends on.
    rc.UpdateLines();
}

// Everything a cell carries, as text, for comparing tables.
QString describe(const TReportControl &rc)
{
    QString out;
    // Writes a linked cell as line.cell, or as a dash for no link, instead of its address. Two
    // tables built from different objects then give the same text when their links have the same
    // shape.
    auto pos = [&](TReportCell *c) {
        if (!c)
            return QStringLiteral("-");
        return QStringLiteral("%1.%2").arg(c->FOwnerLine->FIndex).arg(c->FCellIndex);
    };
    for (TReportLine *line : rc.Lines()) {
        out += QStringLiteral("L%1 top %2 h %3 drag %4\n").arg(line->FIndex).arg(line->FLineTop)
                   .arg(line->LineHeight()).arg(line->FDragHeight);
        for (TReportCell *c : line->FCells) {
            QStringList slaves;
            for (TReportCell *s : c->FSlaveCells)
                slaves << pos(s);
            // Each arg() fills the lowest marker still left, so the calls must follow the order of
            // the numbers; the two-string calls fill two markers at once, %10 with %11 and %28
            // with %29. A new field needs its marker and its argument at the same place in the
            // order.
            out += QStringLiteral(" C%1 l%2 w%3 min%4 req%5 rect %6,%7,%8,%9 text[%10] fmt[%11] "
                                  "edges %12%13%14%15/%16%17%18%19 diag %20 col %21/%22 align %23/%24 "
                                  "font %25 pic %26:%27 owner %28 slaves %29\n")
                       .arg(c->FCellIndex).arg(c->FCellLeft).arg(c->FCellWidth).arg(c->FMinHeight)
                       .arg(c->FRequiredHeight).arg(c->FCellRect.left).arg(c->FCellRect.top)
                       .arg(c->FCellRect.right).arg(c->FCellRect.bottom).arg(c->FCellText, c->FCellDispformat)
                       .arg(c->FLeftEdge.visible).arg(c->FTopEdge.visible).arg(c->FRightEdge.visible)
                       .arg(c->FBottomEdge.visible).arg(c->FLeftEdge.width).arg(c->FTopEdge.width)
                       .arg(c->FRightEdge.width).arg(c->FBottomEdge.width).arg(c->FDiagonal, 0, 16)
                       .arg(c->FTextColor, 0, 16).arg(c->FBackColor, 0, 16).arg(c->FHorzAlign).arg(c->FVertAlign)
                       .arg(QString::fromLatin1(c->FLogFont.toBytes().toHex()))
                       .arg(c->FbmpYn).arg(QString::fromLatin1(c->FBmp.toHex()))
                       .arg(pos(c->FOwnerCell), slaves.join(QLatin1Char(' ')));
        }
    }
    const TReportPageSettings s = rc.PageSettings();
    out += QStringLiteral("page %1x%2 margins %3 %4 %5 %6 / %7 %8 %9 %10 paper %11 %12 %13 %14 head %15")
               .arg(s.pageWidth).arg(s.pageHeight).arg(s.leftMarginPx).arg(s.topMarginPx).arg(s.rightMarginPx)
               .arg(s.bottomMarginPx).arg(s.leftMarginMm).arg(s.topMarginMm).arg(s.rightMarginMm)
               .arg(s.bottomMarginMm).arg(s.paperSize).arg(s.orientation).arg(s.paperLength)
               .arg(s.paperWidth).arg(s.headLineCount);
    return out;
}

// Overwrites four bytes with v, low byte first, whatever the byte order of the machine: 3001
// becomes B9 0B 00 00 and -1 becomes FF FF FF FF. The four bytes must already lie inside the
// array, which the mutation loop checks before it calls.
void putI32(QByteArray &b, qsizetype at, qint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((quint32(v) >> (8 * i)) & 0xFF);
}

} // namespace

TEST(ReportStream, GoldenBytesOfTheOneCellTable)
{
    AbcTable t;
    const QByteArray bytes = WriteReportTable(a4Settings(), t.lines);
    // The sum of the records: 59 bytes up to and including the line count, 4 for the cell count,
    // 32 for the line, 184 for the cell with its three text bytes, and 20 for the paper fields.
    EXPECT_EQ(bytes.size(), 299);
    // Compared as hex text so that a failure prints readable bytes.
    EXPECT_EQ(bytes.toHex().toStdString(), GoldenAbc.toHex().toStdString());

    // Read back, the same bytes come out again.
    TReportTable read;
    ASSERT_EQ(ReadReportTable(bytes, 0, read), TStreamResult::Ok);
    // Writing what was read shows that the reader puts the values into the fields the writer takes
    // them from; two fields swapped in the reader would show up here.
    EXPECT_EQ(WriteReportTable(read.settings, read.lines).toHex().toStdString(), GoldenAbc.toHex().toStdString());
}

TEST(ReportStream, TheControlWritesAOneCellTableInThatLayout)
{
    TReportControl rc;
    rc.BuildNewTable(1, 1);
    rc.Line(0)->Cell(0)->SetCellText(QStringLiteral("abc"));
    rc.UpdateLines();
    const QByteArray bytes = rc.TemplateBytes();
    // The offsets below hold for this length alone, so the test stops here if it differs. Page and
    // font come from the control and not from a4Settings(), so they are not compared with the
    // golden bytes.
    ASSERT_EQ(bytes.size(), 299);
    EXPECT_EQ(bytes.left(6), hex("57AA64000000"));
    EXPECT_EQ(bytes.mid(195, 7), hex("03000000616263"));    // text length and bytes
    EXPECT_EQ(bytes.mid(202, 5), hex("0000000000"));        // empty format, no picture
    // Owner line and owner cell are both -1 for a cell that is not merged, followed by a slave
    // count of 0.
    EXPECT_EQ(bytes.mid(267, 12), hex("FFFFFFFFFFFFFFFF00000000"));
}

TEST(ReportStream, ARichTableReadsBackTheSame)
{
    testsupport::Responder responder;
    TReportControl writer;
    buildRichTable(writer);
    // Writing at another zoom checks that the template is stored at 100 all the same: the next
    // check finds 64000000, which is 100, behind the two magic bytes.
    writer.SetZoom(150);
    const QByteArray bytes = writer.TemplateBytes();
    EXPECT_EQ(bytes.mid(2, 4), hex("64000000"));

    TReportControl reader;
    ASSERT_TRUE(reader.ReadTemplate(bytes));
    EXPECT_EQ(reader.Zoom(), 100);
    // The reader stands at 100 after loading, so the writer goes back to the same zoom before the
    // two descriptions and the bytes are compared.
    writer.SetZoom(100);
    EXPECT_EQ(describe(reader), describe(writer));
    EXPECT_EQ(reader.TemplateBytes(), bytes);

    // The merge links come back as links: a three-line owner with two slaves.
    TReportCell *owner = reader.Line(0)->Cell(0);
    // Stops the test before the slave list is indexed below.
    ASSERT_EQ(owner->SlaveCount(), 2);
    EXPECT_EQ(owner->FSlaveCells[0], reader.Line(1)->Cell(0));
    EXPECT_EQ(reader.Line(2)->Cell(0)->FOwnerCell, owner);
    EXPECT_EQ(owner->FCellText, QStringLiteral("档案编号下"));
    EXPECT_FALSE(reader.Line(3)->Cell(0)->PictureImage().isNull());
    EXPECT_FALSE(reader.Line(3)->Cell(1)->PictureImage().isNull());
}

TEST(ReportStream, MergeReferencesAsWritten)
{
    TReportControl rc;
    // The first argument is the number of cells in a line and the second the number of lines, so
    // this is one column of three lines.
    rc.BuildNewTable(1, 3);
    for (int i = 0; i < 3; ++i)
        rc.AddToSelection(rc.Line(i)->Cell(0));
    rc.MergeSelectedCells();
    const QByteArray b = rc.TemplateBytes();
    // Offsets of the three cell records (every text empty, no picture, the owner has two slaves).
    const qsizetype header = 59 + 3 * 4;
    // The cell counts of the lines stand together before the first line record, which is why the
    // header adds 3 * 4. The owner cell then follows the 32 bytes of its line record, at 71 + 32 =
    // 103.
    const qsizetype owner = header + 32;
    // A cell with empty text and no picture takes 181 bytes, three fewer than the "abc" cell. The
    // owner adds 16 for two slave links of 8 bytes each, and 32 more skip the next line record.
    const qsizetype slave1 = owner + 181 + 16 + 32;
    const qsizetype slave2 = slave1 + 181 + 32;
    EXPECT_EQ(b.size(), slave2 + 181 + 20);
    EXPECT_EQ(b.mid(owner + 169, 8), hex("FFFFFFFFFFFFFFFF"));
    // Slave count 2, then the links as line and cell index: 1,0 and 2,0.
    EXPECT_EQ(b.mid(owner + 177, 20), hex("02000000 01000000 00000000 02000000 00000000"));
    EXPECT_EQ(b.mid(slave1 + 169, 12), hex("00000000 00000000 00000000"));
    EXPECT_EQ(b.mid(slave2 + 169, 12), hex("00000000 00000000 00000000"));
}

TEST(ReportStream, OlderVersionsLoadWithoutFormatsOrPictures)
{
    AbcTable t;
    // Four characters, so the format field takes 8 bytes with its length. The removals below count
    // on that.
    t.lines[0]->FCells[0]->FCellDispformat = QStringLiteral("0.00");
    const QByteArray v57 = WriteReportTable(a4Settings(), t.lines);
    // Version $AA56: the same without the picture flag; $AA55 also without the format.
    QByteArray v56 = v57;
    v56[0] = char(0x56);
    // The text length is at 195 and takes 7 bytes with "abc", the format takes 8, so the picture
    // flag is the byte at 210.
    v56.remove(195 + 7 + 8, 1);
    QByteArray v55 = v56;
    v55[0] = char(0x55);
    // Takes out the whole format field at 202, its length and its four characters. It starts from
    // the $AA56 bytes, where the picture flag is already gone.
    v55.remove(195 + 7, 8);
    struct Case {
        const char *name;
        QByteArray bytes;
        QString format;
    } cases[] = {{"AA57", v57, QStringLiteral("0.00")}, {"AA56", v56, QStringLiteral("0.00")}, {"AA55", v55, QString()}};
    for (const Case &c : cases) {
        TReportTable table;
        QString detail;
        ASSERT_EQ(ReadReportTable(c.bytes, 0, table, &detail), TStreamResult::Ok) << c.name << " " << detail.toStdString();
        EXPECT_EQ(table.lines[0]->FCells[0]->FCellText, QStringLiteral("abc")) << c.name;
        EXPECT_EQ(table.lines[0]->FCells[0]->FCellDispformat, c.format) << c.name;
        EXPECT_FALSE(table.lines[0]->FCells[0]->FbmpYn) << c.name;
    }
}

TEST(ReportStream, StreamsStartAnywhere)
{
    AbcTable t;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    buffer.write("prefix");
    // The stream begins at 6, right behind the six bytes of "prefix".
    WriteReportTable(buffer, 6, a4Settings(), t.lines);
    TReportTable table;
    // Puts the device somewhere other than the start of the stream, so the read succeeds only if
    // the reader goes by the position it is given.
    buffer.seek(0);
    ASSERT_EQ(ReadReportTable(buffer, 6, table), TStreamResult::Ok);
    EXPECT_EQ(table.lines[0]->FCells[0]->FCellText, QStringLiteral("abc"));
}

TEST(ReportStream, WritersCutLongTextsOnACharacterBoundary)
{
    AbcTable t;
    // 1499 Chinese characters and one more: 3000 bytes would split the last one.
    t.lines[0]->FCells[0]->FCellText = QString(1499, QChar(0x6C49)) + QStringLiteral("a") + QString(10, QChar(0x6C49));
    const QByteArray bytes = WriteReportTable(a4Settings(), t.lines);
    TReportTable table;
    ASSERT_EQ(ReadReportTable(bytes, 0, table), TStreamResult::Ok);
    const QString read = table.lines[0]->FCells[0]->FCellText;
    // The 1499 characters take 2998 bytes in GBK and the "a" makes 2999. The next character needs
    // two bytes and would reach 3001, over the limit of 3000, so it is dropped whole.
    EXPECT_EQ(text::gbkWidth(read), 2999);
    EXPECT_TRUE(read.endsWith(QStringLiteral("汉a")));
}

// Damaged streams: each gives its message and leaves the table that was there.
TEST(ReportStream, DamagedStreamsLeaveTheTableAsItWas)
{
    TReportControl source;
    buildRichTable(source);
    const QByteArray good = source.TemplateBytes();
    // The temporary table lives until the end of this statement, long enough for the bytes to be
    // written; they do not refer to its lines afterwards.
    const QByteArray abc = WriteReportTable(a4Settings(), AbcTable().lines);

    // Positions in the one-cell stream.
    constexpr qsizetype LineCount = 55, CellCount = 59, TextLength = 195, FormatLength = 202, Picture = 206,
                        Owner = 267, SlaveCount = 275;
    // The stream is made by a function when its case runs, and each function edits its own copy of
    // the one-cell bytes, so no case sees the damage of another.
    struct Case {
        const char *name;
        std::function<QByteArray()> make;
        QString message;
    };
    // Shown when the magic is foreign or the stream is empty. The cases that keep the magic and
    // are broken further on expect the damaged message instead.
    const QString badFormat = QStringLiteral("格式不正确");
    const QString damaged = DamagedStreamMessage();
    // Makes a case that overwrites one number. The inner function captures by value because at and
    // v are gone by the time it runs. The bare offsets used below are 156, the width of the first
    // edge behind its visible byte at 155, and 6, the page width behind magic and zoom.
    auto patched = [&](qsizetype at, qint32 v) {
        return [=] { QByteArray b = abc; putI32(b, at, v); return b; };
    };
    const Case cases[] = {
        {"foreign magic", [&] { QByteArray b = abc; b[0] = 'P'; b[1] = 'K'; return b; }, badFormat},
        {"empty", [] { return QByteArray(); }, badFormat},
        {"negative line count", patched(LineCount, -1), damaged},
        {"huge line count", patched(LineCount, 0x7FFFFFFF), damaged},
        {"line count beyond the stream", patched(LineCount, 5000), damaged},
        {"zero cells", patched(CellCount, 0), damaged},
        {"huge cell count", patched(CellCount, 9999), damaged},
        {"text length 3001", patched(TextLength, 3001), damaged},
        {"text of 3001 bytes that the stream holds",
         [&] {
             QByteArray b = abc;
             putI32(b, TextLength, 3001);
             // Three bytes are replaced by 3001, so the text really is there and the rest of the
             // record still follows it. The length limit of 3000 is then the one thing left to
             // refuse, unlike in the case above, where the text is missing as well.
             b.replace(TextLength + 4, 3, QByteArray(3001, 'a'));
             return b;
         },
         damaged},
        {"negative text length", patched(TextLength, -3), damaged},
        {"format length beyond the stream", patched(FormatLength, 2000), damaged},
        {"owner in a missing line", [&] { QByteArray b = abc; putI32(b, Owner, 4); putI32(b, Owner + 4, 0); return b; }, damaged},
        {"owner link to the cell index that equals the line's cell count",
         [&] { QByteArray b = abc; putI32(b, Owner, 0); putI32(b, Owner + 4, 1); return b; }, damaged},
        {"owner is the cell itself without a slave entry", [&] { QByteArray b = abc; putI32(b, Owner, 0); putI32(b, Owner + 4, 0); return b; }, damaged},
        {"slave count beyond the stream", patched(SlaveCount, 1000000), damaged},
        {"negative slave count", patched(SlaveCount, -2), damaged},
        {"slave link to itself",
         [&] {
             QByteArray b = abc;
             putI32(b, SlaveCount, 1);
             b.insert(SlaveCount + 4, QByteArray(8, '\0'));
             return b;
         },
         damaged},
        {"picture flag without a bitmap", [&] { QByteArray b = abc; b[Picture] = 1; return b; }, damaged},
        {"bitmap with a bad type",
         [&] { QByteArray b = abc; b[Picture] = 1; QByteArray bmp = bitmapFile(3, 3, 24); bmp[0] = 'X'; b.insert(Picture + 1, bmp); return b; },
         damaged},
        {"bitmap of 100000 x 100000 pixels",
         [&] {
             QByteArray b = abc;
             b[Picture] = 1;
             QByteArray bmp = bitmapFile(3, 3, 24);
             // Bytes 18 and 22 of a BMP hold its width and height. At 24 bits these claim about 30
             // GB of pixels, where a 3 x 3 picture has 36 bytes, so the reader has to refuse
             // before it makes room for them.
             putI32(bmp, 18, 100000);
             putI32(bmp, 22, 100000);
             b.insert(Picture + 1, bmp);
             return b;
         },
         damaged},
        {"bitmap bits beyond the stream",
         [&] {
             QByteArray b = abc;
             b[Picture] = 1;
             QByteArray bmp = bitmapFile(3, 3, 24);
             // Byte 34 of a BMP holds the size of its pixel data. Adding the 54 header bytes to
             // this value passes the largest signed 32-bit number, so a sum in 32 bits would wrap
             // and seem to fit.
             putI32(bmp, 34, 0x7FFFFFF0);
             b.insert(Picture + 1, bmp);
             return b;
         },
         damaged},
        {"bitmap whose bits offset lies past its colour table",
         [&] { QByteArray b = abc; b[Picture] = 1; QByteArray bmp = bitmapFile(4, 4, 8); putI32(bmp, 10, 14 + 40 + 1024 + 4); b.insert(Picture + 1, bmp); return b; },
         damaged},
        {"bitmap whose bits offset lies inside its info header",
         [&] { QByteArray b = abc; b[Picture] = 1; QByteArray bmp = bitmapFile(3, 3, 24); putI32(bmp, 10, 20); b.insert(Picture + 1, bmp); return b; },
         damaged},
        {"bitmap whose file size is not its length",
         [&] { QByteArray b = abc; b[Picture] = 1; QByteArray bmp = bitmapFile(3, 3, 24); putI32(bmp, 2, bmp.size() + 4); b.insert(Picture + 1, bmp); return b; },
         damaged},
        {"bitmap with 17 bits per pixel",
         [&] { QByteArray b = abc; b[Picture] = 1; QByteArray bmp = bitmapFile(3, 3, 24); bmp[28] = 17; b.insert(Picture + 1, bmp); return b; },
         damaged},
        {"edge width of a million", patched(156, 1000000), damaged},
        {"page width beyond any page", patched(6, 0x40000000), damaged},
    };
    for (const Case &c : cases) {
        testsupport::Responder responder;
        responder.message(ui::mrOk, c.message);
        TReportControl rc;
        // Each case starts from a freshly built table, so what one case does to it cannot hide or
        // cause a failure in the next.
        buildRichTable(rc);
        const QString before = describe(rc);
        EXPECT_FALSE(rc.ReadTemplate(c.make())) << c.name;
        EXPECT_EQ(describe(rc), before) << c.name;
        // The refusal has to come with the message set for the case; returning false in silence is
        // not enough.
        EXPECT_TRUE(responder.allAnswered()) << c.name;
    }

    // Cut at every byte of a template with merges and pictures.
    testsupport::Responder responder;
    responder.setLenient(true);
    TReportControl rc;
    buildRichTable(rc);
    const QString before = describe(rc);
    // Runs from the empty stream to the one that lacks just its last byte, so a cut falls inside
    // each field, merge link and picture once.
    for (qsizetype n = 0; n < good.size(); ++n) {
        EXPECT_FALSE(rc.ReadTemplate(good.left(n))) << "cut at " << n;
        // One message for each refused cut, counted from n = 0: none left out and none shown
        // twice.
        EXPECT_EQ(responder.shown().size(), n + 1);
    }
    EXPECT_EQ(describe(rc), before);
    // The uncut stream still loads into the same control, so the refusals came from the cuts and
    // left the control usable.
    EXPECT_TRUE(rc.ReadTemplate(good));
}

TEST(ReportStream, InconsistentMergeLinksAreDamage)
{
    TReportControl rc;
    rc.BuildNewTable(1, 3);
    for (int i = 0; i < 3; ++i)
        rc.AddToSelection(rc.Line(i)->Cell(0));
    rc.MergeSelectedCells();
    const QByteArray good = rc.TemplateBytes();
    // The same offsets as in MergeReferencesAsWritten. Within a cell record with empty text, 169
    // and 173 are the line and cell of the owner link, 177 is the slave count, and the slave links
    // of 8 bytes start at 181.
    const qsizetype owner = 59 + 12 + 32;
    const qsizetype slave1 = owner + 181 + 16 + 32;
    const qsizetype slave2 = slave1 + 181 + 32;
    struct Case {
        const char *name;
        qsizetype at;
        qint32 value;
    } cases[] = {
        {"slave names no owner", slave1 + 169, -1},
        {"slave names another slave as owner", slave2 + 169, 1},
        {"owner lists a cell twice", owner + 189, 1},
        {"owner link to a missing cell", slave1 + 173, 7},
        {"owner link to the cell index that equals the line's cell count", slave1 + 173, 1},
        {"slave link to the cell index that equals the line's cell count", owner + 185, 1},
    };
    for (const Case &c : cases) {
        QByteArray b = good;
        putI32(b, c.at, c.value);
        TReportTable table;
        EXPECT_EQ(ReadReportTable(b, 0, table), TStreamResult::Damaged) << c.name;
        // A refused read must not hand over the lines it had already built.
        EXPECT_TRUE(table.lines.isEmpty()) << c.name;
    }
}

// Loops of mutated streams, over a table with every kind of content and over the default
// templates the program ships: none may crash, hang or allocate without bound; a stream that is
// read is laid out, painted and written again. DOSSARO_MUTATION_SECONDS lets the rounds go on
// for that long.
TEST(ReportStream, MutatedStreamsNeverCrashTheReader)
{
    TReportControl source;
    buildRichTable(source);
    QList<QPair<QString, QByteArray>> streams{{QStringLiteral("rich table"), source.TemplateBytes()}};
    const QDir shipped(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../resources"));
    // Sorted by name, so the streams run in the same order each time.
    for (const QString &name : shipped.entryList({QStringLiteral("*.Rep")}, QDir::Files, QDir::Name)) {
        QFile f(shipped.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        streams.append({name, f.readAll()});
    }
    // An absent folder would give an empty list and the loop would quietly test the rich table
    // alone. The number has to change when a template is added or removed.
    ASSERT_EQ(streams.size(), 6);   // the rich table and the five default templates
    // Gives 0 when the variable is not set, and then the round count alone ends the loop.
    const qint64 seconds = qEnvironmentVariableIntValue("DOSSARO_MUTATION_SECONDS");
    QImage canvas(800, 1100, QImage::Format_RGB32);
    for (const auto &[name, good] : streams) {
        SCOPED_TRACE(name.toStdString());
        TReportTable original;
        ASSERT_EQ(ReadReportTable(good, 0, original), TStreamResult::Ok);
        // The fixed seed starts again for each stream, so the round number in a failure leads back
        // to the same bytes.
        QRandomGenerator rng(20240519);
        QElapsedTimer clock;
        clock.start();
        int read = 0;
        // At least 3000 rounds for each stream, and more until its share of the time is used: 60
        // seconds over 6 streams give 10000 ms each.
        for (int round = 0; round < 3000 || clock.elapsed() < seconds * 1000 / streams.size(); ++round) {
            QByteArray b = good;
            const int edits = 1 + int(rng.bounded(6));
            for (int e = 0; e < edits; ++e) {
                // Starts at 2 to leave the magic alone; otherwise many rounds would end at the
                // format check and never reach the fields behind it. An edit works on the length
                // left by the edits before it.
                const int at = 2 + int(rng.bounded(b.size() - 2));
                switch (rng.bounded(4)) {
                case 0: b[at] = char(rng.bounded(256)); break;
                case 1: b[at] = char(0xFF); break;
                case 2: b.truncate(at); break;
                // A random 32-bit number goes to any offset, aligned to a field or not. It is
                // skipped where fewer than four bytes are left.
                default: {
                    const qint32 v = qint32(rng.generate());
                    if (at + 4 <= b.size())
                        putI32(b, at, v);
                }
                }
                // A truncation can leave as few as two bytes, and the next edit would then ask for
                // a random number below zero or nothing.
                if (b.size() < 4)
                    break;
            }
            TReportTable table;
            // A refusal is a proper outcome for a mutated stream; the steps below are for those
            // that were accepted.
            if (ReadReportTable(b, 0, table) != TStreamResult::Ok)
                continue;
            ++read;
            // Positions from a mutated stream can be anything, so the lines are laid out anew from
            // the top margin before painting, much as a loaded table would be used.
            LayoutLines(table.lines, table.settings.topMarginPx);
            QPainter p(&canvas);
            for (TReportLine *line : table.lines)
                for (TReportCell *c : line->FCells) {
                    // The flag changes with the round, so both ways of painting meet mutated
                    // cells.
                    c->PaintCell(p, round % 2 == 0);
                    (void)c->PictureImage();
                }
            p.end();
            TReportTable again;
            // Whatever the reader accepts has to be written in a form that it accepts again, even
            // when the values are odd.
            EXPECT_EQ(ReadReportTable(WriteReportTable(table.settings, table.lines), 0, again), TStreamResult::Ok)
                << "round " << round;
        }
        // If no mutated stream were accepted, the layout, painting and writing above would never
        // have run and the test would prove little.
        EXPECT_GT(read, 0);
    }
}
