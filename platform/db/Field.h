#pragma once
// One column of a dataset: value access of the current record in several types, the old value,
// display properties and, for lookup fields, where the value comes from.
//
// Fields belong to their Query. They are created when the query opens, or defined before the
// open with Query::addField (persistent fields: then only those exist, bound to the result
// columns by name, and they keep their properties across close and open). Names compare
// case-insensitively.
//
// Writing a value needs the dataset in edit or insert state (core::DatabaseError otherwise).
// Reading gives the current record's value; on an empty dataset every field is null.

#include "platform/db/Types.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

class QIODevice;

namespace db {

// How the program reads a date that a user typed (its date settings); false when the text is
// no date. Until one is installed, typed dates are read like stored ones.
using DateTextReader = std::function<bool(const QString &text, QDate *date)>;
void setDateTextReader(DateTextReader reader);

class Query;

// The value a field of the type keeps for v (a text read as the type's value); raises
// core::ConvertError when the text is no value of that type.
QVariant coerceToFieldType(const QVariant &v, FieldType type, const QString &fieldName);

class Field {
public:
    Field(Query *dataSet, const QString &name, FieldType type, int size = 0,
          FieldKind kind = fkData);

    Query *dataSet() const { return m_dataSet; }
    QString fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    FieldKind fieldKind() const { return m_kind; }
    // Declared width: GBK bytes for string fields, 0 for the others.
    int size() const { return m_size; }
    void setSize(int size) { m_size = size; }
    bool isBlob() const { return m_type == ftBlob || m_type == ftMemo || m_type == ftGraphic; }
    bool isNumeric() const;

    // Value of the current record.
    QVariant value() const;
    void setValue(const QVariant &v);
    QString asString() const;           // null -> ""; dates as the display format gives them
    void setAsString(const QString &s); // "" on a non-string field -> null
    int asInteger() const;              // null -> 0; non-numbers raise core::ConvertError
    void setAsInteger(int v);
    qint64 asLargeInt() const;
    void setAsLargeInt(qint64 v);
    double asFloat() const;
    void setAsFloat(double v);
    bool asBoolean() const;             // numbers: non-zero; texts: "True"/"T"/"1"/"Y"
    void setAsBoolean(bool v);
    QDateTime asDateTime() const;       // null -> invalid; texts parsed (ISO, MM/DD/YYYY)
    void setAsDateTime(const QDateTime &v);
    QDate asDate() const { return asDateTime().date(); }
    void setAsDate(const QDate &d) { setAsDateTime(QDateTime(d, QTime(0, 0))); }
    QByteArray asBytes() const;
    void setAsBytes(const QByteArray &b);
    bool isNull() const;
    void clear();                       // sets null

    // Value when the current record was read (before the edit); for cached updates the value
    // in the database.
    QVariant oldValue() const;

    // Texts as controls show them: displayText() while not editing, text() while editing.
    QString displayText() const;
    // What displayText() would show for another value of this field (a row other than the
    // current one, read through Query::rowValue).
    QString displayTextOf(const QVariant &value) const;
    QString text() const;
    // What a control writes: a date field reads a typed date with the reader the program
    // installed (setDateTextReader), any other field takes the text as setAsString does.
    void setText(const QString &s);
    // Characters a control may type into this field.
    bool isValidChar(QChar c) const;

    // Blobs.
    void loadFromFile(const QString &path);    // raises core::Error when unreadable
    void saveToFile(const QString &path) const;
    void loadFromStream(QIODevice &in);
    void saveToStream(QIODevice &out) const;

    // Display properties.
    QString displayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void setDisplayLabel(const QString &label);
    QString displayName() const { return displayLabel(); }
    int displayWidth() const;           // characters; default from the size or the type
    void setDisplayWidth(int width);
    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    int index() const;                  // position among the dataset's fields
    void setIndex(int index);           // moves the field; also before the open
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    Alignment alignment() const;        // default: right for numbers, left otherwise
    void setAlignment(Alignment a) { m_alignment = int(a); changed(); }
    QString editMask() const { return m_editMask; }
    void setEditMask(const QString &mask) { m_editMask = mask; changed(); }
    QString displayFormat() const { return m_displayFormat; }   // Qt date/number format
    void setDisplayFormat(const QString &f) { m_displayFormat = f; changed(); }
    QString editFormat() const { return m_editFormat; }
    void setEditFormat(const QString &f) { m_editFormat = f; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool ro) { m_readOnly = ro; }
    bool required() const { return m_required; }
    void setRequired(bool r) { m_required = r; }
    bool canModify() const;

    // Lookup fields: value = lookupDataSet's lookupResultField in the row whose
    // lookupKeyFields equal this dataset's keyFields (';'-separated lists).
    Query *lookupDataSet() const { return m_lookupDataSet; }
    void setLookupDataSet(Query *q) { m_lookupDataSet = q; }
    QString keyFields() const { return m_keyFields; }
    void setKeyFields(const QString &f) { m_keyFields = f; }
    QString lookupKeyFields() const { return m_lookupKeyFields; }
    void setLookupKeyFields(const QString &f) { m_lookupKeyFields = f; }
    QString lookupResultField() const { return m_lookupResultField; }
    void setLookupResultField(const QString &f) { m_lookupResultField = f; }
    bool lookup() const { return m_kind == fkLookup; }

    // Events. OnValidate runs before a written value is kept (raise to refuse it); OnChange
    // after; OnGetText replaces displayText()/text() (second argument: true for the display text).
    std::function<void(Field &)> OnValidate;
    std::function<void(Field &)> OnChange;
    std::function<void(const Field &, QString &, bool)> OnGetText;

    // Column of the result this field reads (-1: none, lookup/calculated). Internal.
    int columnIndex() const { return m_column; }
    void setColumnIndex(int c) { m_column = c; }
    // The string that the field's texts are decoded into while the values it hands out are not
    // kept (see RowStore::valueAs).
    QString *textScratch() const { return &m_textScratch; }

private:
    QString stringOf(const QVariant &v) const;   // asString() of a given value
    void valueOtherwise(QVariant *v) const;
    void changed();
    Query *m_dataSet;
    QString m_name;
    FieldType m_type;
    int m_size;
    FieldKind m_kind;
    QString m_displayLabel;
    int m_displayWidth = -1;
    bool m_visible = true;
    int m_tag = 0;
    int m_alignment = -1;
    QString m_editMask, m_displayFormat, m_editFormat;
    bool m_readOnly = false;
    bool m_required = false;
    Query *m_lookupDataSet = nullptr;
    QString m_keyFields, m_lookupKeyFields, m_lookupResultField;
    int m_column = -1;
    mutable QString m_textScratch;
};

} // namespace db
