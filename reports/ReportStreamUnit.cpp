/*
 * Turns a report table, that is page settings, lines and cells, into a little-endian byte stream
 * and back. Reading runs from ReadReportTable, which picks the format by the first two bytes,
 * through readTable, which pulls fields one after another from a Reader cursor; damage is thrown
 * as a Damage and becomes a TStreamResult before it leaves. Writing appends the same fields in the
 * same order, so readTable and WriteReportTable have to change together. Merged cells are pointers
 * in memory and (line, cell) positions in the stream. Pictures carry no length field;
 * BitmapFileLength derives it from the bitmap headers.
 */
#include "reports/ReportStreamUnit.h"

#include "platform/core/Exceptions.h"
#include "platform/text/Gbk.h"

#include <QBuffer>
#include <QHash>
#include <QIODevice>
#include <QSet>

namespace {

// Sizes of the fixed parts.
constexpr qint64 HeaderSize = 59;
// Four 32-bit numbers and a rectangle of four more: 4 * 4 + 16 = 32 bytes.
constexpr qint64 LineRecordSize = 32;
// A cell record with empty texts, no picture and no slaves.
qint64 cellMinimumSize(quint16 magic)
{
    // The display format adds its 4-byte length (176 + 4 = 180) and the picture flag one byte more
    // (181). A new cell field in readTable must be counted here too; a figure above the real
    // minimum would refuse good streams with nearly empty cells.
    return magic == MagicNoFormat ? 176 : magic == MagicFormat ? 180 : 181;
}
// Five 32-bit numbers: paper size, orientation, length, width and the head line count.
constexpr qint64 TrailerSize = 20;

// Thrown by Reader and readTable and caught in ReadReportTable, so callers see a result code and
// this text as the detail.
struct Damage {
    QString what;
};

// A cursor over bytes it does not own: the array must outlive it, and the start must lie within
// the array, which ReadReportTable checks first. The read methods check the room left before they
// touch the data, then move on.
class Reader {
public:
    Reader(const QByteArray &bytes, qint64 start) : m_data(bytes.constData()), m_size(bytes.size()), m_pos(start) {}

