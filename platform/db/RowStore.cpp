#include "platform/db/RowStore.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Field.h"

#include <QDateTime>
#include <QFile>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#ifdef Q_OS_UNIX
#include <sys/mman.h>
#endif
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace db {

namespace {

template <typename T> T read(const uchar *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The UTF-8 that both backends hand over, decoded into s: ASCII eight bytes at a time and two-
// and three-byte sequences (Chinese text) decoded in one pass. Qt's decoder, which takes the
// slow road for every character outside ASCII, decodes what this one does not: four-byte
// sequences, a byte order mark and malformed bytes, so that the result is always Qt's.
void decodeText(QString &s, const uchar *p, qsizetype n)
{
    // no more UTF-16 units than bytes; a string nobody shares that has the room is written over
    // (and one that is that long already is not resized first: the texts of a column are often
    // of one length)
    if (!s.isDetached() || s.size() < n) {
        if (s.isDetached() && s.capacity() >= n) s.resize(n);
        else s = QString(n, Qt::Uninitialized);
    }
    char16_t *const first = reinterpret_cast<char16_t *>(s.data());
    char16_t *out = first;
    const uchar *const end = p + n;
    const uchar *in = p;
    for (;;) {
        for (; end - in >= 8; in += 8, out += 8) {
            quint64 w;
            std::memcpy(&w, in, 8);
            if (w & 0x8080808080808080ull) break;
#ifdef __SSE2__
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
#else
            for (int i = 0; i < 8; ++i) out[i] = char16_t(in[i]);
#endif
        }
        while (in < end && *in < 0x80) *out++ = char16_t(*in++);
        if (in == end) break;
        const unsigned c = *in;
        if ((c & 0xF0) == 0xE0 && end - in >= 3) {
            const unsigned c1 = in[1] ^ 0x80u, c2 = in[2] ^ 0x80u;   // continuation bytes: below 0x40
            const unsigned u = ((c & 0x0Fu) << 12) | (c1 << 6) | c2;
            // overlong forms, surrogates and the byte order mark go to Qt
            if ((c1 | c2) >= 0x40 || u < 0x800 || (u & 0xF800) == 0xD800 || u == 0xFEFF) break;
            *out++ = char16_t(u);
            in += 3;
        } else if (c >= 0xC2 && c < 0xE0 && end - in >= 2 && (in[1] & 0xC0) == 0x80) {
            *out++ = char16_t(((c & 0x1Fu) << 6) | (in[1] & 0x3Fu));
            in += 2;
        } else {
            break;
        }
    }
    if (in != end) s = QString::fromUtf8(reinterpret_cast<const char *>(p), n);
    else if (out - first != s.size()) s.resize(out - first);
}

// The text made in the reader's variant itself (an invalid one until then): the string is decoded
// where the variant keeps it, instead of a temporary string copied in and then dropped (two
// atomic counts, each a fence, per text of a list read value by value).
void makeTextIn(QVariant *out, const uchar *p, qsizetype n)
{
    // made from a null string (no count to change; a variant made from the type alone would be
    // null until data() marked it written), which the variant keeps in place and shares with
    // nothing: the text is written there, as QVariant::setValue writes a value of the same type
    new (out) QVariant(QString());
    decodeText(*static_cast<QString *>(const_cast<void *>(out->constData())), p, n);
}

// Texts up to this length are decoded into a reader's own string when it has one (so that a
// field keeps no long text's buffer).
constexpr qsizetype ScratchBytes = 1024;

// The text decoded into `scratch` and shared with the reader's variant: a list read value by
// value, each value dropped before the next is read, reuses one buffer per field instead of
// allocating and freeing a string per text (a longer text than the buffer holds gets a new one,
// of its length). A string still held elsewhere (a value the caller kept) is left to its holder
// and a new one made.
void makeTextIn(QVariant *out, const uchar *p, qsizetype n, QString *scratch)
{
    if (!scratch || n > ScratchBytes) {
        makeTextIn(out, p, n);
        return;
    }
    decodeText(*scratch, p, n);
    new (out) QVariant(*scratch);
}

QVariant textVariant(const uchar *p, qsizetype n)
{
    QVariant v;
    makeTextIn(&v, p, n);
    return v;
}

// A value made in the reader's variant itself, which is invalid until then: no temporary variant
// moved into it (a list read value by value pays for every such move).
template <typename T> void makeIn(QVariant *out, const T &v)
{
    new (out) QVariant(v);
}

qsizetype length(const uchar *&p)
{
    if (*p < 255) return *p++;
    ++p;
    const quint32 n = read<quint32>(p);
    p += 4;
    return n;
}

// The stored and transmitted form "yyyy-MM-dd[( |T)HH:mm[:ss[.f...]]][zone]", read without the
// general parser. The zone (Z, +HH, +HH:MM) that a zoned value carries makes it local time.
bool parseIsoBytes(const char *s, qsizetype n, QDateTime *out)
{
    auto digits = [&](qsizetype at, int count, int *value) {
        if (at + count > n) return false;
        int v = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            v = v * 10 + (s[i] - '0');
        }
        *value = v;
        return true;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
    if (n < 10 || !digits(0, 4, &y) || s[4] != '-' || !digits(5, 2, &mo) || s[7] != '-' || !digits(8, 2, &d))
        return false;
    qsizetype i = 10;
    if (i < n && (s[i] == ' ' || s[i] == 'T')) {
        if (!digits(11, 2, &h) || i + 3 >= n || s[13] != ':' || !digits(14, 2, &mi)) return false;
        i = 16;
        if (i < n && s[i] == ':') {
            if (!digits(17, 2, &sec)) return false;
            i = 19;
            if (i < n && s[i] == '.') {
                int places = 0;
                for (++i; i < n && s[i] >= '0' && s[i] <= '9'; ++i, ++places)
                    if (places < 3) ms = ms * 10 + (s[i] - '0');
                if (places == 0) return false;
                for (int k = places; k < 3; ++k) ms *= 10;
            }
        }
    }
    int offset = 0;
    bool zoned = false;
    if (i < n) {
        if (s[i] == 'Z' && i + 1 == n) {
            zoned = true;
        } else if (s[i] == '+' || s[i] == '-') {
            int oh = 0, om = 0;
            if (!digits(i + 1, 2, &oh)) return false;
            qsizetype j = i + 3;
            if (j < n && s[j] == ':') ++j;
            if (j < n && !digits(j, 2, &om)) return false;
            if (j < n) j += 2;
            if (j != n) return false;
            offset = (oh * 3600 + om * 60) * (s[i] == '-' ? -1 : 1);
            zoned = true;
        } else {
            return false;
        }
    }
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec, ms);
    if (!date.isValid() || !time.isValid()) return false;
    *out = zoned ? QDateTime(date, time, Qt::OffsetFromUTC, offset).toLocalTime() : QDateTime(date, time);
    return true;
}

#ifdef Q_OS_UNIX
// Local date-times are made by the C library, which reads the zone file anew for every
// conversion while TZ is unset (a look at the file each time, for each value of a list). Naming
// the system's own zone file gives the same rules, read once. Set before main, while the
// process has a single thread.
const bool zoneNamed = [] {
    if (qEnvironmentVariableIsSet("TZ") || !QFile::exists(QStringLiteral("/etc/localtime"))) return false;
    qputenv("TZ", ":/etc/localtime");
    return true;
}();
#endif

} // namespace

quint64 nextRowId()
{
    // each thread takes the ids in runs of its own: one shared increment per 1,024 rows
    static std::atomic<quint64> taken{0};
    thread_local quint64 next = 0, end = 0;
    if (next == end) {
        next = taken.fetch_add(1024, std::memory_order_relaxed) + 1;
        end = next + 1024;
    }
    return next++;
}

// ---------------------------------------------------------------- PackedValues

QVariant PackedValues::value(int c, const QList<QVariant> &pool, const QList<QVariant> &own) const
{
    if (!m || c < 0 || c >= m->count) return {};
    const uchar *p = at(c);
    switch (*p++) {
    case tNull: return QVariant(QMetaType(int(read<qint32>(p))));
    case tNullString: return QVariant(QMetaType::fromType<QString>());
    case tString: { const qsizetype n = length(p); return textVariant(p, n); }
    case tStringNull: return QString();
    case tInt32: return read<qint32>(p);
    case tInt64: return qlonglong(read<qint64>(p));
    case tDouble: return read<double>(p);
    case tBool: return *p != 0;
    case tBytes: { const qsizetype n = length(p); return QByteArray(reinterpret_cast<const char *>(p), n); }
    case tBytesNull: return QByteArray();
    case tPooled: {
        const quint32 i = read<quint32>(p);
        return i & OwnPool ? own.value(i & ~OwnPool) : pool.value(i);
    }
    default: return {};
    }
}

// valueAs() of what it does not make itself: values of an edited row's pool, values of other
// types, values outside the row. Apart, so that the common path keeps no temporaries of its own.
Q_NEVER_INLINE bool PackedValues::valueAsOtherwise(int c, const QList<QVariant> &pool, const QList<QVariant> &own,
                                                   int wanted, QVariant *out) const
{
    if (!m || c < 0 || c >= m->count) {
        *out = QVariant();
        return true;
    }
    const uchar *p = at(c);
    if (*p == tPooled) {
        const quint32 i = read<quint32>(p + 1);
        const QVariant &v = i & OwnPool ? own.at(i & ~OwnPool) : pool.at(i);
        *out = v;
        return v.typeId() == wanted;
    }
    *out = value(c, pool, own);
    return out->typeId() == wanted;
}

bool PackedValues::valueAs(int c, const QList<QVariant> &pool, const char *poolKinds, const QList<QVariant> &own,
                           int wanted, QVariant *out, QString *scratch) const
{
    if (!m || c < 0 || c >= m->count) return valueAsOtherwise(c, pool, own, wanted, out);
    const uchar *p = at(c);
    const quint8 t = *p++;
    switch (t) {
    case tInvalid: case tNull: case tNullString:
        out->clear();
        return true;
    case tString:
        if (wanted == QMetaType::QString) {
            const qsizetype n = length(p);
            makeTextIn(out, p, n, scratch);
            return true;
        }
        break;
    case tInt32:
        if (wanted == QMetaType::Int) { makeIn(out, read<qint32>(p)); return true; }
        break;
    case tDouble:
        if (wanted == QMetaType::Double) { makeIn(out, read<double>(p)); return true; }
        break;
    case tPooled: {
        const quint32 i = read<quint32>(p);
        // the pool of fetched rows holds shared texts and date-times, copied by their own type
        if (!(i & OwnPool)) {
            const QVariant &v = pool.at(i);
            switch (poolKinds[i]) {
            case PoolText: makeIn(out, *static_cast<const QString *>(v.constData())); return wanted == QMetaType::QString;
            case PoolDate: makeIn(out, *static_cast<const QDateTime *>(v.constData())); return wanted == QMetaType::QDateTime;
            default: break;
            }
        }
        break;
    }
    default: break;
    }
    return valueAsOtherwise(c, pool, own, wanted, out);
}

const uchar *PackedValues::at(int c) const
{
    const uchar *offsets = reinterpret_cast<const uchar *>(m + 1);
    const int width = m->width;
    quint32 o;
    if (width == 1) {
        o = offsets[c];
    } else if (width == 2) {
        quint16 s;
        std::memcpy(&s, offsets + 2 * c, 2);
        o = s;
    } else {
        std::memcpy(&o, offsets + 4 * c, 4);
    }
    return offsets + size_t(m->count) * size_t(width) + o;
}

void PackedValues::release()
{
    if (m && --m->ref == 0) {
        if (m->arena) RowArena::release(m);
        else std::free(m);
    }
    m = nullptr;
}

// ---------------------------------------------------------------- RowArena

struct RowArena::Chunk {
    int live;      // blocks handed out and not given back, plus one while the arena fills it
    size_t used;   // bytes handed out from its start, head included (the pages touched)
};

namespace {
std::atomic<size_t> arenaBytes{0};
constexpr size_t ChunkHead = 64;

// Chunks given back, kept for the next list: a list read again (a refresh, a new search) writes
// its rows into the pages of the one it replaced instead of pages that the system must zero and
// map first (about a tenth of reading a long list). At most 256 MB are kept, so that closing a
// long list leaves about what it held behind, as the heap keeps what was freed into it.
class SpareChunks {
public:
    static constexpr size_t Most = 128;
    void *take()
    {
        std::lock_guard lock(m_mutex);
        if (m_chunks.empty()) return nullptr;
        void *c = m_chunks.back();
        m_chunks.pop_back();
        return c;
    }
    // False when enough are kept already (the caller gives the chunk back to the system).
    bool keep(void *chunk)
    {
        std::lock_guard lock(m_mutex);
        if (m_chunks.size() >= Most) return false;
        m_chunks.push_back(chunk);
        return true;
    }
    size_t count()
    {
        std::lock_guard lock(m_mutex);
        return m_chunks.size();
    }

private:
    std::mutex m_mutex;
    std::vector<void *> m_chunks;
};
// (never destroyed: rows of lists that outlive the program's statics give their chunks back here)
SpareChunks &spareChunks()
{
    static auto *spare = new SpareChunks;
    return *spare;
}

#ifdef Q_OS_UNIX
// A new chunk aligned on its size, so that a block finds its chunk's head; nullptr when the
// system has no memory for it. `soon`: its pages are mapped now, in one call instead of a fault
// for every page.
void *mapChunk(size_t bytes, bool soon)
{
    void *raw = mmap(nullptr, 2 * bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + bytes - 1) & ~(bytes - 1);
    if (aligned > start) munmap(raw, aligned - start);
    if (aligned + bytes < start + 2 * bytes)
        munmap(reinterpret_cast<void *>(aligned + bytes), start + 2 * bytes - aligned - bytes);
#ifdef MADV_POPULATE_WRITE
    if (soon) madvise(reinterpret_cast<void *>(aligned), bytes, MADV_POPULATE_WRITE);   // (older kernels refuse it)
#else
    Q_UNUSED(soon);
#endif
    return reinterpret_cast<void *>(aligned);
}
#endif
}

void *RowArena::allocate(size_t n)
{
#ifdef Q_OS_UNIX
    n = (n + 3) & ~size_t(3);   // (a block's head is ints; its values are read by memcpy)
    if (n > MaxBlock) return nullptr;
    if (!m_chunk || m_chunk->used + n > ChunkBytes) {
        // the third and later chunks of a new list are mapped at once: a list that filled two
        // chunks is long
        void *memory = spareChunks().take();
        if (!memory) memory = mapChunk(ChunkBytes, m_chunks > 1);
        if (!memory) return nullptr;
        if (m_chunk) release(m_chunk);   // the arena's hold on the full one
        m_chunk = reinterpret_cast<Chunk *>(memory);
        ++m_chunks;
        m_chunk->live = 1;
        m_chunk->used = ChunkHead;
        arenaBytes += ChunkHead;
    }
    char *p = reinterpret_cast<char *>(m_chunk) + m_chunk->used;
    m_chunk->used += n;
    arenaBytes += n;
    ++m_chunk->live;
    return p;
#else
    Q_UNUSED(n);
    return nullptr;
#endif
}

void RowArena::release(void *block)
{
#ifdef Q_OS_UNIX
    Chunk *c = reinterpret_cast<Chunk *>(reinterpret_cast<uintptr_t>(block) & ~(ChunkBytes - 1));
    if (--c->live == 0) {
        arenaBytes -= c->used;
        if (!spareChunks().keep(c)) munmap(c, ChunkBytes);
    }
#else
    Q_UNUSED(block);
#endif
}

RowArena::~RowArena()
{
    if (m_chunk) release(m_chunk);
}

size_t RowArena::usedBytes() { return arenaBytes.load(std::memory_order_relaxed); }

size_t RowArena::spareBytes() { return spareChunks().count() * ChunkBytes; }

Q_NEVER_INLINE void PackedValues::Builder::grow(qsizetype n)
{
    m_buf.resize(std::max(2 * m_buf.size(), size_t(m_len + n) + 256));
}

Q_NEVER_INLINE void PackedValues::Builder::growOffsets() { m_offsets.resize(2 * m_offsets.size() + 16); }

void PackedValues::Builder::nullOf(int typeId)
{
    if (typeId == QMetaType::QString) { tag(tNullString); return; }
    tag(tNull);
    put<qint32>(typeId);
}

void PackedValues::Builder::text(QStringView s)
{
    tag(tString);
    const qsizetype room = 3 * s.size();   // UTF-8 needs at most 3 bytes per UTF-16 unit
    const bool wideLength = room >= 255;
    const qsizetype lengthAt = m_len;
    const qsizetype head = wideLength ? 5 : 1;
    this->room(head + room);
    char *start = m_buf.data() + lengthAt + head;
    const qsizetype n = m_encoder.appendToBuffer(start, s) - start;
    if (wideLength) {
        m_buf[lengthAt] = char(uchar(255));
        const quint32 v = quint32(n);
        std::memcpy(m_buf.data() + lengthAt + 1, &v, 4);
    } else {
        m_buf[lengthAt] = char(uchar(n));
    }
    m_len = lengthAt + head + n;
}

void PackedValues::Builder::variant(const QVariant &v, QList<QVariant> &own)
{
    if (!v.isValid()) { invalid(); return; }
    const int id = v.typeId();
    if (v.isNull()) { nullOf(id); return; }
    switch (id) {
    case QMetaType::QString: {
        const QString &s = *static_cast<const QString *>(v.constData());
        if (s.isNull()) nullString();
        else text(QStringView(s));
        return;
    }
    case QMetaType::Int: int32(*static_cast<const int *>(v.constData())); return;
    case QMetaType::LongLong: int64(*static_cast<const qlonglong *>(v.constData())); return;
    case QMetaType::Double: real(*static_cast<const double *>(v.constData())); return;
    case QMetaType::Bool: boolean(*static_cast<const bool *>(v.constData())); return;
    case QMetaType::QByteArray: {
        const QByteArray &b = *static_cast<const QByteArray *>(v.constData());
        if (b.isNull()) nullBytes();
        else bytes(b.constData(), b.size());
        return;
    }
    default:
        pooled(OwnPool | quint32(own.size()));
        own.append(v);
    }
}

size_t PackedValues::Builder::blockSize(int *width) const
{
    if (m_count > 0xFFFF) throw std::length_error("a row of more than 65535 values");
    // every offset is below the row's length
    *width = m_len <= 0xFF ? 1 : m_len <= 0xFFFF ? 2 : 4;
    return sizeof(Block) + size_t(m_count) * size_t(*width) + size_t(m_len);
}

void PackedValues::Builder::writeBlock(void *to, int width) const
{
    const int count = m_count;
    const size_t offsetBytes = size_t(count) * size_t(width);
    Block *b = static_cast<Block *>(to);
    b->ref = 1;
    b->count = quint16(count);
    b->width = quint8(width);
    b->arena = false;
    uchar *offsets = reinterpret_cast<uchar *>(b + 1);
    if (width == 4) {
        std::memcpy(offsets, m_offsets.data(), offsetBytes);
    } else if (width == 2) {
        for (int i = 0; i < count; ++i) {
            const quint16 o = quint16(m_offsets[i]);
            std::memcpy(offsets + 2 * i, &o, 2);
        }
    } else {
        for (int i = 0; i < count; ++i) offsets[i] = uchar(m_offsets[i]);
    }
    if (m_len > 0) std::memcpy(offsets + offsetBytes, m_buf.data(), size_t(m_len));
}

PackedValues PackedValues::Builder::finish(RowArena *arena)
{
    int width;
    const size_t n = blockSize(&width);
    void *raw = arena ? arena->allocate(n) : nullptr;
    const bool inArena = raw != nullptr;
    if (!raw) raw = std::malloc(n);
    if (!raw) throw std::bad_alloc();
    writeBlock(raw, width);
    PackedValues r;
    r.m = static_cast<Block *>(raw);
    r.m->arena = inArena;
    return r;
}

// ---------------------------------------------------------------- RowBuilder

void RowBuilder::setColumns(const QList<ResultColumn> &columns)
{
    m_columns = columns;
    m_isDate.clear();
    for (const ResultColumn &c : columns) m_isDate.push_back(c.type == ftDateTime || c.type == ftDate);
    m_lastDates.assign(size_t(columns.size()), LastDate());
    m_texts.assign(size_t(columns.size()), TextColumn());
}

void RowBuilder::clear()
{
    m_pool.clear();
    m_poolKinds.clear();
    m_fetched = 0;
    m_own.clear();
    m_dateIndex.clear();
    for (LastDate &d : m_lastDates) d.index = -2;
    for (TextColumn &c : m_texts) c = TextColumn();
    m_arena.reset();   // its chunks go with their last rows
}

namespace {
// The last bytes (up to 8) of the n bytes below `end`, as one word, read without a call
// to the library's copy (which a copy of a length known only at run time costs).
quint64 tailWord(const char *end, qsizetype n)
{
    if (n >= 8) return read<quint64>(reinterpret_cast<const uchar *>(end - 8));
    if (n >= 4)
        return read<quint32>(reinterpret_cast<const uchar *>(end - n)) |
               (quint64(read<quint32>(reinterpret_cast<const uchar *>(end - 4))) << 32);
    quint64 w = 0;
    for (qsizetype i = n; i > 0; --i) w = (w << 8) | uchar(end[-i]);
    return w;
}

// A cheap hash of a short text (FNV-1a over 8-byte words).
quint32 textHash(const char *p, qsizetype n)
{
    quint64 h = 0xcbf29ce484222325ull ^ quint64(n);
    qsizetype i = 0;
    for (; i + 8 < n; i += 8) h = (h ^ read<quint64>(reinterpret_cast<const uchar *>(p + i))) * 0x100000001b3ull;
    h = (h ^ tailWord(p + n, n)) * 0x100000001b3ull;
    return quint32(h ^ (h >> 29));
}

// Whether two short texts of n bytes are the same, word by word.
bool sameBytes(const char *a, const char *b, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 8 < n; i += 8)
        if (read<quint64>(reinterpret_cast<const uchar *>(a + i)) != read<quint64>(reinterpret_cast<const uchar *>(b + i)))
            return false;
    return n == 0 || tailWord(a + n, n) == tailWord(b + n, n);
}
} // namespace

