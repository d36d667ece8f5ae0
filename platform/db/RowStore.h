#pragma once
// The rows of a dataset (internal to platform/db): each fetched row is one packed block, and a
// RowBuilder makes those blocks from what a result hands over.
//
// A block holds an offset per value (of one byte when the row's values take at most 255, else
// two or four), then per value a tag byte and its payload. Texts are kept
// as UTF-8 (as both backends hand them over), numbers in place; values of other types
// (date-times above all) live in the builder's pool and the row keeps their index. A fetched row
// of archive-like data costs a few times its data instead of a QVariant (and a string block) per
// value. Copies share the block; rows are read and written by one thread.

#include "platform/db/Types.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringEncoder>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace db {

// Memory for the rows of a long list: blocks carved one after the other from chunks of 2 MB, a
// chunk kept for the next list (up to 256 MB of them, the rest given back to the system) when
// the last of its blocks is given back. A million fetched rows cost a
// hundred chunks instead of a million allocations (and as many frees when the list closes); the
// pages of a chunk are touched only as it fills (huge pages were tried: the kernel's compaction
// for them cost more than the faults they save). One thread uses an arena and its blocks.
class RowArena {
public:
    static constexpr size_t ChunkBytes = size_t(2) << 20;
    static constexpr size_t MaxBlock = 64 * 1024;   // larger blocks are allocated apart

    RowArena() = default;
    RowArena(const RowArena &) = delete;
    RowArena &operator=(const RowArena &) = delete;
    ~RowArena();
    // Room for n bytes, 4-aligned; nullptr when n is too large for a chunk or no chunk could
    // be mapped.
    void *allocate(size_t n);
    // Gives back a block that allocate() handed out.
    static void release(void *block);
    // Bytes of chunks in use now (handed out, chunk heads included; about the pages touched),
    // by every arena: for the benchmarks and tests.
    static size_t usedBytes();
    // Bytes of the chunks kept for the next lists (resident, in no list).
    static size_t spareBytes();

private:
    struct Chunk;
    Chunk *m_chunk = nullptr;   // the chunk being filled
    int m_chunks = 0;           // chunks mapped so far
};

class PackedValues {
public:
    enum Tag : quint8 {
        tInvalid, tNull /* + metatype id */, tNullString, tString /* + length + UTF-8 */, tStringNull,
        tInt32, tInt64, tDouble, tBool, tBytes /* + length + bytes */, tBytesNull, tPooled /* + index */
    };
    PackedValues() = default;
    PackedValues(const PackedValues &o) : m(o.m) { if (m) ++m->ref; }
    PackedValues(PackedValues &&o) noexcept : m(o.m) { o.m = nullptr; }
    PackedValues &operator=(const PackedValues &o)
    {
        PackedValues t(o);
        std::swap(m, t.m);
        return *this;
    }
    PackedValues &operator=(PackedValues &&o) noexcept
    {
        std::swap(m, o.m);
        return *this;
    }
    ~PackedValues() { if (m) release(); }   // (rows pass through several empty temporaries)
    int size() const { return m ? m->count : 0; }
    bool isEmpty() const { return size() == 0; }
    void clear() { release(); }

    // Pooled values are kept in two lists: the values of fetched rows (`pool`, filled in the
    // order in which the rows were made) and those of rows packed
    // from an edit (`own`, index marked by OwnPool).
    static constexpr quint32 OwnPool = 0x80000000u;

    // The value at `c` (an invalid QVariant outside the row).
    QVariant value(int c, const QList<QVariant> &pool, const QList<QVariant> &own) const;
    // What each value of the pool of fetched rows is (kept beside it, so that a read need not ask
    // the variant).
    enum PoolKind : char { PoolOther, PoolText /* a QString */, PoolDate /* a QDateTime, not null */ };
    // The same for a reader that wants the variant type `wanted`, made in `out` (an invalid
    // variant): true when `out` is final (a null as an invalid QVariant, or a value of that
    // type); false when it still needs converting (`out` holds the value as stored). A short text
    // is decoded into `scratch` when given (its buffer reused while nobody else holds it) and
    // shared with `out`.
    bool valueAs(int c, const QList<QVariant> &pool, const char *poolKinds, const QList<QVariant> &own, int wanted,
                 QVariant *out, QString *scratch = nullptr) const;

