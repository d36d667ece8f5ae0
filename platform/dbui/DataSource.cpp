/*
 * Carries dataset notifications to the links and to the source's own hooks, dropping them while a
 * peek moves the cursor, except for the dataset's destruction. State travels by comparison: the
 * source and each link remember what they last reported and fire only on a difference. Pending
 * text goes the other way, from updateData through FieldDataLink::updateRecord to OnUpdateData.
 * Source and link point at each other, so whichever dies first detaches itself from the other.
 */
#include "platform/dbui/DataSource.h"

#include "platform/dbui/RowPeek.h"
#include "platform/ui/Application.h"

namespace dbui {

// ---- DataSource --------------------------------------------------------------------------

DataSource::DataSource(QObject *parent) : QObject(parent) {}

DataSource::~DataSource()
{
    if (m_dataSet)
        m_dataSet->removeListener(this);
    const QList<DataLink *> links = m_links;
    for (DataLink *l : links)
        l->m_source = nullptr;
}

void DataSource::setDataSet(db::Query *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        m_dataSet->removeListener(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->addListener(this);
    // State goes first, so a link hears through activeChanged that it is active before
    // dataSetChanged makes it show a field.
    stateMaybeChanged();
    eachLink([](DataLink *l) { l->dataSetChanged(); });
    dataChanged(nullptr);
}

bool DataSource::peeking() const { return m_peeking > 0 || RowPeek::peeking(m_dataSet); }

db::DataSetState DataSource::state() const
{
    if (!m_dataSet || !m_enabled)
        return db::dsInactive;
    return m_dataSet->state();
}

void DataSource::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    stateMaybeChanged();
    eachLink([](DataLink *l) { l->dataSetChanged(); });
}

bool DataSource::edit()
{
    // state() is dsBrowse only when a dataset is set, so the pointer needs no check. An edit
    // already running gives true even with AutoEdit off.
    if (m_autoEdit && state() == db::dsBrowse)
        m_dataSet->edit();
    return editing();
}

template <class F> void DataSource::eachLink(F f)
{
    // Walks a copy because a callback may add, remove or destroy links. The contains test skips a
    // link that has gone, and one added meanwhile waits for the next pass.
    const QList<DataLink *> links = m_links;
    for (DataLink *l : links)
        if (m_links.contains(l))
            f(l);
}

void DataSource::addLink(DataLink *l)
{
    if (!m_links.contains(l))
        m_links.append(l);
}

void DataSource::removeLink(DataLink *l) { m_links.removeAll(l); }

void DataSource::stateMaybeChanged()
{
    // Links compare for themselves: going from dsEdit to dsInsert fires OnStateChange but no
    // editingChanged, since editing() is true in both.
    eachLink([](DataLink *l) { l->updateState(); });
    const db::DataSetState now = state();
    if (now != m_lastState) {
        // Stored before the hook runs, so a nested call compares against the new state and does
        // not report it twice.
        m_lastState = now;
        stateChanged();
    }
}

void DataSource::stateChanged() { ui::fire(OnStateChange, this); }

void DataSource::dataChanged(db::Field *field)
{
    if (OnDataChange)
        OnDataChange(this, field);
}

void DataSource::dataSetChanged(db::Query &)
{
    if (peeking() || !m_enabled)
        return;
    stateMaybeChanged();
    eachLink([](DataLink *l) { l->dataSetChanged(); });
    dataChanged(nullptr);
}

void DataSource::stateChanged(db::Query &)
{
    if (peeking())
        return;
    stateMaybeChanged();
}

void DataSource::recordChanged(db::Query &, db::Field *field)
{
    if (peeking() || !m_enabled)
        return;
    eachLink([field](DataLink *l) { l->recordChanged(field); });
    dataChanged(field);
}

void DataSource::scrolled(db::Query &)
{
    if (peeking() || !m_enabled)
        return;
    eachLink([](DataLink *l) { l->dataSetScrolled(); });
    dataChanged(nullptr);
}

void DataSource::recordCountChanged(db::Query &)
{
    if (peeking() || !m_enabled)
        return;
    eachLink([](DataLink *l) { l->recordCountChanged(); });
}

void DataSource::updateData(db::Query &)
{
    // Being disabled does not stop this one: the links' editing() is then false, so a
    // FieldDataLink writes nothing and keeps its text pending, while OnUpdateData still fires.
    if (peeking())
        return;
    eachLink([](DataLink *l) { l->updateData(); });
    ui::fire(OnUpdateData, this);
}

void DataSource::dataSetDestroyed(db::Query &)
{
    // Cleared first, so that state() already gives dsInactive when the links and hooks ask.
    m_dataSet = nullptr;
    stateMaybeChanged();
    eachLink([](DataLink *l) { l->dataSetChanged(); });
}

// ---- DataLink ----------------------------------------------------------------------------

DataLink::DataLink() = default;

DataLink::~DataLink()
{
    if (m_source)
        m_source->removeLink(this);
}

void DataLink::setDataSource(DataSource *source)
{
    if (m_source == source)
        return;
    if (m_source)
        m_source->removeLink(this);
    m_source = source;
    if (m_source)
        m_source->addLink(this);
    updateState();
    dataSetChanged();
}

void DataLink::setReadOnly(bool on)
{
    if (on == m_readOnly)
        return;
    m_readOnly = on;
    updateState();
}

void DataLink::updateState()
{
    const bool a = active();
    const bool e = editing();
    if (a != m_lastActive) {
        m_lastActive = a;
        activeChanged();
    }
    if (e != m_lastEditing) {
        m_lastEditing = e;
        editingChanged();
    }
}

// ---- FieldDataLink -----------------------------------------------------------------------

void FieldDataLink::setFieldName(const QString &name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    // Text typed for the old field must not be written into the new one.
    m_modified = false;
    recordChanged(nullptr);
}

db::Field *FieldDataLink::field() const
{
    db::Query *q = dataSet();
    if (!q || !active() || m_fieldName.isEmpty())
        return nullptr;
    return q->findField(m_fieldName);
}

bool FieldDataLink::canModify() const
{
    db::Field *f = field();
    return !readOnly() && f && f->canModify();
}

bool FieldDataLink::edit()
{
    if (canModify() && dataSource())
        dataSource()->edit();
    return editing();
}

void FieldDataLink::updateRecord()
{
    if (!m_modified || m_updating)
        return;
    db::Query *q = dataSet();
    if (!q || !editing())
        return;
    m_updating = true;
    try {
        if (field() && OnUpdateData)
            OnUpdateData();
    } catch (...) {
        // m_modified stays set when the hook throws, so the text is still pending. m_updating has
        // to drop, or recordChanged would ignore later changes too.
        m_updating = false;
        throw;
    }
    m_updating = false;
    m_modified = false;
}

void FieldDataLink::reset()
{
    m_modified = false;
    if (OnDataChange)
        OnDataChange();
}

void FieldDataLink::activeChanged()
{
    if (OnActiveChange)
        OnActiveChange();
}

void FieldDataLink::recordChanged(db::Field *f)
{
    if (m_updating)
        return;   // the value this link is writing comes back; the control already shows it
    // A change to another field leaves pending text alone. A null field means the whole record,
    // and that refresh discards the text.
    if (f && f != field())
        return;
    m_modified = false;
    if (OnDataChange)
        OnDataChange();
}

void FieldDataLink::editingChanged()
{
    if (OnEditingChange)
        OnEditingChange();
}

void FieldDataLink::updateData() { updateRecord(); }

} // namespace dbui