void RowBuilder::addToPool(const QVariant &v)
{
    m_pool.append(v);
    const int type = v.typeId();
    m_poolKinds.push_back(type == QMetaType::QString                    ? PackedValues::PoolText
                          : type == QMetaType::QDateTime && !v.isNull() ? PackedValues::PoolDate
                                                                        : PackedValues::PoolOther);
}

void RowBuilder::pooledText(TextColumn &c, const char *utf8, qsizetype n)
{
    if (c.table.empty()) c.table.resize(TextColumn::Size);
    const quint32 h = textHash(utf8, n);
    TextSlot &s = c.table[(h ^ (h >> 16)) & (TextColumn::Size - 1)];
    ++c.looks;
    if (s.hash == h && s.length == n && sameBytes(s.bytes, utf8, n)) {
        ++c.hits;
        if (s.index < 0) {
            s.index = qint32(m_pool.size());
            addToPool(textVariant(reinterpret_cast<const uchar *>(utf8), n));
        }
        m_row.pooled(quint32(s.index));
    } else {
        s.hash = h;
        s.index = -1;
        s.length = quint8(n);
        std::memcpy(s.bytes, utf8, size_t(n));
        m_row.text(utf8, n);
    }
    if (c.looks == TextColumn::Window) {
        // fewer than one text in eight seen again: the column is (nearly) unique
        if (c.hits * 8 < c.looks) {
            c.off = true;
            c.table = {};
        }
        c.looks = c.hits = 0;
    }
}

