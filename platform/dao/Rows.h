#pragma once
// A row's values packed into one allocation, typed as SQLite stored them:
// a tag byte per column, the offset of each value, then the payloads (whole numbers in as few bytes
// as hold them, text as UTF-8). Text becomes a QString only when read, so
// a list of ten thousand dives of a hundred columns costs a few megabytes.
#include "platform/dao/Dao.h"

#include <cstdint>
#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace dao::detail {

class PackedRow {
public:
    PackedRow() = default;
    PackedRow(const PackedRow& o);
    PackedRow& operator=(const PackedRow& o);
    PackedRow(PackedRow&&) noexcept = default;
    PackedRow& operator=(PackedRow&&) noexcept = default;

    // Columns first .. first + n - 1 of the statement's current row.
    void read(sqlite3_stmt* st, int first, int n);
    void assign(const std::vector<Variant>& values);

    int size() const { return int(n_); }
    Variant value(int i) const;
    std::vector<Variant> values() const;
    // Binds column i as parameter idx, without going through QString.
    void bind(int i, sqlite3_stmt* st, int idx) const;
    void set(int i, const Variant& v);

private:
    static uint32_t offsetWidth(uint32_t bytes) { return bytes > 0xffff ? 4 : 2; }
    friend struct Packer;
    const unsigned char* locate(int i) const;
    std::unique_ptr<unsigned char[]> data_;
    uint32_t n_ = 0;
    uint32_t bytes_ = 0;
};

} // namespace dao::detail
