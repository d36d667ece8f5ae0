#pragma once
// Data-aware controls: each shows one field of its data source's current record and writes the
// user's changes back through its field data link. Read-only and colour can be switched at run
// time (readOnly() is the link's flag; colour through ui::Control::setColor).
//
// Typing needs the dataset in edit or insert state: with AutoEdit off (the default) a control
// of a dataset in browse state takes no keys. A string field's size (GBK bytes) limits what can
// be typed. Leaving a control writes its text into the field; when that fails, nothing is
// shown, the text is selected and the control takes the focus back.

#include "platform/dbui/DataSource.h"
#include "platform/ui/Controls.h"

#include <QPixmap>

namespace dbui {

// What every data-aware control has.
class DataControl {
public:
    DataControl() = default;
    virtual ~DataControl() = default;
    DataSource *dataSource() const { return m_link.dataSource(); }
    void setDataSource(DataSource *s) { m_link.setDataSource(s); }
    QString dataField() const { return m_link.fieldName(); }
    void setDataField(const QString &name) { m_link.setFieldName(name); }
    bool readOnly() const { return m_link.readOnly(); }
    virtual void setReadOnly(bool on) { m_link.setReadOnly(on); }
    db::Field *field() const { return m_link.field(); }
    FieldDataLink &dataLink() { return m_link; }
    const FieldDataLink &dataLink() const { return m_link; }

protected:
    FieldDataLink m_link;
};

class DBEdit : public ui::Edit, public DataControl {
    Q_OBJECT
public:
    // Read-only is the data link\'s flag.
    using DataControl::readOnly;
    using DataControl::setReadOnly;
    explicit DBEdit(QWidget *parent = nullptr);

    // The link's notifications (overridable by the components built on this control).
    virtual void dataChange();
    virtual void editingChange();
    virtual void updateData();

    void change() override;
    void keyDown(int &key, Qt::KeyboardModifiers shift) override;
    void keyPress(QChar &key) override;
    void doEnter() override;
    void doExit() override;
    bool dataFocused() const { return m_focused; }

private:
    bool m_focused = false;
};

class DBMemo : public ui::Memo, public DataControl {
    Q_OBJECT
public:
    // Read-only is the data link\'s flag.
    using DataControl::readOnly;
    using DataControl::setReadOnly;
    explicit DBMemo(QWidget *parent = nullptr);
    virtual void dataChange();
    virtual void updateData();
    void keyDown(int &key, Qt::KeyboardModifiers shift) override;
    void keyPress(QChar &key) override;
    void doExit() override;
};

// A combo box whose text is the field's text (items are offered values).
class DBComboBox : public ui::ComboBox, public DataControl {
    Q_OBJECT
public:
    // Read-only is the data link\'s flag.
    using DataControl::readOnly;
    using DataControl::setReadOnly;
    explicit DBComboBox(QWidget *parent = nullptr, ui::ComboStyle style = ui::ComboStyle::DropDown);
    virtual void dataChange();
    virtual void updateData();
    void keyDown(int &key, Qt::KeyboardModifiers shift) override;
    void keyPress(QChar &key) override;
    void doExit() override;
    void showPopup() override;
private:
    bool m_showing = false;
};

// The list of a lookup control: rows of listSource's dataset, keyed by keyField, shown by
// listField (';'-separated list fields show the first). Read again when the list dataset changes.
class LookupList {
public:
    virtual ~LookupList() = default;
    DataSource *listSource() const { return m_listLink.dataSource(); }
    void setListSource(DataSource *s) { m_listLink.setDataSource(s); }
    QString keyField() const { return m_keyField; }
    void setKeyField(const QString &f) { m_keyField = f; reloadList(); }
    QString listField() const { return m_listField; }
    void setListField(const QString &f) { m_listField = f; reloadList(); }
    const QList<QVariant> &keys() const { return m_keys; }
    const QStringList &texts() const { return m_texts; }
    int indexOfKey(const QVariant &key) const;
    // Moves the list's dataset to the row of that key.
    void locateKey(const QVariant &key);
    void reloadList();

protected:
    LookupList();
    virtual void listChanged() = 0;

private:
    class ListLink : public DataLink {
    public:
        explicit ListLink(LookupList *owner) : m_owner(owner) {}
        void dataSetChanged() override { m_owner->reloadList(); }
        void activeChanged() override { m_owner->reloadList(); }
        void recordChanged(db::Field *) override {}
        void dataSetScrolled() override {}
    private:
        LookupList *m_owner;
    };
    ListLink m_listLink;
    QString m_keyField, m_listField;
    QList<QVariant> m_keys;
    QStringList m_texts;
    bool m_locating = false;
};

class DBLookupComboBox : public ui::ComboBox, public DataControl, public LookupList {
    Q_OBJECT
public:
    // Read-only is the data link\'s flag.
    using DataControl::readOnly;
    using DataControl::setReadOnly;
    explicit DBLookupComboBox(QWidget *parent = nullptr);
    QVariant keyValue() const;
    virtual void dataChange();
    void keyDown(int &key, Qt::KeyboardModifiers shift) override;
    void showPopup() override;
    // Chooses a row as the user would (writes the key when the field may be changed).
    void choose(int index);
protected:
    void listChanged() override;
};

class DBLookupListBox : public ui::ListBox, public DataControl, public LookupList {
    Q_OBJECT
public:
    // Read-only is the data link\'s flag.
    using DataControl::readOnly;
    using DataControl::setReadOnly;
    explicit DBLookupListBox(QWidget *parent = nullptr);
    QVariant keyValue() const;
    virtual void dataChange();
    void choose(int index);
    void keyDown(int &key, Qt::KeyboardModifiers shift) override;
protected:
    void listChanged() override;
    void mousePressEvent(QMouseEvent *e) override;
};

// Checked when the field holds one of valueChecked's ';'-separated values (case-insensitive),
// or true for a boolean field.
class DBCheckBox : public ui::CheckBox, public DataControl {
    Q_OBJECT
public:
    // Read-only is the data link\'s flag.
    using DataControl::readOnly;
    using DataControl::setReadOnly;
    explicit DBCheckBox(QWidget *parent = nullptr, const QString &caption = {});
    QString valueChecked() const { return m_checked; }
    void setValueChecked(const QString &v) { m_checked = v; dataChange(); }
    QString valueUnchecked() const { return m_unchecked; }
    void setValueUnchecked(const QString &v) { m_unchecked = v; dataChange(); }
    virtual void dataChange();
    virtual void updateData();
protected:
    void nextCheckState() override;
private:
    QString m_checked = QStringLiteral("True");
    QString m_unchecked = QStringLiteral("False");
};

class DBText : public ui::Label, public DataControl {
    Q_OBJECT
public:
    // Read-only is the data link\'s flag.
    using DataControl::readOnly;
    using DataControl::setReadOnly;
    explicit DBText(QWidget *parent = nullptr);
    virtual void dataChange();
};

// A picture kept in a blob field.
class DBImage : public ui::Image, public DataControl {
    Q_OBJECT
public:
    // Read-only is the data link\'s flag.
    using DataControl::readOnly;
    using DataControl::setReadOnly;
    explicit DBImage(QWidget *parent = nullptr);
    virtual void dataChange();
    // Writes a picture into the field (the dataset must be editing). False when it cannot.
    bool setFieldPicture(const QPixmap &picture, const char *format = "PNG");
};

} // namespace dbui
