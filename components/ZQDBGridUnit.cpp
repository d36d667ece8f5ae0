/*
 * Paints memo cells as one shortened line and picture cells as scaled pixmaps, and opens a clicked
 * field in a viewer form shared by the grids. Titles, widths and visibility come from field
 * descriptors: painting a cell queues ApplyFieldsData(), and m_setUp holds back further runs until
 * the source, its activity or the descriptors change. The private link follows that activity and
 * closes the viewer when the data is no longer active. CellClick() creates the viewer on demand
 * and binds its memo or image control to the field.
 */
#include "components/ZQDBGridUnit.h"

#include "platform/db/Query.h"
#include "platform/ui/Application.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
// Clears itself if the form is deleted, so ensureViewer() can then build a new one.
QPointer<TFormMemo> g_memoForm;

bool isMemo(const db::Field *f) { return f && f->dataType() == db::ftMemo; }
bool isPicture(const db::Field *f) { return f && (f->dataType() == db::ftGraphic || f->dataType() == db::ftBlob); }
}

TFormMemo::TFormMemo(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("FormMemo"));
    setCaption(QStringLiteral("Memofield"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setStayOnTop(true);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(461, 161);
    DBMemo1 = new dbui::DBMemo(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setGeometry(0, 0, 461, 161);
    DBImage1 = new dbui::DBImage(this);
    DBImage1->setObjectName(QStringLiteral("DBImage1"));
    DBImage1->setGeometry(0, 0, 461, 161);
    DBImage1->setStretch(true);
    DBImage1->setVisible(false);
}

TZQDBGrid::TZQDBGrid(QWidget *parent) : dbui::DBGrid(parent), m_activeLink(this)
{
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &i) { ui::guarded(this, [&] { CellClick(i.row(), i.column()); }); });
}

// Detaches the link while the grid's members still exist, because activeChanged() writes to the
// grid.
TZQDBGrid::~TZQDBGrid() { m_activeLink.setDataSource(nullptr); }

TFormMemo *TZQDBGrid::MemoForm() { return g_memoForm; }

void TZQDBGrid::setDataSource(dbui::DataSource *s)
{
    dbui::DBGrid::setDataSource(s);
    m_activeLink.setDataSource(s);
    m_setUp = false;
}

void TZQDBGrid::ActiveLink::activeChanged()
{
    m_grid->m_setUp = false;
    if (!active())
        m_grid->CloseMemoForm();
}

void TZQDBGrid::CloseMemoForm()
{
    // A grid that has never opened the viewer leaves it alone, since another grid may be using it.
    if (!m_createdViewer || !g_memoForm)
        return;
    // Unbinding both controls before hiding keeps the hidden form from holding on to the grid's
    // data source.
    g_memoForm->DBMemo1->setDataSource(nullptr);
    g_memoForm->DBImage1->setDataSource(nullptr);
    g_memoForm->hide();
}

void TZQDBGrid::ensureViewer()
{
    if (!g_memoForm) {
        // Created through the application, it stays until the program ends.
        g_memoForm = new TFormMemo(nullptr);
        g_memoForm->afterConstruction();
    }
    // Set even when another grid created the form: it marks that this grid has used the viewer and
    // may close it.
    m_createdViewer = true;
}

void TZQDBGrid::doEnter()
{
    if (FocusColorChange) {
        // The colour is taken at each entry, so a colour set between two visits is what doExit()
        // restores.
        m_savedColor = color();
        setColor(ColorOnFocus);
    }
    dbui::DBGrid::doEnter();
}

void TZQDBGrid::doExit()
{
    if (FocusColorChange)
        setColor(m_savedColor);
    dbui::DBGrid::doExit();
}

