#include "platform/dao/Cursor.h"

#include "platform/dao/Errors.h"
#include "platform/dao/JetFunctions.h"
#include "platform/dao/JetSql.h"
#include "platform/dao/Storage.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dao {

using namespace detail;

struct Database::Impl {
    std::shared_ptr<Conn> c = std::make_shared<Conn>();
};

Database::Database(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Database::~Database() { close(); }

namespace {

std::shared_ptr<Conn> connect(const QString& path, int flags)
{
    auto c = std::make_shared<Conn>();
    c->path = path;
    c->walFilesFound =
        QFileInfo::exists(path + QStringLiteral("-wal")) || QFileInfo::exists(path + QStringLiteral("-shm"));
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open");
        sqlite3_close(db);
        throw sqlError(rc, msg + QStringLiteral(": ") + path, {});
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    // A file another tool keeps in WAL mode is left as it was found unless
    // it is taken over (useRollbackJournal): closing it moves nothing of its
    // -wal file into it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    c->attach(db);
    // Reading the catalogue tells a database from any other file.
    char* err = nullptr;
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        QString msg = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        c->close();
        if ((rc & 0xff) == SQLITE_NOTADB)
            throw DaoError(3343, QStringLiteral("Unrecognized database format '%1'.").arg(path), rc);
        throw sqlError(rc, msg, {});
    }
    registerFunctions(db);
    registerStorage(db);
    c->syncExternal();
    return c;
}

// Runs one statement to its end; errors name the statement as the caller
// wrote it, not as the layer rewrote it to store values by type.
void run(Conn& c, const QString& sql, const QString& shown, const std::vector<Variant>* params)
{
    try {
        Stmt st(c, sql);
        if (params) st.bind(*params);
        while (st.step()) {
        }
    } catch (const DaoError& e) {
        if (sql == shown) throw;
        QString text = e.description();
        text.replace(sql.simplified(), shown.simplified());
        throw DaoError(e.number(), text, e.engineCode());
    }
}

} // namespace

std::unique_ptr<Database> Database::open(const QString& path, bool exclusive, bool readOnly, const QString& connect_)
{
    Q_UNUSED(exclusive);
    Q_UNUSED(connect_);  // ";PWD=..." is accepted and not enforced
    QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists() || fi.isDir())
        throw DaoError(3024, QStringLiteral("Could not find file '%1'.").arg(path));
    auto impl = std::make_unique<Impl>();
    impl->c = connect(path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    return std::unique_ptr<Database>(new Database(std::move(impl)));
}

std::unique_ptr<Database> Database::create(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) throw DaoError(3204, QStringLiteral("Database already exists: %1").arg(path));
        throw DaoError(3044, QStringLiteral("'%1' isn't a valid path.").arg(path));
    }
    ::fchmod(fd, 0600);
    ::close(fd);
    auto impl = std::make_unique<Impl>();
    try {
        impl->c = connect(path, SQLITE_OPEN_READWRITE);
        sqlite3_exec(impl->c->db, "PRAGMA user_version = 0", nullptr, nullptr, nullptr);  // writes the header
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    return std::unique_ptr<Database>(new Database(std::move(impl)));
}

namespace {

// The journals a database file may have beside it.
constexpr const char* kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

void removeWithJournals(const QString& path)
{
    QFile::remove(path);
    for (const char* suffix : kJournalSuffixes) QFile::remove(path + QLatin1String(suffix));
}

// Opens a raw connection; the caller closes it even on failure.
int openRaw(const QString& path, int flags, sqlite3** db)
{
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), db, flags, nullptr);
    if (*db) {
        sqlite3_extended_result_codes(*db, 1);
        sqlite3_busy_timeout(*db, 2000);
    }
    return rc;
}

DaoError copyError(int rc, const QString& from)
{
    if ((rc & 0xff) == SQLITE_NOTADB)
        return DaoError(3343, QStringLiteral("Unrecognized database format '%1'.").arg(from), rc);
    return sqlError(rc, QString::fromUtf8(sqlite3_errstr(rc)) + QStringLiteral(": ") + from, {});
}

