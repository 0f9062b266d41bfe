/*
 * Packs one row's values into a single byte buffer and reads them back one column at a time.
 * Values come either from a stepped SQLite statement (read) or from Variants (assign). Both paths
 * first become Cells, which record the smallest tag that holds each value, and Packer::pack then
 * lays them out as tags, offsets and payloads. value and bind decode a single column through
 * locate without unpacking the others, while set unpacks the whole row, changes one value and
 * packs it again.
 */
#include "platform/dao/Rows.h"

#include <sqlite3.h>

#include <cstring>

namespace dao::detail {

namespace {

// The tag byte stored for each column; the integer tags also say how many payload bytes hold the
// number.
enum Tag : unsigned char { TNull, TInt8, TInt16, TInt32, TInt64, TDouble, TText, TBlob };

// One column as it comes from the engine or a Variant, before packing.
struct Cell {
    Tag tag = TNull;
    long long i = 0;
    double d = 0;
    // Text or blob bytes: the statement's column memory in read, or the data of own in cellOf.
    const char* p = nullptr;
    uint32_t len = 0;
    QByteArray own;  // text converted from a Variant
};

// Picks the smallest signed width that holds v: 100 gets TInt8, 200 gets TInt16 (it is over 127),
// 70000 gets TInt32 and 3000000000 gets TInt64.
Tag intTag(long long v)
{
    if (v >= INT8_MIN && v <= INT8_MAX) return TInt8;
    if (v >= INT16_MIN && v <= INT16_MAX) return TInt16;
    if (v >= INT32_MIN && v <= INT32_MAX) return TInt32;
    return TInt64;
}

// Bytes of a length prefix at seven bits each: 127 takes 1 byte, while 128 and 300 take 2.
uint32_t varintSize(uint32_t v)
{
    uint32_t n = 1;
    while (v >= 0x80) { v >>= 7; ++n; }
    return n;
}

// Payload bytes only, since pack counts the tags and offsets itself; a null takes none.
uint32_t cellSize(const Cell& c)
{
    switch (c.tag) {
    case TNull: return 0;
    case TInt8: return 1;
    case TInt16: return 2;
    case TInt32: return 4;
    case TInt64: case TDouble: return 8;
    case TText: case TBlob: return varintSize(c.len) + c.len;
    }
    return 0;
}

// Writes the payload and returns the byte after it; out must have cellSize(c) bytes free.
unsigned char* put(unsigned char* out, const Cell& c)
{
    switch (c.tag) {
    case TNull: break;
    case TInt8: { int8_t v = int8_t(c.i); std::memcpy(out, &v, 1); out += 1; break; }
    case TInt16: { int16_t v = int16_t(c.i); std::memcpy(out, &v, 2); out += 2; break; }
    case TInt32: { int32_t v = int32_t(c.i); std::memcpy(out, &v, 4); out += 4; break; }
    case TInt64: std::memcpy(out, &c.i, 8); out += 8; break;
    case TDouble: std::memcpy(out, &c.d, 8); out += 8; break;
    case TText: case TBlob: {
        uint32_t v = c.len;
        // Low seven bits go first, with the high bit set while more follow, so a length of 300 is
        // written as 0xAC then 0x02.
        while (v >= 0x80) { *out++ = (unsigned char)(v | 0x80); v >>= 7; }
        *out++ = (unsigned char)v;
        if (c.len) std::memcpy(out, c.p, c.len);
        out += c.len;
        break;
    }
    }
    return out;
}

// Reverses put: it collects seven bits per byte until a byte without the high bit, and returns the
// first payload byte.
const unsigned char* getVarint(const unsigned char* p, uint32_t& v)
{
    v = 0;
    int shift = 0;
    while (*p & 0x80) { v |= uint32_t(*p++ & 0x7f) << shift; shift += 7; }
    v |= uint32_t(*p++) << shift;
    return p;
}

// The bytes are read in host order, as put wrote them; the smaller widths come back sign-extended.
long long getInt(Tag t, const unsigned char* p)
{
    switch (t) {
    case TInt8: { int8_t v; std::memcpy(&v, p, 1); return v; }
    case TInt16: { int16_t v; std::memcpy(&v, p, 2); return v; }
    case TInt32: { int32_t v; std::memcpy(&v, p, 4); return v; }
    default: { long long v; std::memcpy(&v, p, 8); return v; }
    }
}

Cell cellOf(const Variant& v)
{
    Cell c;
    switch (v.type()) {
    case Variant::Type::Null: break;
    case Variant::Type::Integer: c.i = v.toLongLong(); c.tag = intTag(c.i); break;
    case Variant::Type::Double: c.d = v.toDouble(); c.tag = TDouble; break;
    case Variant::Type::Text: c.own = v.toString().toUtf8(); c.tag = TText; break;
    case Variant::Type::Blob: c.own = v.toBytes(); c.tag = TBlob; break;
    }
    // p is taken only after own holds the bytes; assign points it again once the cells have moved.
    if (c.tag == TText || c.tag == TBlob) {
        c.p = c.own.constData();
        c.len = uint32_t(c.own.size());
    }
    return c;
}

} // namespace

// A deep copy; a default-constructed row has a null buffer and its copy keeps it null.
PackedRow::PackedRow(const PackedRow& o) : n_(o.n_), bytes_(o.bytes_)
{
    if (o.data_) {
        data_.reset(new unsigned char[bytes_]);
        std::memcpy(data_.get(), o.data_.get(), bytes_);
    }
}

// Copying first and then moving means a throwing copy leaves this row as it was.
PackedRow& PackedRow::operator=(const PackedRow& o)
{
    if (this != &o) {
        PackedRow copy(o);
        *this = std::move(copy);
    }
    return *this;
}

// The layout: a tag per column, the offset of each column's payload (two
// bytes each while the whole row fits in 64 KiB, four beyond), then the
// payloads; a value is found without walking the columns before it.
struct Packer {
    static void pack(PackedRow& r, const Cell* cells, int n);
};

void Packer::pack(PackedRow& r, const Cell* cells, int n)
{
    uint32_t payload = 0;
    for (int i = 0; i < n; ++i) payload += cellSize(cells[i]);
    // The size is first computed with two-byte offsets (tag plus offset, 3 bytes per column), and
    // again with four-byte offsets (5 per column) when that passes 0xffff. With 100 columns,
    // 65,000 payload bytes give 65,300, so offsets take two bytes. With 65,300 payload bytes the
    // first sum is 65,600, so the row becomes 65,800 bytes with four-byte offsets.
    uint32_t total = uint32_t(n) * 3 + payload;
    if (total > 0xffff) total = uint32_t(n) * 5 + payload;
    // The width comes from the final total, the same rule locate applies to bytes_, so the writer
    // and the reader agree.
    const uint32_t width = PackedRow::offsetWidth(total);
    // At least one byte is allocated, so data_ is never null after a pack, even with zero columns.
    r.data_.reset(new unsigned char[total ? total : 1]);
    r.n_ = uint32_t(n);
    r.bytes_ = total;
    unsigned char* base = r.data_.get();
    unsigned char* offsets = base + n;
    unsigned char* out = offsets + size_t(n) * width;
    for (int i = 0; i < n; ++i) {
        base[size_t(i)] = cells[i].tag;
        // Offsets count from base and stay below total, so 16 bits hold them while total is at
        // most 0xffff. A null column still gets an offset, at the spot where the next payload
        // starts.
        const uint32_t at = uint32_t(out - base);
        if (width == 2) { const uint16_t o = uint16_t(at); std::memcpy(offsets + size_t(i) * 2, &o, 2); }
        else std::memcpy(offsets + size_t(i) * 4, &at, 4);
        out = put(out, cells[i]);
    }
}

void PackedRow::read(sqlite3_stmt* st, int first, int n)
{
    // This vector is reused across rows on each thread. Its pointers stay valid only until the
    // statement steps again, and pack copies the bytes before returning.
    thread_local std::vector<Cell> cells;
    cells.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        Cell& c = cells[size_t(i)];
        const int col = first + i;
        switch (sqlite3_column_type(st, col)) {
        case SQLITE_INTEGER: c.i = sqlite3_column_int64(st, col); c.tag = intTag(c.i); break;
        case SQLITE_FLOAT: c.d = sqlite3_column_double(st, col); c.tag = TDouble; break;
        case SQLITE_TEXT:
            // The text is fetched before its byte count, the order that makes SQLite report the
            // length of the UTF-8 form.
            c.p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
            c.len = uint32_t(sqlite3_column_bytes(st, col));
            c.tag = TText;
            break;
        case SQLITE_BLOB:
            c.p = static_cast<const char*>(sqlite3_column_blob(st, col));
            c.len = uint32_t(sqlite3_column_bytes(st, col));
            c.tag = TBlob;
            break;
        default: c.tag = TNull; break;
        }
    }
    Packer::pack(*this, cells.data(), n);
}

