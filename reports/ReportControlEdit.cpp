// Table editing operations of the report control: new table, lines, cells, merge, unmerge,
// split, the selection's properties and emptying the table.

#include "reports/ReportControl.h"

#include "platform/text/Gbk.h"
#include "platform/ui/Interaction.h"

#include <QSet>
#include <algorithm>

namespace {

struct Span {
    int left = 65535;
    int right = 0;
};

} // namespace

void TReportControl::BuildNewTable(int columns, int rows)
{
    if (!m_lines.isEmpty()) {
        ui::messageBox(window(), QStringLiteral("关闭正在编辑的报表后，才能建立新表格。"), QStringLiteral("警告"),
                       ui::MessageIcon::Warning);
        return;
    }
    if (columns < 1 || rows < 1)
        return;
    auto *line = new TReportLine;
    line->FReportControl = this;
    line->SetLineTop(m_topMargin);
    line->CreateCells(m_leftMargin, columns, width() - m_leftMargin - m_rightMargin);
    line->FIndex = 0;
    m_lines.append(line);
    line->UpdateLineRect();
    for (int i = 1; i < rows; ++i)
        AppendLine();
    UpdateLines();
}

void TReportControl::AppendLine()
{
    if (!CanAppendLine() || m_lines.isEmpty())
        return;
    TReportLine *last = m_lines.last();
    auto *line = new TReportLine;
    line->FReportControl = this;
    line->SetLineTop(last->FLineTop + last->LineHeight());
    line->CopyLine(last, false);
    m_lines.append(line);
    line->FIndex = int(m_lines.size()) - 1;
    UpdateLines();
}

void TReportControl::InsertLineBefore()
{
    if (!HasSelection())
        return;
    TReportLine *at = m_selection.first()->FOwnerLine;
    const qsizetype index = m_lines.indexOf(at);
    if (!at || index < 0)
        return;
    auto *line = new TReportLine;
    line->FReportControl = this;
    line->SetLineTop(at->FLineTop);
    line->CopyLine(at, true);
    line->FIndex = at->FIndex;
    m_lines.insert(index, line);
    UpdateLines();
}

void TReportControl::DeleteSelectedLines()
{
    if (!HasSelection())
        return;
    QSet<TReportLine *> marked;
    for (TReportCell *c : m_selection)
        marked.insert(c->FOwnerLine);
    ClearSelection();
    for (qsizetype i = m_lines.size() - 1; i >= 0; --i) {
        TReportLine *line = m_lines[i];
        if (!marked.contains(line))
            continue;
        for (TReportCell *c : line->FCells) {
            if (c->FOwnerCell)
                c->FOwnerCell->RemoveSlave(c);
            if (!c->FSlaveCells.isEmpty())
                c->ReleaseSlaves();
            forgetCell(c);
        }
        m_lines.removeAt(i);
        delete line;
    }
    UpdateLines();
}

void TReportControl::AppendCell()
{
    if (m_selection.size() != 1)
        return;
    TReportLine *line = m_selection.first()->FOwnerLine;
    if (!line || line->FCells.isEmpty())
        return;
    TReportCell *last = line->FCells.last();
    auto *cell = new TReportCell;
    cell->SetOwnerLine(line);
    cell->CopyCell(last, false);
    cell->SetCellLeft(last->FCellRect.right);
    line->FCells.append(cell);
    UpdateLines();
}

void TReportControl::InsertCellBefore()
{
    if (m_selection.size() != 1)
        return;
    TReportCell *selected = m_selection.first();
    TReportLine *line = selected->FOwnerLine;
    if (!line)
        return;
    auto *cell = new TReportCell;
    cell->SetOwnerLine(line);
    cell->CopyCell(selected, false);
    line->FCells.insert(line->FCells.indexOf(selected), cell);
    UpdateLines();
}

void TReportControl::DeleteSelectedCells()
{
    if (!HasSelection())
        return;
    const QList<TReportCell *> selected = m_selection;
    for (qsizetype i = selected.size() - 1; i >= 0; --i) {
        TReportCell *c = selected[i];
        const QList<TReportCell *> slaves = c->FSlaveCells;
        for (qsizetype k = slaves.size() - 1; k >= 0; --k) {
            TReportCell *s = slaves[k];
            forgetCell(s);
            if (s->FOwnerLine)
                s->FOwnerLine->FCells.removeAll(s);
            delete s;
        }
        c->FSlaveCells.clear();
        if (c->FOwnerLine)
            c->FOwnerLine->FCells.removeAll(c);
        RemoveFromSelection(c);
        forgetCell(c);
        delete c;
    }
    m_selection.clear();
    for (qsizetype i = m_lines.size() - 1; i >= 0; --i)
        if (m_lines[i]->FCells.isEmpty())
            delete m_lines.takeAt(i);
    UpdateLines();
}