// The engine's own copy, page by page under a read lock of "from": one
// consistent picture even while another tool writes, its -wal file read
// through.
int backUp(const QString& from, sqlite3* dst)
{
    sqlite3* src = nullptr;
    int rc = openRaw(from, SQLITE_OPEN_READONLY, &src);
    if (rc == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        if (!b) {
            rc = sqlite3_extended_errcode(dst);
        } else {
            rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
    }
    sqlite3_close_v2(src);
    return rc;
}

// A read-only connection can't roll back a write another tool left
// unfinished (a hot journal), nor build the index of a -wal file in a
// folder it can't write: the files are copied as they lie, and the engine
// mends the copy when it first reads it.
int copyAndMend(const QString& from, const QString& to, sqlite3** dst)
{
    sqlite3_close_v2(*dst);
    *dst = nullptr;
    removeWithJournals(to);
    bool copied = QFile::copy(from, to);
    for (const char* suffix : {"-journal", "-wal"}) {
        const QString journal = from + QLatin1String(suffix);
        if (copied && QFileInfo::exists(journal)) copied = QFile::copy(journal, to + QLatin1String(suffix));
    }
    if (!copied) return SQLITE_CANTOPEN;
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    int rc = openRaw(to, SQLITE_OPEN_READWRITE, dst);
    if (rc == SQLITE_OK) rc = sqlite3_exec(*dst, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    return rc;
}

} // namespace

void Database::copyWhole(const QString& from, const QString& to)
{
    QFileInfo fi(from);
    if (from.isEmpty() || !fi.exists() || fi.isDir())
        throw DaoError(3024, QStringLiteral("Could not find file '%1'.").arg(from));
    removeWithJournals(to);
    const int fd = ::open(QFile::encodeName(to).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) throw DaoError(3044, QStringLiteral("'%1' isn't a valid path.").arg(to));
    ::close(fd);

    sqlite3* dst = nullptr;
    int rc = openRaw(to, SQLITE_OPEN_READWRITE, &dst);
    if (rc == SQLITE_OK) rc = backUp(from, dst);
    const int first = rc;
    if (rc == SQLITE_READONLY_ROLLBACK || rc == SQLITE_READONLY_RECOVERY || rc == SQLITE_READONLY_CANTINIT ||
        rc == SQLITE_READONLY_DIRECTORY || (rc & 0xff) == SQLITE_CANTOPEN) {
        rc = copyAndMend(from, to, &dst);
        if (rc == SQLITE_CANTOPEN) rc = first;  // the files themselves could not be copied
    }
    // The copy's header says WAL when its source's did.
    if (rc == SQLITE_OK) rc = sqlite3_exec(dst, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    sqlite3_close_v2(dst);
    if (rc != SQLITE_OK) {
        removeWithJournals(to);
        throw copyError(rc, from);
    }
}

bool Database::removeJournalsOf(const QString& path)
{
    bool removed = false;
    for (const char* suffix : kJournalSuffixes) {
        const QString left = path + QLatin1String(suffix);
        if (!QFileInfo::exists(left) && !QFileInfo(left).isSymLink()) continue;
        if (!QFile::remove(left)) return false;
        removed = true;
    }
    if (removed) {
        // The removal is on the disk before the new file takes the name.
        const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    return true;
}

QString Database::name() const { return d->c->path; }
bool Database::isOpen() const { return d->c->db != nullptr; }

void Database::close() { d->c->close(); }

void Database::execute(const QString& sql, ExecuteOption options)
{
    Conn& c = *d->c;
    c.h();
    c.requireTransactionIntact();
    const bool fail = options & FailOnError;
    const QStringList statements = splitStatements(sql);
    const long long before = c.changes();
    static const QRegularExpression dropIndexRe(
        QStringLiteral("^\\s*DROP\\s+INDEX\\s+(\\[[^\\]]*\\]|\"[^\"]*\"|\\S+)\\s+ON\\s+(\\[[^\\]]*\\]|\"[^\"]*\"|\\S+)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression insertRe(QStringLiteral("^\\s*INSERT\\s+INTO\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression updateRe(QStringLiteral("^\\s*UPDATE\\s+(?!OR\\b)"), QRegularExpression::CaseInsensitiveOption);
    try {
        for (const QString& one : statements) {
            try {
                c.runHook(statements.size() == 1 ? sql : one);
                QString s = c.translated(one);
                auto dm = dropIndexRe.match(s);
                if (dm.hasMatch()) {
                    auto t = c.table(dm.captured(2));
                    const IndexInfo* ix = t->findIndex(unbracket(dm.captured(1)));
                    if (!ix || ix->sqlName.isEmpty())
                        throw DaoError(3011, QStringLiteral("Index '%1' not found.").arg(dm.captured(1)));
                    s = QStringLiteral("DROP INDEX ") + qi(ix->sqlName);
                }
                const QString shown = s;
                s = c.withStoredTypes(s);
                if (!fail) {
                    s.replace(insertRe, QStringLiteral("INSERT OR IGNORE INTO"));
                    s.replace(updateRe, QStringLiteral("UPDATE OR IGNORE "));
                }
                run(c, s, shown, nullptr);
            } catch (const DaoError&) {
                if (fail) throw;
            }
        }
    } catch (...) {
        c.affected = c.changes() - before;
        throw;
    }
    c.affected = c.changes() - before;
}

void Database::execute(const QString& sql, const std::vector<Variant>& params, ExecuteOption options)
{
    Conn& c = *d->c;
    c.h();
    c.requireTransactionIntact();
    const long long before = c.changes();
    try {
        c.runHook(sql);
        const QString shown = withoutClosingSemicolons(c.translated(sql.trimmed()));
        run(c, c.withStoredTypes(shown), shown, &params);
    } catch (const DaoError&) {
        c.affected = c.changes() - before;
        if (options & FailOnError) throw;
        return;
    }
    c.affected = c.changes() - before;
}

long long Database::recordsAffected() const { return d->c->affected; }
long long Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(d->c->h()); }

RecordsetPtr Database::openRecordset(const QString& nameOrSql, RecordsetType type)
{
    return openRecordset(nameOrSql, {}, type);
}

RecordsetPtr Database::openRecordset(const QString& sql, const std::vector<Variant>& params, RecordsetType type)
{
    Conn& c = *d->c;
    c.h();
    c.runHook(sql);
    auto impl = std::make_unique<Recordset::Impl>();
    impl->c = d->c;
    impl->type = type;
    impl->params = params;
    static const QRegularExpression nameRe(QStringLiteral("^\\s*(\\[[^\\]]+\\]|[A-Za-z_][A-Za-z0-9_$]*)\\s*;?\\s*$"));
    // A statement (words apart) is no name: the pattern is not tried on it.
    const QString bare = sql.trimmed();
    const bool mayBeName = bare.startsWith(u'[') || !std::any_of(bare.begin(), bare.end(), [](QChar ch) { return ch.isSpace(); });
    auto m = mayBeName ? nameRe.match(sql) : QRegularExpressionMatch();
    if (m.hasMatch()) {
        const QString name = unbracket(m.captured(1));
        const QString stored = c.storedName(name);
        if (stored.isEmpty())
            throw DaoError(3078, QStringLiteral("Cannot find the input table or query '%1'.").arg(name));
        if (type == RecordsetType::Snapshot || !c.isTable(stored)) {
            if (type == RecordsetType::Table) impl->type = RecordsetType::Dynaset;
            impl->sql = QStringLiteral("SELECT * FROM ") + qi(stored);
            impl->openQuery();
        } else {
            impl->live = true;
            impl->openTable(stored);
        }
    } else {
        if (type == RecordsetType::Table) impl->type = RecordsetType::Dynaset;
        impl->sql = c.translatedStatement(sql);
        impl->openQuery();
    }
    return RecordsetPtr(new Recordset(std::move(impl)));
}

namespace {

// A look-up of one row by a key: one table, plain columns, no function
// whose value could differ between two runs over the same rows.
bool plainLookup(Conn& c, const QString& sql)
{
    auto it = c.plainLookups.constFind(sql);
    if (it != c.plainLookups.constEnd()) return *it;
    static const QRegularExpression re(
        QStringLiteral("^\\s*SELECT\\s+[\\w\\s,\\[\\]\\.\"]+\\s+FROM\\s+[\\w\\[\\]\"]+\\s+WHERE\\s+"
                       "[\\w\\[\\]\\.\"]+\\s*=\\s*\\?\\d*\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const bool plain = re.match(sql).hasMatch();
    if (c.plainLookups.size() >= 1024) c.plainLookups.clear();
    c.plainLookups.insert(sql, plain);
    return plain;
}

// The statement and its values as a key; empty when a value can't be one.
QString lookupKey(const QString& sql, const std::vector<Variant>& params)
{
    QString key = sql;
    for (const Variant& v : params) {
        key += QChar(0x1f);
        switch (v.type()) {
        case Variant::Type::Null: key += u'N'; break;
        case Variant::Type::Integer: key += u'I' + QString::number(v.toLongLong()); break;
        case Variant::Type::Double: key += u'D' + QString::number(v.toDouble(), 'g', 17); break;
        case Variant::Type::Text: key += u'T' + v.toString(); break;
        case Variant::Type::Blob: return {};
        }
    }
    return key;
}

} // namespace

Variant Database::scalar(const QString& sql, const std::vector<Variant>& params)
{
    Conn& c = *d->c;
    c.h();
    c.runHook(sql);
    const QString text = c.translatedStatement(sql);
    // The names a dive shows are looked up again and again while the
    // diver moves through the log: kept while nothing can have changed.
    const QString key = c.insideCheckedTransaction() && plainLookup(c, text) ? lookupKey(text, params) : QString();
    if (!key.isEmpty())
        if (auto kept = c.keptLookup(key)) return *kept;
    Stmt st(c, text);
    st.bind(params);
    Variant v;
    if (st.step() && st.columns() > 0) v = st.value(0);
    if (!key.isEmpty() && sqlite3_stmt_readonly(st.get())) c.keepLookup(key, v);
    return v;
}

void Database::beginTrans()
{
    Conn& c = *d->c;
    c.h();
    // Inside a transaction the engine has ended, a new one would commit on
    // its own what the caller means to be part of the outer one.
    c.requireTransactionIntact();
    Stmt st(c, c.depth == 0 ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT kb_sp%1").arg(c.depth));
    st.step();
    ++c.depth;
}

void Database::commitTrans()
{
    Conn& c = *d->c;
    c.h();
    if (c.transactionLost()) {
        // This level is over either way; each level above still ends with
        // its own commit or rollback.
        --c.depth;
        c.changedAll();
        throw DaoError(3034, QStringLiteral("The transaction was rolled back by the engine."));
    }
    if (c.depth == 0) throw DaoError(3034, QStringLiteral("You tried to commit or rollback without BeginTrans."));
    Stmt st(c, c.depth == 1 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE kb_sp%1").arg(c.depth - 1));
    st.step();
    --c.depth;
}

void Database::rollback()
{
    Conn& c = *d->c;
    c.h();
    c.changedAll();  // rows read inside the transaction may be gone or changed back
    if (c.transactionLost()) { --c.depth; return; }
    if (c.depth == 0) throw DaoError(3034, QStringLiteral("You tried to commit or rollback without BeginTrans."));
    if (c.depth == 1) {
        Stmt st(c, QStringLiteral("ROLLBACK"));
        st.step();
    } else {
        const QString sp = QStringLiteral("kb_sp%1").arg(c.depth - 1);
        { Stmt st(c, QStringLiteral("ROLLBACK TO ") + sp); st.step(); }
        { Stmt st(c, QStringLiteral("RELEASE ") + sp); st.step(); }
    }
    --c.depth;
}

int Database::transactionDepth() const { return d->c->db ? d->c->depth : 0; }

bool Database::inTransaction() const
{
    const Conn& c = *d->c;
    return c.db && c.depth > 0 && !sqlite3_get_autocommit(c.db);
}

bool Database::tableExists(const QString& table) const
{
    d->c->h();
    return d->c->isTable(table);
}

bool Database::fieldExists(const QString& table, const QString& field) const
{
    if (!tableExists(table)) return false;
    return d->c->table(table)->fieldIndex(unbracket(field)) >= 0;
}

bool Database::indexExists(const QString& table, const QString& index) const
{
    if (!tableExists(table)) return false;
    return d->c->table(table)->findIndex(unbracket(index)) != nullptr;
}

QStringList Database::tableNames() const
{
    Stmt st(*d->c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    QStringList out;
    while (st.step()) out << st.value(0).toString();
    return out;
}

TableDef Database::tableDef(const QString& table) const
{
    const TableInfo& t = *d->c->table(table);
    TableDef def;
    def.name = t.name;
    def.fields = t.fields;
    for (const IndexInfo& ix : t.indexes) def.indexes.push_back({ix.jetName, ix.cols, ix.unique, ix.primary});
    return def;
}

void Database::setTypedStorage(bool on) { d->c->typedStorage = on; }

void Database::setStatementHook(std::function<void(const QString&)> hook) { d->c->hook = std::move(hook); }

void Database::probeWrite(int waitMs)
{
    Conn& c = *d->c;
    sqlite3* db = c.h();
    if (c.depth > 0) return;  // a transaction of our own holds what a write needs
    // The lock alone: nothing is written, no journal is made.
    sqlite3_busy_timeout(db, waitMs);
    const int rc = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    if (rc == SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(db, 2000);
    if (rc != SQLITE_OK) throw sqlError(rc, msg, QStringLiteral("BEGIN EXCLUSIVE"));
    // A connection the engine opened read-only takes the lock all the same.
    if (sqlite3_db_readonly(db, "main") == 1)
        throw sqlError(SQLITE_READONLY, QStringLiteral("attempt to write a readonly database"), {});
}

void Database::useRollbackJournal(int waitMs)
{
    Conn& c = *d->c;
    sqlite3* db = c.h();
    const auto mode = [db]() -> QByteArray {
        sqlite3_stmt* st = nullptr;
        QByteArray m;
        if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            m = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower();
        sqlite3_finalize(st);
        return m;
    };
    // Only WAL mode is kept in the file; every other mode is the
    // connection's own, and ours is the rollback journal.
    if (mode() != "wal") return;
    if (c.depth > 0) throw sqlError(SQLITE_BUSY, QStringLiteral("cannot leave WAL mode inside a transaction"), {});
    // The engine checkpoints every frame of the -wal file into the file
    // before it leaves WAL mode, and does neither while any other
    // connection has the file open for reading or writing.
    sqlite3_busy_timeout(db, waitMs);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, &err);
    const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
    sqlite3_free(err);
    sqlite3_busy_timeout(db, 2000);
    if (rc != SQLITE_OK) throw sqlError(rc, msg, QStringLiteral("PRAGMA journal_mode = DELETE"));
    if (mode() != "delete")
        throw sqlError(SQLITE_BUSY, QStringLiteral("the file is held in WAL mode by another connection"), {});
    c.changedAll();
}

QStringList Database::quickCheck(const QString& table)
{
    Conn& c = *d->c;
    sqlite3* db = c.h();
    const QByteArray sql = "PRAGMA quick_check(" + qi(table).toUtf8() + ")";
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    if (rc != SQLITE_OK) throw sqlError(rc, QString::fromUtf8(sqlite3_errmsg(db)), QString::fromUtf8(sql));
    QStringList problems;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const QString line = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        if (line != QLatin1String("ok")) problems << line;
    }
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throw sqlError(rc, msg, QString::fromUtf8(sql));
    return problems;
}

sqlite3* Database::handle() const { return d->c->db; }

} // namespace dao