void PackedRow::assign(const std::vector<Variant>& values)
{
    std::vector<Cell> cells;
    cells.reserve(values.size());
    for (const Variant& v : values) cells.push_back(cellOf(v));
    // the texts of cells point into their own byte arrays, which moved
    for (Cell& c : cells)
        if (c.tag == TText || c.tag == TBlob) c.p = c.own.constData();
    Packer::pack(*this, cells.data(), int(cells.size()));
}

// There is no bounds check here; value and bind check i before calling.
const unsigned char* PackedRow::locate(int i) const
{
    const unsigned char* base = data_.get();
    const unsigned char* offsets = base + n_;
    if (offsetWidth(bytes_) == 2) {
        uint16_t o;
        std::memcpy(&o, offsets + size_t(i) * 2, 2);
        return base + o;
    }
    uint32_t o;
    std::memcpy(&o, offsets + size_t(i) * 4, 4);
    return base + o;
}

Variant PackedRow::value(int i) const
{
    // An index out of range gives a null Variant rather than an error.
    if (i < 0 || uint32_t(i) >= n_) return {};
    const Tag t = Tag(data_[size_t(i)]);
    const unsigned char* p = locate(i);
    switch (t) {
    case TNull: return {};
    case TInt8: case TInt16: case TInt32: case TInt64: return Variant(getInt(t, p));
    case TDouble: { double d; std::memcpy(&d, p, 8); return Variant(d); }
    case TText: {
        uint32_t len;
        p = getVarint(p, len);
        // Text becomes a QString only here, on each read.
        return Variant(QString::fromUtf8(reinterpret_cast<const char*>(p), qsizetype(len)));
    }
    case TBlob: {
        uint32_t len;
        p = getVarint(p, len);
        return Variant(QByteArray(reinterpret_cast<const char*>(p), qsizetype(len)));
    }
    }
    return {};
}