void RowBuilder::dateText(int column, const char *text, qsizetype n)
{
    // lists repeat the date of the row before more than any other
    LastDate &last = m_lastDates[size_t(column)];
    int index;
    if (last.index >= -1 && last.text.size() == n && sameBytes(last.text.constData(), text, n)) {
        index = last.index;
    } else {
        const QByteArrayView key(text, n);
        auto it = m_dateIndex.constFind(key.toByteArray());
        if (it != m_dateIndex.cend()) {
            index = *it;
        } else {
            QDateTime dt;
            index = -1;
            if (parseIsoBytes(text, n, &dt)) {
                index = int(m_pool.size());
                addToPool(dt);
            } else {
                try {
                    const QVariant v = coerceToFieldType(QString::fromUtf8(text, n), m_columns[column].type,
                                                         m_columns[column].name);
                    index = int(m_pool.size());
                    addToPool(v);
                } catch (const core::ConvertError &) {}
            }
            if (m_dateIndex.size() > 20000) m_dateIndex.clear();
            m_dateIndex.insert(key.toByteArray(), index);
        }
        last.text = key.toByteArray();
        last.index = index;
    }
    if (index >= 0) m_row.pooled(quint32(index));
    else m_row.text(text, n);
}

PackedValues RowBuilder::pack(const QList<QVariant> &values)
{
    m_row.begin();
    for (const QVariant &v : values) m_row.variant(v, m_own);
    return m_row.finish();
}

QList<QVariant> RowBuilder::unpack(const PackedValues &values) const
{
    QList<QVariant> r;
    const int n = values.size();
    r.reserve(n);
    for (int i = 0; i < n; ++i) r.append(values.value(i, m_pool, m_own));
    return r;
}

} // namespace db