    qint64 remaining() const { return m_size - m_pos; }
    void need(qint64 n, const char *what) const
    {
        // Comparing with the room left, rather than adding n to the position, cannot overflow. The
        // negative test matters because a negative n would pass the second test.
        if (n < 0 || n > remaining())
            throw Damage{QStringLiteral("stream ends inside %1").arg(QLatin1String(what))};
    }
    quint8 byte(const char *what)
    {
        need(1, what);
        return quint8(m_data[m_pos++]);
    }
    quint16 u16(const char *what)
    {
        need(2, what);
        const quint16 v = quint16(quint8(m_data[m_pos]) | (quint8(m_data[m_pos + 1]) << 8));
        m_pos += 2;
        return v;
    }
    qint32 i32(const char *what)
    {
        need(4, what);
        quint32 u = 0;
        // The bytes are gathered unsigned, so setting the top bit is well defined; the final cast
        // restores the sign. FF FF FF FF comes back as -1, the value used for "no link".
        for (int i = 0; i < 4; ++i)
            u |= quint32(quint8(m_data[m_pos + i])) << (8 * i);
        m_pos += 4;
        return qint32(u);
    }
    // A coordinate or size: a value no table can have is damage.
    qint32 coord(const char *what)
    {
        const qint32 v = i32(what);
        if (v < -MaxStreamCoordinate || v > MaxStreamCoordinate)
            throw Damage{QStringLiteral("%1 out of range: %2").arg(QLatin1String(what)).arg(v)};
        return v;
    }
    // Calls inside braces run from left to right, so the four reads keep the stream order.
    // Ordinary function arguments would not promise that.
    TRect rect(const char *what) { return {coord(what), coord(what), coord(what), coord(what)}; }
    TCellEdge edge(const char *what)
    {
        // Five bytes in the stream: a visibility byte, where anything but zero means visible, and
        // a 32-bit width from 0 to 100.
        TCellEdge e;
        e.visible = byte(what) != 0;
        e.width = i32(what);
        if (e.width < 0 || e.width > 100)
            throw Damage{QStringLiteral("%1 width out of range: %2").arg(QLatin1String(what)).arg(e.width)};
        return e;
    }
    QString text(const char *what)
    {
        // The length counts GBK bytes, not characters: two Chinese characters are stored as length
        // 4. It is checked against the limit and the room left before anything is decoded.
        const qint32 n = i32(what);
        if (n < 0 || n > MaxStreamText)
            throw Damage{QStringLiteral("%1 length out of range: %2").arg(QLatin1String(what)).arg(n)};
        need(n, what);
        const QString s = text::fromGbk(m_data + m_pos, n);
        m_pos += n;
        return s;
    }
    QByteArray bitmap()
    {
        // The picture's end, and so the start of the font after it, is known only from the
        // bitmap's own headers. A wrong length here would shift every later field.
        const qint64 n = BitmapFileLength(m_data + m_pos, remaining());
        if (n <= 0)
            throw Damage{QStringLiteral("picture is not a sound bitmap")};
        QByteArray b(m_data + m_pos, n);
        m_pos += n;
        return b;
    }
    QByteArray raw(qint64 n, const char *what)
    {
        need(n, what);
        QByteArray b(m_data + m_pos, n);
        m_pos += n;
        return b;
    }

private:
    const char *m_data;
    qint64 m_size;
    qint64 m_pos;
};

// A merge link as stored: the position of a line and of a cell within it. A negative part means no
// cell.
struct CellRef {
    qint32 line = -1, cell = -1;
};

// Expects the magic to be set and t.lines to be empty. It throws Damage at the first bad value and
// may leave t half filled; the caller then frees the lines. Bytes after the trailer are not looked
// at.
void readTable(Reader &r, TReportTable &t)
{
    TReportPageSettings &s = t.settings;
    s.zoom = r.i32("zoom");
    s.pageWidth = r.coord("page width");
    s.pageHeight = r.coord("page height");
    s.leftMarginPx = r.coord("margin");
    s.topMarginPx = r.coord("margin");
    s.rightMarginPx = r.coord("margin");
    s.bottomMarginPx = r.coord("margin");
    s.leftMarginMm = r.coord("margin");
    s.topMarginMm = r.coord("margin");
    s.rightMarginMm = r.coord("margin");
    s.bottomMarginMm = r.coord("margin");
    s.reserved1 = r.byte("header");
    s.reserved2 = r.i32("header");
    s.reserved3 = r.i32("header");
    if (s.pageWidth < 0 || s.pageHeight < 0)
        throw Damage{QStringLiteral("negative page size")};

    const qint32 lineCount = r.i32("line count");
    if (lineCount < 0 || lineCount > MaxStreamLines)
        throw Damage{QStringLiteral("line count out of range: %1").arg(lineCount)};
    // Checked before the reserve below, so a short stream cannot ask for a large list.
    r.need(qint64(lineCount) * 4, "cell counts");
    QList<qint32> cellCounts;
    cellCounts.reserve(lineCount);
    qint64 totalCells = 0;
    for (int i = 0; i < lineCount; ++i) {
        const qint32 c = r.i32("cell count");
        if (c < 1 || c > MaxStreamCellsPerLine)
            throw Damage{QStringLiteral("cell count of line %1 out of range: %2").arg(i).arg(c)};
        cellCounts.append(c);
        totalCells += c;
    }
    // Every record has a least size: counts that the rest of the stream cannot hold are damage,
    // found before anything is allocated for them.
    if (totalCells > MaxStreamCells
        || lineCount * LineRecordSize + totalCells * cellMinimumSize(t.magic) + TrailerSize > r.remaining())
        throw Damage{QStringLiteral("counts larger than the stream")};

    // Every line and cell exists before any record is read: merge links may point forward.
    for (int i = 0; i < lineCount; ++i) {
        auto *line = new TReportLine;
        // The line joins the table before its cells are made, so the caller's cleanup reaches it
        // if a later read throws.
        t.lines.append(line);
        for (int k = 0; k < cellCounts[i]; ++k) {
            auto *cell = new TReportCell;
            cell->FOwnerLine = line;
            cell->FCellIndex = k;
            line->FCells.append(cell);
        }
    }
    auto cellAt = [&](const CellRef &ref) -> TReportCell * {
        // An owner link may be absent, so a negative position gives null here; the slave loop
        // treats the same null as damage. A position past the end is damage for both.
        if (ref.line < 0 || ref.cell < 0)
            return nullptr;
        if (ref.line >= lineCount || ref.cell >= cellCounts[ref.line])
            throw Damage{QStringLiteral("merge link to a missing cell (%1, %2)").arg(ref.line).arg(ref.cell)};
        // value(): even a wrong bound above could not reach past the line's last cell
        return t.lines[ref.line]->FCells.value(ref.cell);
    };

    // Owner links are held here until all slave lists are read, since either end of a merge may
    // come first. FOwnerCell is set only after both ends agree.
    QHash<TReportCell *, TReportCell *> owners;
    for (int i = 0; i < lineCount; ++i) {
        TReportLine *line = t.lines[i];
        line->FIndex = r.i32("line record");
        line->FMinHeight = r.coord("line height");
        line->FDragHeight = r.coord("line height");
        line->FLineTop = r.coord("line top");
        line->FLineRect = r.rect("line rect");
        for (TReportCell *c : line->FCells) {
            c->FLeftMargin = r.coord("text margin");
            // Replaces the number given when the cell was made. Merge links do not use it: they go
            // by the cell's place in FCells.
            c->FCellIndex = r.i32("cell index");
            c->FCellLeft = r.coord("cell left");
            c->FCellWidth = r.coord("cell width");
            c->FCellRect = r.rect("cell rect");
            c->FTextRect = r.rect("text rect");
            c->FFixedHeight = r.coord("cell height");
            c->FMinHeight = r.coord("cell height");
            c->FRequiredHeight = r.coord("cell height");
            c->FLeftEdge = r.edge("edge");
            c->FTopEdge = r.edge("edge");
            c->FRightEdge = r.edge("edge");
            c->FBottomEdge = r.edge("edge");
            c->FDiagonal = quint32(r.i32("diagonals"));
            c->FTextColor = quint32(r.i32("text colour"));
            c->FBackColor = quint32(r.i32("back colour"));
            c->FHorzAlign = r.i32("alignment");
            c->FVertAlign = r.i32("alignment");
            c->FCellText = r.text("text");
            // The magic decides which fields exist: MagicNoFormat has neither display format nor
            // picture flag, MagicFormat has the first, MagicPicture has both. Reading an absent
            // field would put the rest of the stream out of step.
            if (t.magic != MagicNoFormat)
                c->FCellDispformat = r.text("display format");
            if (t.magic == MagicPicture) {
                const bool has = r.byte("picture flag") != 0;
                if (has)
                    c->SetPicture(r.bitmap());
            }
            c->FLogFont = print::LogFont::fromBytes(r.raw(print::LogFont::Size, "font").constData());
            CellRef owner;
            owner.line = r.i32("owner link");
            owner.cell = r.i32("owner link");
            if (TReportCell *o = cellAt(owner))
                owners.insert(c, o);
            const qint32 slaves = r.i32("slave count");
            // A cell cannot own itself, so with 6 cells in the table at most 5 can be slaves. Each
            // link takes 8 bytes, which bounds the loop by the stream as well.
            if (slaves < 0 || slaves >= totalCells || qint64(slaves) * 8 > r.remaining())
                throw Damage{QStringLiteral("slave count out of range: %1").arg(slaves)};
            for (int k = 0; k < slaves; ++k) {
                CellRef ref;
                ref.line = r.i32("slave link");
                ref.cell = r.i32("slave link");
                TReportCell *sc = cellAt(ref);
                if (!sc)
                    throw Damage{QStringLiteral("negative slave link")};
                if (sc == c || c->FSlaveCells.contains(sc))
                    throw Damage{QStringLiteral("slave linked twice or to itself")};
                c->FSlaveCells.append(sc);
            }
        }
    }
    // The owner links and the slave lists must tell the same story: each slave names its owner,
    // each owner lists its slaves, and no cell is both.
    for (TReportLine *line : t.lines)
        for (TReportCell *c : line->FCells) {
            for (TReportCell *sc : c->FSlaveCells)
                if (owners.value(sc) != c)
                    throw Damage{QStringLiteral("slave does not name its owner")};
            if (TReportCell *o = owners.value(c)) {
                // Refusing an owned cell that has slaves keeps merges one level deep, so following
                // FOwnerCell once reaches the head of the merge.
                if (!o->FSlaveCells.contains(c) || !c->FSlaveCells.isEmpty())
                    throw Damage{QStringLiteral("owner link without a slave entry")};
                c->FOwnerCell = o;
            }
        }

    s.paperSize = r.i32("trailer");
    s.orientation = r.i32("trailer");
    s.paperLength = r.i32("trailer");
    s.paperWidth = r.i32("trailer");
    s.headLineCount = r.i32("trailer");
}

void putU16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

// The inverse of Reader::i32. Shifting the unsigned value keeps the bytes of negative numbers well
// defined: -1 is written as FF FF FF FF.
void putI32(QByteArray &out, qint32 v)
{
    const quint32 u = quint32(v);
    for (int i = 0; i < 4; ++i)
        out.append(char((u >> (8 * i)) & 0xFF));
}

void putRect(QByteArray &out, const TRect &r)
{
    putI32(out, r.left);
    putI32(out, r.top);
    putI32(out, r.right);
    putI32(out, r.bottom);
}

void putText(QByteArray &out, const QString &s)
{
    // Cut to the limit Reader::text accepts, so an overlong text is shortened instead of making
    // the stream unreadable. The length is taken after the cut and must match the bytes appended.
    const QByteArray gbk = text::cutGbkBytes(text::toGbk(s), MaxStreamText);
    putI32(out, qint32(gbk.size()));
    out.append(gbk);
}

void putEdge(QByteArray &out, const TCellEdge &e)
{
    out.append(char(e.visible ? 1 : 0));
    putI32(out, e.width);
}

// Does no bounds check: BitmapFileLength tests the available bytes before it reads through this
// and le16.
quint32 le32(const char *p)
{
    quint32 u = 0;
    for (int i = 0; i < 4; ++i)
        u |= quint32(quint8(p[i])) << (8 * i);
    return u;
}

quint16 le16(const char *p) { return quint16(quint8(p[0]) | (quint8(p[1]) << 8)); }

} // namespace