std::vector<Variant> PackedRow::values() const
{
    std::vector<Variant> out;
    out.reserve(n_);
    for (int i = 0; i < int(n_); ++i) out.push_back(value(i));
    return out;
}

void PackedRow::bind(int i, sqlite3_stmt* st, int idx) const
{
    // An index out of range binds NULL.
    if (i < 0 || uint32_t(i) >= n_) { sqlite3_bind_null(st, idx); return; }
    const Tag t = Tag(data_[size_t(i)]);
    const unsigned char* p = locate(i);
    switch (t) {
    case TNull: sqlite3_bind_null(st, idx); break;
    case TInt8: case TInt16: case TInt32: case TInt64: sqlite3_bind_int64(st, idx, getInt(t, p)); break;
    case TDouble: { double d; std::memcpy(&d, p, 8); sqlite3_bind_double(st, idx, d); break; }
    case TText: {
        uint32_t len;
        p = getVarint(p, len);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the statement does not depend on this
        // row's buffer after the call.
        sqlite3_bind_text(st, idx, reinterpret_cast<const char*>(p), int(len), SQLITE_TRANSIENT);
        break;
    }
    case TBlob: {
        uint32_t len;
        p = getVarint(p, len);
        sqlite3_bind_blob(st, idx, p, int(len), SQLITE_TRANSIENT);
        break;
    }
    }
}

void PackedRow::set(int i, const Variant& v)
{
    // Every value is unpacked and the whole row is packed again, so the cost grows with the row.
    // An index out of range repacks the row unchanged.
    std::vector<Variant> all = values();
    if (i >= 0 && i < int(all.size())) all[size_t(i)] = v;
    assign(all);
}

} // namespace dao::detail