    // Builds a row value by value (one builder is reused for every row).
    class Builder {
    public:
        void begin() { m_len = 0; m_count = 0; }
        void invalid() { tag(tInvalid); }
        void nullOf(int typeId);
        void text(const char *utf8, qsizetype n) { tag(tString); putLength(n); putBytes(utf8, n); }
        void text(QStringView s);
        void int32(qint32 v) { tag(tInt32); put(v); }
        void int64(qint64 v) { tag(tInt64); put(v); }
        void real(double v) { tag(tDouble); put(v); }
        void boolean(bool v) { tag(tBool); *room(1) = char(v ? 1 : 0); }
        void bytes(const char *b, qsizetype n) { tag(tBytes); putLength(n); putBytes(b, n); }
        // Bytes written by `fill` into the n bytes it is given (decoded straight into the row).
        template <typename Fill> void bytesInPlace(qsizetype n, Fill fill)
        {
            tag(tBytes);
            putLength(n);
            fill(room(n));
        }
        void nullBytes() { tag(tBytesNull); }
        void nullString() { tag(tStringNull); }
        void pooled(quint32 index) { tag(tPooled); put(index); }
        // Any value; values of other types go to the pool of edited rows.
        void variant(const QVariant &v, QList<QVariant> &own);
        // The row's block, in memory of `arena` when given (allocated apart when the arena has
        // no room for it).
        PackedValues finish(RowArena *arena = nullptr);

    private:
        size_t blockSize(int *width) const;
        void writeBlock(void *to, int width) const;
        // (every value of every row passes here: the growing is apart, so that these stay small
        // enough to be inlined where a value is packed)
        char *room(qsizetype n)
        {
            if (Q_UNLIKELY(m_len + n > qsizetype(m_buf.size()))) grow(n);
            char *p = m_buf.data() + m_len;
            m_len += n;
            return p;
        }
        void tag(quint8 t)
        {
            if (Q_UNLIKELY(m_count == int(m_offsets.size()))) growOffsets();
            m_offsets[m_count++] = quint32(m_len);
            *room(1) = char(t);
        }
        void grow(qsizetype n);
        void growOffsets();
        template <typename T> void put(T v) { std::memcpy(room(sizeof v), &v, sizeof v); }
        void putBytes(const char *b, qsizetype n)
        {
            // most values of a list are short: two fixed-size copies that overlap cost less than
            // a call to the library's copy
            char *to = room(n);
            if (n > 16 && n <= 32) {
                std::memcpy(to, b, 16);
                std::memcpy(to + n - 16, b + n - 16, 16);
            } else if (n >= 8 && n <= 16) {
                std::memcpy(to, b, 8);
                std::memcpy(to + n - 8, b + n - 8, 8);
            } else if (n >= 4 && n < 8) {
                std::memcpy(to, b, 4);
                std::memcpy(to + n - 4, b + n - 4, 4);
            } else if (n > 0) {
                std::memcpy(to, b, size_t(n));
            }
        }
        void putLength(qsizetype n)
        {
            if (n < 255) { *room(1) = char(uchar(n)); return; }
            *room(1) = char(uchar(255));
            put(quint32(n));
        }
        std::vector<char> m_buf;         // the values of the row being built
        qsizetype m_len = 0;
        std::vector<quint32> m_offsets;  // where each value starts
        int m_count = 0;
        QStringEncoder m_encoder{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    };

private:
    // (8 bytes: a million rows are held, and each byte of them is written, and zeroed by the
    // system before, once per row)
    struct Block {
        int ref;
        quint16 count;
        quint8 width;   // bytes of each offset: 1, 2 or 4, the fewest that hold the row's
        bool arena;     // the block lives in a RowArena (else it was allocated apart)
    };
    const uchar *at(int c) const;
    bool valueAsOtherwise(int c, const QList<QVariant> &pool, const QList<QVariant> &own, int wanted, QVariant *out) const;
    void release();
    Block *m = nullptr;
};

// A row of the dataset with what cached updates need to know of it.
struct Row {
    PackedValues values;     // current values (cached changes included)
    PackedValues original;   // values in the database when a cached change began; empty: none
    quint64 id = 0;
    int position = 0;           // deleted rows: where they stood
    UpdateStatus status : 8 = usUnmodified;   // (a byte: a million rows are held)
    bool applied = false;       // the cached change has been written by applyUpdates
};

// A new row identity (bookmarks stay valid while their row exists).
quint64 nextRowId();

// What a result says of one of its columns.
struct ResultColumn {
    QString name;
    FieldType type = ftString;
    int size = 0;
};

// Makes the packed rows of one result and keeps the pool their values refer to. Readers hand
// over each value once, in the form the backend gave it: texts as UTF-8, numbers as numbers.
// Date-time columns come as text and are made date-times once per distinct text (making a local
// date-time costs far more than a look-up, and the same dates come again and again).
class RowBuilder {
public:
    // A new result: its columns say which are date-times. The pool is kept (the rows of a
    // reopened result start afresh through clear()).
    void setColumns(const QList<ResultColumn> &columns);
    void clear();   // forgets every pooled value and the memory of the rows fetched