QString DamagedStreamMessage() { return QStringLiteral("报表模板数据已损坏,不能读取"); }

// Returns the length of the bitmap file at d, or 0 if it is not acceptable. Bytes may follow the
// bitmap, as they do inside a report stream, so `available` is an upper bound and not the expected
// size.
qint64 BitmapFileLength(const char *d, qint64 available)
{
    constexpr qint64 FileHeader = 14;
    // 14 bytes of file header and 12 of the smallest info header are needed before the info size
    // at offset 14 can be read.
    if (available < FileHeader + 12 || d[0] != 'B' || d[1] != 'M')
        return 0;
    const quint32 infoSize = le32(d + 14);
    if (infoSize != 12 && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 64
        && infoSize != 108 && infoSize != 124)
        return 0;
    // The larger headers need their own check, since only 26 bytes are assured so far and the
    // fields below reach 36 bytes into the info header.
    if (available < FileHeader + qint64(infoSize))
        return 0;
    const char *h = d + FileHeader;
    qint64 width, height;
    int planes, bits;
    quint32 compression = 0, sizeImage = 0, colorsUsed = 0;
    if (infoSize == 12) {
        // The 12-byte header holds 16-bit sizes and has no compression, image size or colour
        // count, so those keep their zeros.
        width = le16(h + 4);
        height = qint16(le16(h + 6));
        planes = le16(h + 8);
        bits = le16(h + 10);
    } else {
        width = qint32(le32(h + 4));
        height = qint32(le32(h + 8));
        planes = le16(h + 12);
        bits = le16(h + 14);
        compression = le32(h + 16);
        sizeImage = le32(h + 20);
        colorsUsed = le32(h + 32);
    }
    // A negative height marks rows stored from the top down and does not change the length. In 64
    // bits even the lowest 32-bit value can be negated.
    if (height < 0)
        height = -height;
    // Limiting the sides and the area here also keeps the stride and size products below small
    // enough for 64 bits.
    if (planes != 1 || width < 1 || height < 1 || width > MaxPictureSide || height > MaxPictureSide
        || width * height > MaxPicturePixels)
        return 0;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return 0;
    // Compression 1 is run-length coding for 8 bits, 2 the same for 4 bits, and 3 means colour
    // masks for 16 or 32 bits.
    if (compression > 3 || (compression == 1 && bits != 8) || (compression == 2 && bits != 4)
        || (compression == 3 && bits != 16 && bits != 32) || (infoSize == 12 && compression != 0))
        return 0;
    // Zero colours means a full palette up to 8 bits, so 4 bits give 16 entries; above 8 bits it
    // means no palette.
    qint64 colors = colorsUsed;
    if (colors == 0 && bits <= 8)
        colors = qint64(1) << bits;
    if (colors > 256 || (bits <= 8 && colors > (qint64(1) << bits)))
        return 0;
    const qint64 entry = infoSize == 12 ? 3 : 4;
    // The three 4-byte masks follow a 40-byte header; the longer headers hold them inside, so
    // adding them there would count them twice.
    const qint64 masks = (compression == 3 && infoSize == 40) ? 12 : 0;
    // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
    // 32 bytes rather than 30.
    const qint64 stride = ((width * bits + 31) / 32) * 4;
    qint64 pixels = sizeImage;
    // A zero image size is allowed for uncompressed pixels, where it follows from the stride.
    // Run-length data has no such rule, so its end would be unknown.
    if (pixels == 0) {
        if (compression == 1 || compression == 2)
            return 0;
        pixels = stride * height;
    }
    // Compressed bits never take much more room than plain ones.
    if (pixels > stride * height * 2 + 1024)
        return 0;
    // The file header's size and bits offset must tell the same story as the other headers.
    const qint64 bitsOffset = FileHeader + infoSize + masks + colors * entry;
    // For 10 by 10 pixels at 24 bits with a 40-byte header, the bits start at 14 + 40 = 54 and
    // take 32 * 10 = 320 bytes, so the total is 374.
    const qint64 total = bitsOffset + pixels;
    if (le32(d + 10) != quint64(bitsOffset) || le32(d + 2) != quint64(total))
        return 0;
    return total <= available ? total : 0;
}

