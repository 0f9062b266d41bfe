/*
 * Thin owning wrappers over the SQLite C API. Db holds one connection and runs unprepared SQL,
 * throwing std::runtime_error with the SQL and the engine's message on failure. Stmt holds one
 * prepared statement on a Db's handle, binds parameters left to right through a counter and reads
 * columns of the current row. A Stmt keeps only the raw handle, so it must be destroyed before its
 * Db.
 */
#pragma once
// The floor of each benchmark: the same data work straight on the SQLite C
// API, with statements prepared once and values read as the engine holds them.
#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace raw {

class Db {
public:
    explicit Db(const std::string& path)
    {
        // Read-write without create: a missing file fails to open instead of becoming an empty
        // database.
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
    }
    ~Db() { sqlite3_close_v2(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    sqlite3* h() const { return db_; }
    void exec(const std::string& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(sql + ": " + message);
        }
    }
    // Runs a statement whose failure is expected (a column that exists).
    void tryExec(const std::string& sql) { sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }

private:
    sqlite3* db_ = nullptr;
};

class Stmt {
public:
    Stmt(const Db& db, const std::string& sql) : db_(db.h())
    {
        // Prepared as persistent, since each statement is reset and stepped many times.
        if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
    }
    ~Stmt() { sqlite3_finalize(st_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    // sqlite3_reset keeps the bound values; only the bind counter restarts, so the next bind goes
    // to parameter 1 again.
    Stmt& reset()
    {
        sqlite3_reset(st_);
        n_ = 0;
        return *this;
    }
    // Parameters are 1-based: the first bind after reset pre-increments n_ to 1.
    Stmt& bind(long long v) { sqlite3_bind_int64(st_, ++n_, v); return *this; }
    Stmt& bind(double v) { sqlite3_bind_double(st_, ++n_, v); return *this; }
    Stmt& bindNull() { sqlite3_bind_null(st_, ++n_); return *this; }
    Stmt& bind(const std::string& v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the string may go away after the call.
        sqlite3_bind_text(st_, ++n_, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Index of a result column by name, -1 when there is none.
    int col(const char* name) const
    {
        for (int c = 0; c < sqlite3_column_count(st_); ++c)
            if (sqlite3_stricmp(sqlite3_column_name(st_, c), name) == 0)
                return c;
        return -1;
    }
    // True with a row to read, false when done; any other result throws with the connection's
    // message.
    bool step()
    {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw std::runtime_error(std::string("step: ") + sqlite3_errmsg(db_));
        return false;
    }
    // For statements that return no row: one step, then reset so the statement is ready for new
    // binds.
    void run()
    {
        step();
        reset();
    }
    int columns() const { return sqlite3_column_count(st_); }
    bool isNull(int i) const { return sqlite3_column_type(st_, i) == SQLITE_NULL; }
    long long i(int c) const { return sqlite3_column_int64(st_, c); }
    double d(int c) const { return sqlite3_column_double(st_, c); }
    std::string t(int c) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
        // A NULL column gives an empty string; the length comes from column_bytes, so embedded NUL
        // bytes are kept.
        return p ? std::string(p, size_t(sqlite3_column_bytes(st_, c))) : std::string();
    }
    // Reads every column of the current row the way a caller keeps it.
    size_t readRow() const
    {
        // Integers add 8 plus their low bit, floats 8 or 9 by sign, text its length, NULL and
        // blobs nothing: a row (5, 2.5, 'ab', NULL) gives 9 + 8 + 2 = 19.
        size_t bytes = 0;
        for (int c = 0; c < columns(); ++c) {
            switch (sqlite3_column_type(st_, c)) {
            case SQLITE_INTEGER: bytes += size_t(i(c) & 1) + 8; break;
            case SQLITE_FLOAT: bytes += d(c) > 0 ? 8 : 9; break;
            case SQLITE_TEXT: bytes += t(c).size(); break;
            default: break;
            }
        }
        return bytes;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
    // Parameters bound since the last reset.
    int n_ = 0;
};

} // namespace raw