    void begin() { m_row.begin(); }
    PackedValues finish() { return m_row.finish(); }
    PackedValues::Builder &values() { return m_row; }
    // Text of a date-time column: pooled as the date-time it reads as, or kept as text when it
    // is no date-time.
    void dateText(int column, const char *text, qsizetype n);
    // Text of any other column. A short text that comes again in its column is made a QString
    // once and pooled, so that every row of it hands out the same shared string (lists repeat
    // states, categories, places and names a lot); a column whose texts seldom repeat stops
    // looking after its first rows.
    void text(int column, const char *utf8, qsizetype n)
    {
        TextColumn &c = m_texts[column];
        if (c.off || n == 0 || n > TextSlot::MaxBytes) {
            m_row.text(utf8, n);
            return;
        }
        pooledText(c, utf8, n);
    }
    bool isDateColumn(int column) const { return size_t(column) < m_isDate.size() && m_isDate[size_t(column)]; }

    // The edit buffer, packed and unpacked.
    PackedValues pack(const QList<QVariant> &values);
    QList<QVariant> unpack(const PackedValues &values) const;
    QVariant value(const PackedValues &values, int c) const { return values.value(c, m_pool, m_own); }
    bool valueAs(const PackedValues &values, int c, int wanted, QVariant *out, QString *scratch = nullptr) const
    {
        return values.valueAs(c, m_pool, m_poolKinds.data(), m_own, wanted, out, scratch);
    }

    // The row fetched from a result: the first rows of a result are allocated one by one (a
    // short result maps no chunk), the rows after them live in the builder's arena.
    PackedValues finishFetched()
    {
        if (m_fetched < ArenaAfter) {
            ++m_fetched;
            return m_row.finish();
        }
        if (!m_arena) m_arena = std::make_unique<RowArena>();
        return m_row.finish(m_arena.get());
    }

private:
    // The texts last seen in a column, by a hash of their bytes.
    struct TextSlot {
        static constexpr int MaxBytes = 46;
        quint32 hash = 0;
        qint32 index = -1;    // pool index once the text came twice; -1: seen once
        quint8 length = 0;    // 0: empty slot (empty texts are not pooled)
        char bytes[MaxBytes];
    };
    struct TextColumn {
        static constexpr int Size = 256;
        static constexpr int Window = 1024;   // looks between two checks of the hit rate
        std::vector<TextSlot> table;
        int looks = 0, hits = 0;
        bool off = false;
    };
    void pooledText(TextColumn &c, const char *utf8, qsizetype n);

    PackedValues::Builder m_row;
    std::vector<TextColumn> m_texts;
    void addToPool(const QVariant &v);
    QList<QVariant> m_pool;               // values the fetched rows keep by index
    std::vector<char> m_poolKinds;        // PackedValues::PoolKind of each
    QList<QVariant> m_own;                // the same for rows packed from an edit
    QList<ResultColumn> m_columns;
    std::vector<char> m_isDate;
    QHash<QByteArray, int> m_dateIndex;   // date-time text -> pool index (-1: no date)
    struct LastDate {
        QByteArray text;
        int index = -2;   // its pool index (-1: no date-time; -2: none yet)
    };
    std::vector<LastDate> m_lastDates;    // per column, the last date-time text
    static constexpr int ArenaAfter = 64;
    int m_fetched = 0;                    // rows fetched before the arena's
    std::unique_ptr<RowArena> m_arena;    // for the rows of a long result
};

} // namespace db

// Rows move by memcpy when the row list grows (a million rows are moved a few times).
Q_DECLARE_TYPEINFO(db::Row, Q_RELOCATABLE_TYPE);