void TReportControl::MergeSelectedCells()
{
    if (m_selection.size() < 2)
        return;
    const QList<TReportCell *> before = m_selection;
    QList<TReportCell *> cells = m_selection;
    for (TReportCell *c : before)
        for (TReportCell *s : c->FSlaveCells)
            if (!cells.contains(s))
                cells.append(s);
    QHash<TReportLine *, Span> spans;
    for (TReportCell *c : cells) {
        Span &s = spans[c->FOwnerLine];
        s.left = std::min(s.left, c->FCellLeft);
        s.right = std::max(s.right, c->FCellRect.right);
    }
    const Span first = spans.begin().value();
    for (const Span &s : spans)
        if (s.left != first.left || s.right != first.right)
            return;   // not a rectangle: nothing is merged and the selection stays as it was

    m_selection = cells;
    QList<TReportCell *> keepers;
    for (TReportLine *line : m_lines) {
        if (!spans.contains(line))
            continue;
        TReportCell *keeper = nullptr;
        QList<TReportCell *> removed;
        for (TReportCell *c : line->FCells) {
            if (!cells.contains(c))
                continue;
            if (!keeper) {
                keeper = c;
                continue;
            }
            keeper->SetCellWidth(keeper->FCellWidth + c->FCellWidth);
            removed.append(c);
        }
        for (qsizetype k = removed.size() - 1; k >= 0; --k) {
            TReportCell *c = removed[k];
            line->FCells.removeAll(c);
            RemoveFromSelection(c);
            forgetCell(c);
            cells.removeAll(c);
            delete c;
        }
        if (keeper)
            keepers.append(keeper);
    }
    for (int k = 1; k < keepers.size(); ++k)
        keepers.first()->AddSlaveCell(keepers[k]);
    // The joined texts stay within what a cell holds, as the editor keeps a typed one.
    if (!keepers.isEmpty())
        keepers.first()->SetCellText(text::cutToGbkBytes(keepers.first()->FCellText, MaxStreamText));
    ClearSelection();
    if (!keepers.isEmpty())
        AddToSelection(keepers.first());
    UpdateLines();
}

void TReportControl::UnmergeCell()
{
    if (!IsSingleMergedSelection())
        return;
    TReportCell *c = m_selection.first();
    ClearSelection();
    AddToSelection(c);
    c->ReleaseSlaves();
    UpdateLines();
}

void TReportControl::SplitCellColumns(int n)
{
    if (m_selection.size() != 1 || n < 2)
        return;
    TReportCell *c = m_selection.first();
    TReportLine *line = c->FOwnerLine;
    if (!line)
        return;
    const int w = c->FCellRect.right - c->FCellRect.left;
    const int parts = std::min(n, TruncHalf(w / 12.0));
    if (parts < 2)
        return;   // too narrow to split
    const int partWidth = w / parts;
    const int remainder = w % parts;
    c->SetCellWidth(partWidth);
    const QList<TReportCell *> slaves = c->FSlaveCells;
    for (TReportCell *s : slaves)
        s->SetCellWidth(partWidth);
    for (int i = 1; i < parts; ++i) {
        auto *part = new TReportCell;
        part->SetOwnerLine(line);
        part->CopyCell(c, false);
        if (i == parts - 1)
            part->SetCellWidth(partWidth + remainder);
        line->FCells.insert(line->FCells.indexOf(c) + 1, part);
        for (TReportCell *s : slaves) {
            auto *below = new TReportCell;
            below->SetOwnerLine(s->FOwnerLine);
            below->CopyCell(part, false);
            part->AddSlaveCell(below);
            if (s->FOwnerLine)
                s->FOwnerLine->FCells.insert(s->FOwnerLine->FCells.indexOf(s) + 1, below);
        }
    }
    UpdateLines();
}

void TReportControl::SetSelectionBorders(bool left, bool top, bool right, bool bottom, int leftWidth,
                                         int topWidth, int rightWidth, int bottomWidth)
{
    for (TReportCell *c : m_selection) {
        c->SetLeftEdgeVisible(left);
        c->SetTopEdgeVisible(top);
        c->SetRightEdgeVisible(right);
        c->SetBottomEdgeVisible(bottom);
        c->SetLeftEdgeWidth(leftWidth);
        c->SetTopEdgeWidth(topWidth);
        c->SetRightEdgeWidth(rightWidth);
        c->SetBottomEdgeWidth(bottomWidth);
    }
    UpdateLines();
}

void TReportControl::SetSelectionDiagonals(quint32 bits)
{
    for (TReportCell *c : m_selection)
        c->FDiagonal = bits;
    update();
}

void TReportControl::SetSelectionFont(const print::LogFont &font)
{
    for (TReportCell *c : m_selection)
        c->SetCellFont(font);
    UpdateLines();
}

void TReportControl::SetSelectionTextColour(TColorRef colour)
{
    for (TReportCell *c : m_selection)
        c->SetCellTextColour(colour);
    update();
}

void TReportControl::SetSelectionColours(TColorRef text, TColorRef back)
{
    for (TReportCell *c : m_selection)
        c->SetCellBackColour(back);
    SetSelectionTextColour(text);
}

void TReportControl::SetSelectionAlignment(int horizontal, int vertical)
{
    for (TReportCell *c : m_selection) {
        c->FHorzAlign = horizontal;
        c->FVertAlign = vertical;
    }
    UpdateLines();
}

void TReportControl::SetSelectionText(const QString &text)
{
    for (TReportCell *c : m_selection)
        c->SetCellText(text);
}

void TReportControl::SetSelectionDisplayFormat(const QString &format)
{
    for (TReportCell *c : m_selection)
        c->SetCellDisplayFormat(format);
}

void TReportControl::ClearTable()
{
    forgetAllCells();
    FreeLines(m_lines);
    update();
}