// The table's old lines are freed at once, whatever the result, so a caller that wants to keep a
// loaded template must read into another table. BadMagic means the bytes do not start as a report
// stream; Damaged means they do but break later. After either the table has no lines, though its
// settings may be partly overwritten by a damaged stream.
TStreamResult ReadReportTable(const QByteArray &bytes, qint64 start, TReportTable &table, QString *detail)
{
    FreeLines(table.lines);
    if (start < 0 || start > bytes.size() || bytes.size() - start < 2) {
        if (detail)
            *detail = QStringLiteral("no magic");
        return TStreamResult::BadMagic;
    }
    Reader r(bytes, start);
    const quint16 magic = r.u16("magic");
    if (magic != MagicNoFormat && magic != MagicFormat && magic != MagicPicture) {
        if (detail)
            *detail = QStringLiteral("bad magic");
        return TStreamResult::BadMagic;
    }
    table.magic = magic;
    try {
        // The two magic bytes are already consumed, so 57 of the 59 header bytes must remain.
        if (r.remaining() < HeaderSize - 2)
            throw Damage{QStringLiteral("stream ends inside the header")};
        readTable(r, table);
    } catch (const Damage &d) {
        FreeLines(table.lines);
        if (detail)
            *detail = d.what;
        return TStreamResult::Damaged;
    }
    return TStreamResult::Ok;
}

