#pragma once
// The data source between a dataset (db::Query) and its data-aware controls, and the data links
// through which the controls follow it.
//
// The data source is the one listener of its dataset; it passes every notification on to its
// links. Its own hooks OnStateChange, OnDataChange and OnUpdateData are public std::function
// members (read one to keep it, assign to replace it, call the kept one from the new one to
// chain). AutoEdit is off by default: typing into a control never starts an edit by itself.
//
// A field data link binds one control to one field. Before the dataset posts, every link whose
// control holds modified text writes it into its field (updateData), so the checks that run on
// post see what the user typed.

#include "platform/db/DataSetListener.h"
#include "platform/db/Query.h"
#include "platform/ui/Events.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

namespace dbui {

class DataLink;

class DataSource : public QObject, public db::DataSetListener {
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr);
    ~DataSource() override;

    db::Query *dataSet() const { return m_dataSet; }
    virtual void setDataSet(db::Query *dataSet);
    // dsInactive without a dataset or while disabled.
    db::DataSetState state() const;
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool on) { m_autoEdit = on; }
    bool editing() const { return state() == db::dsEdit || state() == db::dsInsert; }
    bool active() const { return state() != db::dsInactive; }
    // Starts an edit when AutoEdit allows it; true when the dataset is now being edited.
    bool edit();

    const QList<DataLink *> &links() const { return m_links; }

    // The hooks. OnDataChange gets the changed field, or nullptr for the whole record.
    ui::NotifyEvent OnStateChange;
    std::function<void(QObject *sender, db::Field *field)> OnDataChange;
    ui::NotifyEvent OnUpdateData;

    // The virtual steps behind the hooks (derived data sources may add their work).
    virtual void stateChanged();
    virtual void dataChanged(db::Field *field);

    // True while the grid reads rows around the current one; notifications are ignored then.
    bool peeking() const;

    // db::DataSetListener
    void dataSetChanged(db::Query &) override;
    void stateChanged(db::Query &) override;
    void recordChanged(db::Query &, db::Field *field) override;
    void scrolled(db::Query &) override;
    void recordCountChanged(db::Query &) override;
    void updateData(db::Query &) override;
    void dataSetDestroyed(db::Query &) override;

private:
    friend class DataLink;
    friend class RowPeek;
    void addLink(DataLink *l);
    void removeLink(DataLink *l);
    void stateMaybeChanged();
    template <class F> void eachLink(F f);

    QPointer<db::Query> m_dataSet;
    QList<DataLink *> m_links;
    bool m_enabled = true;
    bool m_autoEdit = false;
    int m_peeking = 0;
    db::DataSetState m_lastState = db::dsInactive;
};

// Base of every link to a data source.
class DataLink {
public:
    DataLink();
    virtual ~DataLink();
    DataLink(const DataLink &) = delete;
    DataLink &operator=(const DataLink &) = delete;

    DataSource *dataSource() const { return m_source; }
    void setDataSource(DataSource *source);
    db::Query *dataSet() const { return m_source ? m_source->dataSet() : nullptr; }
    bool active() const { return m_source && m_source->active(); }
    // The data source is editing and this link is not read-only.
    bool editing() const { return m_source && m_source->editing() && !m_readOnly; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on);

    // Notifications from the data source.
    virtual void activeChanged() {}
    virtual void dataSetChanged() { recordChanged(nullptr); }
    virtual void recordChanged(db::Field *) {}
    virtual void editingChanged() {}
    virtual void dataSetScrolled() { recordChanged(nullptr); }
    virtual void recordCountChanged() {}
    virtual void updateData() {}

private:
    friend class DataSource;
    void updateState();
    QPointer<DataSource> m_source;
    bool m_readOnly = false;
    bool m_lastActive = false;
    bool m_lastEditing = false;
};

// One control bound to one field.
class FieldDataLink : public DataLink {
public:
    FieldDataLink() = default;

    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString &name);
    // The bound field, or nullptr (no field of that name, or the dataset is closed).
    db::Field *field() const;
    QWidget *control() const { return m_control; }
    void setControl(QWidget *c) { m_control = c; }

    // Whether the field may be changed through this link now.
    bool canModify() const;
    // Asks the dataset to edit (when the data source's AutoEdit allows it); true when the link
    // is now editing and may change the field.
    bool edit();
    // The control's text differs from the field: written by updateRecord() and before a post.
    void modified() { m_modified = true; }
    bool isModified() const { return m_modified; }
    // Writes the control's pending text into the field now (exit from the control).
    void updateRecord();
    // Forgets pending text and shows the field again.
    void reset();

    // Hooks for the control: data change (show the field), editing change (read-only or
    // not), update data (write the control's text into the field), active change.
    std::function<void()> OnDataChange, OnEditingChange, OnUpdateData, OnActiveChange;

    void activeChanged() override;
    void recordChanged(db::Field *field) override;
    void editingChanged() override;
    void updateData() override;

private:
    QString m_fieldName;
    QWidget *m_control = nullptr;
    bool m_modified = false;
    bool m_updating = false;
};

} // namespace dbui