void TZQDBGrid::ApplyFieldsData()
{
    if (m_fieldsData.isEmpty() || m_setUp)
        return;
    // Set before the work, so that repeated queued calls return at once.
    m_setUp = true;
    for (const TFieldsData &d : m_fieldsData) {
        // A grid with a single column or none is left as it is.
        if (columnCount() <= 1)
            break;
        dbui::Column *c = columnByField(d.FieldName);
        if (!c)
            continue;
        // The title goes to the field as well as to the column, so the field's display label
        // agrees with the heading.
        if (db::Field *f = c->field())
            f->setDisplayLabel(d.DisplayName);
        c->title = d.DisplayName;
        // A positive width is used as given; -1 means 200, but only in a grid with tag 100. Other
        // values keep the present width, as do hidden columns.
        if (d.IsVisible) {
            if (d.DisplayWidth > 0)
                c->setWidth(d.DisplayWidth);
            else if (d.DisplayWidth == -1 && ui::tag(this) == 100)
                c->setWidth(200);
        }
        c->visible = d.IsVisible;
    }
    layoutColumns();
}

void TZQDBGrid::drawCell(dbui::CellPaint &cell)
{
    // Queued because the set-up changes the column layout, which must not happen in the middle of
    // painting. Several cells may queue it; the first run that does the work makes the rest
    // return.
    if (cell.field && !m_setUp)
        QMetaObject::invokeMethod(this, [this] { ApplyFieldsData(); }, Qt::QueuedConnection);
    if (isMemo(cell.field)) {
        applyCellAttr(cell);
        QPainter *p = cell.painter;
        p->fillRect(cell.rect, cell.background);
        p->setFont(cell.font);
        p->setPen(cell.fontColor);
        const QFontMetrics fm(cell.font);
        // Width left for text beside the dots and the 2 pixel indent: a cell of 100 with dots 9
        // wide leaves 89. The minimum of 2 covers very narrow columns.
        const int room = qMax(2, cell.rect.width() - fm.horizontalAdvance(QStringLiteral("...")) - 2);
        QString s = cell.text;
        // Drops characters from the end until the rest fits; running out of text also ends the
        // loop.
        do {
            s.chop(1);
        } while (!s.isEmpty() && fm.horizontalAdvance(s) >= room);
        p->drawText(cell.rect.adjusted(2, 0, 0, 0), int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine),
                    s + QStringLiteral("..."));
        return;
    }
    if (isPicture(cell.field)) {
        applyCellAttr(cell);
        cell.painter->fillRect(cell.rect, cell.background);
        QPixmap pic;
        // Bytes that do not decode as a picture leave just the background.
        if (pic.loadFromData(cell.value.toByteArray()))
            cell.painter->drawPixmap(cell.rect, pic);
        return;
    }
    dbui::DBGrid::drawCell(cell);
}

void TZQDBGrid::CellClick(int, int columnIndex)
{
    dbui::DataSource *s = dataSource();
    if (!s || !s->dataSet() || !s->dataSet()->active())
        return;
    dbui::Column *c = column(columnIndex);
    db::Field *f = c ? c->field() : nullptr;
    if (isPicture(f)) {
        ensureViewer();
        g_memoForm->setCaption(c->title);
        g_memoForm->DBMemo1->setVisible(false);
        g_memoForm->DBImage1->setDataSource(s);
        g_memoForm->DBImage1->setDataField(f->fieldName());
        g_memoForm->DBImage1->setVisible(true);
        g_memoForm->show();
    } else if (isMemo(f)) {
        ensureViewer();
        g_memoForm->setCaption(c->title);
        dbui::DBMemo *memo = g_memoForm->DBMemo1;
        // Applies when the memo moves from one field to another. It must run before
        // setDataField(), while the memo is still bound to the old field; a record that is merely
        // browsed is put into edit state first.
        if (memo->dataSource() && !memo->dataField().isEmpty() && memo->dataField() != f->fieldName()) {
            // The text typed for the other field is kept in the record first.
            if (s->dataSet()->state() == db::dsBrowse && s->dataSet()->canModify())
                s->dataSet()->edit();
            s->dataSet()->updateRecord();
        }
        g_memoForm->DBImage1->setVisible(false);
        memo->setDataSource(s);
        memo->setDataField(f->fieldName());
        memo->setFont(font());
        // With MemoEditable off the text is still shown, but the control is disabled.
        memo->setEnabled(MemoEditable);
        memo->setVisible(true);
        g_memoForm->show();
    }
}