TStreamResult ReadReportTable(QIODevice &device, qint64 start, TReportTable &table, QString *detail)
{
    // A sequential device cannot seek, so there `start` has no effect and reading begins at its
    // current place.
    if (!device.isSequential())
        device.seek(start);
    // Asking for one byte more than the limit tells a stream of exactly that size, which is
    // accepted, from a larger one, without reading the whole of it.
    const QByteArray bytes = device.read(MaxStreamBytes + 1);
    if (bytes.size() > MaxStreamBytes) {
        FreeLines(table.lines);
        if (detail)
            *detail = QStringLiteral("stream larger than any template");
        return TStreamResult::Damaged;
    }
    // The array already begins at `start` of the device, so the offset within it is 0.
    return ReadReportTable(bytes, 0, table, detail);
}

// Writes the MagicPicture layout with a zoom of 100, whatever format or zoom the table was read
// with. The lines are only read and stay with the caller.
QByteArray WriteReportTable(const TReportPageSettings &s, const QList<TReportLine *> &lines,
                            const TStreamWriteOptions &options)
{
    QByteArray out;
    putU16(out, MagicPicture);
    putI32(out, 100);
    for (qint32 v : {s.pageWidth, s.pageHeight, s.leftMarginPx, s.topMarginPx, s.rightMarginPx, s.bottomMarginPx,
                     s.leftMarginMm, s.topMarginMm, s.rightMarginMm, s.bottomMarginMm})
        putI32(out, v);
    out.append(char(s.reserved1));
    putI32(out, s.reserved2);
    putI32(out, s.reserved3);
    putI32(out, qint32(lines.size()));
    // Merge links are written as positions of the written lines; a link to a cell elsewhere
    // (a page cell merged into a cell of an earlier page) is written as none.
    QHash<const TReportCell *, QPair<int, int>> position;
    // Positions of all cells are gathered first, because a link may point to a line that is
    // written later.
    for (int i = 0; i < lines.size(); ++i) {
        putI32(out, qint32(lines[i]->FCells.size()));
        for (int k = 0; k < lines[i]->FCells.size(); ++k)
            position.insert(lines[i]->FCells[k], {i, k});
    }
    for (TReportLine *line : lines) {
        putI32(out, line->FIndex);
        putI32(out, line->FMinHeight);
        putI32(out, line->FDragHeight);
        putI32(out, line->FLineTop);
        putRect(out, line->FLineRect);
        for (TReportCell *c : line->FCells) {
            putI32(out, c->FLeftMargin);
            putI32(out, c->FCellIndex);
            putI32(out, c->FCellLeft);
            putI32(out, c->FCellWidth);
            putRect(out, c->FCellRect);
            putRect(out, c->FTextRect);
            putI32(out, c->FFixedHeight);
            putI32(out, c->FMinHeight);
            putI32(out, c->FRequiredHeight);
            putEdge(out, c->FLeftEdge);
            putEdge(out, c->FTopEdge);
            putEdge(out, c->FRightEdge);
            putEdge(out, c->FBottomEdge);
            putI32(out, qint32(c->FDiagonal));
            putI32(out, qint32(c->FTextColor));
            putI32(out, qint32(c->FBackColor));
            putI32(out, c->FHorzAlign);
            putI32(out, c->FVertAlign);
            // The options can replace a cell's text and blank its format in the stream while the
            // cell itself stays unchanged.
            putText(out, options.text ? options.text(*c) : c->FCellText);
            putText(out, options.emptyFormats ? QString() : c->FCellDispformat);
            // The flag needs both the cell's switch and actual bytes: after a 1 the reader expects
            // a bitmap at once, and an empty one would be damage.
            const bool picture = c->FbmpYn && !c->FBmp.isEmpty();
            out.append(char(picture ? 1 : 0));
            if (picture)
                out.append(c->FBmp);
            out.append(c->FLogFont.toBytes());
            const auto owner = c->FOwnerCell ? position.value(c->FOwnerCell, {-1, -1}) : QPair<int, int>(-1, -1);
            putI32(out, owner.first);
            putI32(out, owner.second);
            // Slaves outside the written lines are dropped before the count is written, so the
            // count matches the links that follow.
            QList<QPair<int, int>> slaves;
            for (TReportCell *sc : c->FSlaveCells)
                if (auto it = position.find(sc); it != position.end())
                    slaves.append(*it);
            putI32(out, qint32(slaves.size()));
            for (const auto &p : slaves) {
                putI32(out, p.first);
                putI32(out, p.second);
            }
        }
    }
    for (qint32 v : {s.paperSize, s.orientation, s.paperLength, s.paperWidth, s.headLineCount})
        putI32(out, v);
    return out;
}

// The whole stream is built in memory before the device is touched. A short or failed write raises
// core::Error with the device's message.
void WriteReportTable(QIODevice &device, qint64 start, const TReportPageSettings &settings,
                      const QList<TReportLine *> &lines, const TStreamWriteOptions &options)
{
    const QByteArray bytes = WriteReportTable(settings, lines, options);
    if (!device.isSequential())
        device.seek(start);
    if (device.write(bytes) != bytes.size())
        throw core::Error(QStringLiteral("报表模板写入错误: %1").arg(device.errorString()));
}
