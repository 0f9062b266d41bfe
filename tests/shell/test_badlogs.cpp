// Logs that can't be used as they are: damaged ones, read-only ones, ones in
// a folder that can't be written and ones another program holds. Each is
// refused at start-up with a message that names what is wrong, and the file
// is left exactly as it was.
#include "tests/shell/ShellFixture.h"

#include "common/base/Global_Functions_Scrambler.h"
#include "tests/support/FileDigest.h"

#include <QtEndian>
#include <sqlite3.h>
#include <unistd.h>

using testsupport::fileDigest;

namespace {

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

int PageSize(const QString& log)
{
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = f.read(18);
    const int size = qFromBigEndian<quint16>(header.constData() + 16);
    return size == 1 ? 65536 : size;
}

// The first page of each table and index of a log, by name.
std::vector<std::pair<QString, int>> RootPages(const QString& log)
{
    std::vector<std::pair<QString, int>> pages;
    auto db = dao::Database::open(log, false, true);
    auto rs = db->openRecordset(
        QStringLiteral("Select name, tbl_name, rootpage from sqlite_master where rootpage > 0 order by rootpage"),
        dao::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext())
        pages.emplace_back(rs->value(0).toString() + QStringLiteral(" of ") + rs->value(1).toString(),
                           rs->value(2).toInt());
    return pages;
}

// Writes new bytes over one page of a log (pages count from 1); page 1 keeps
// the file's 100-byte header, so the file is still known as a database.
void Spoil(const QString& log, int page, const std::function<QByteArray(const QByteArray&)>& spoil)
{
    const int size = PageSize(log);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 from = qint64(page - 1) * size + (page == 1 ? 100 : 0);
    ASSERT_TRUE(f.seek(from));
    const QByteArray before = f.read(size - (page == 1 ? 100 : 0));
    QByteArray after = spoil(before);
    after.resize(before.size());
    ASSERT_TRUE(f.seek(from));
    ASSERT_EQ(f.write(after), after.size());
}

QByteArray Overwritten(const QByteArray& page)
{
    return QByteArray(page.size(), '\xA5');
}

// The page as the file scrambler leaves it: a template page copied without
// being unscrambled.
QByteArray Scrambled(const QByteArray& page)
{
    testsupport::TempDir tmp;
    QFile in(tmp.file(QStringLiteral("plain")));
    if (!in.open(QIODevice::WriteOnly))
        return {};
    in.write(page);
    in.close();
    if (Global_Functions::ScrambleFile(in.fileName(), tmp.file(QStringLiteral("scrambled")),
                                       QStringLiteral("not the key")) != 1)
        return {};
    QFile out(tmp.file(QStringLiteral("scrambled")));
    return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
}

// Another program's connection to a log, holding what a statement left it.
class OtherProgram {
public:
    OtherProgram(const QString& log, const char* sql)
    {
        sqlite3_open_v2(QFile::encodeName(log).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        ok_ = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        if (ok_ && QByteArray(sql).contains("Select")) {
            // A reader that stays on a row holds its lock.
            sqlite3_prepare_v2(db_, "Select * from DIVEDATA", -1, &reading_, nullptr);
            ok_ = sqlite3_step(reading_) == SQLITE_ROW;
        }
    }
    ~OtherProgram()
    {
        sqlite3_finalize(reading_);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    bool ok() const { return ok_; }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* reading_ = nullptr;
    bool ok_ = false;
};

} // namespace

TEST_F(ShellTest, DamagedLogsAreRefusedUntouched)
{
    // The pages the open and the start-up go through: each one damaged is
    // refused before anything is written.
    struct Case {
        const char* what;
        QString object;   // the table or index whose first page is spoiled; "" for page 1
        std::function<QByteArray(const QByteArray&)> spoil;
    };
    const std::vector<Case> cases = {
        {"the schema overwritten", QString(), Overwritten},
        {"the dives overwritten", QStringLiteral("DIVEDATA of DIVEDATA"), Overwritten},
        {"the dives' order index overwritten", QStringLiteral("DIVEDATA_LIFETIMEDIVENO of DIVEDATA"), Overwritten},
        {"the models scrambled", QStringLiteral("DC_PROPERTIES of DC_PROPERTIES"), Scrambled},
        {"the version stamp scrambled", QStringLiteral("DUMMY of DUMMY"), Scrambled},
        {"the owner scrambled", QStringLiteral("USERINFO of USERINFO"), Scrambled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const QString path = LogFile(QStringLiteral("Diver.kbk"));
        MakeLog(path, 40);
        int page = 1;
        for (const auto& [name, root] : RootPages(path))
            if (name == c.object)
                page = root;
        ASSERT_TRUE(c.object.isEmpty() || page > 1);
        Spoil(path, page, c.spoil);
        SetReg(QStringLiteral("LastDiveLog"), path);
        const QByteArray before = fileDigest(path);
        msgbox::queueAnswer(msgbox::OK);
        msgbox::queueAnswer(msgbox::No);
        msgbox::queueAnswer(msgbox::No);

        EXPECT_FALSE(Start());
        EXPECT_EQ(Prompts(), QStringList({T(9122), T(9126), T(230)}));
        EXPECT_EQ(fileDigest(path), before) << "the damaged log is not written to";
        EXPECT_EQ(Entries(paths::logsFolder()), QStringList({"Diver.kbk"})) << "no journal was made";
    }

    // A template copy with any one of its pages scrambled, but for those of
    // the samples, which the open does not read.
    SetUp();
    const QString tpl = LogFile(QStringLiteral("Template.kbk"));
    testsupport::makeLog(tpl)->close();
    QFile::copy(tpl, tpl + QStringLiteral(".sound"));
    QFile::remove(tpl);
    std::vector<std::pair<QString, int>> pages = {{QStringLiteral("the schema"), 1}};
    for (const auto& p : RootPages(tpl + QStringLiteral(".sound")))
        if (!p.first.endsWith(QLatin1String(" of DIVEDETAILS")))
            pages.push_back(p);
    ASSERT_GT(pages.size(), 20u);
    window = std::make_unique<MDI_MainFrm>();
    for (const auto& [name, page] : pages) {
        SCOPED_TRACE(name.toStdString());
        msgbox::clear();
        QFile::remove(tpl);
        ASSERT_TRUE(QFile::copy(tpl + QStringLiteral(".sound"), tpl));
        Spoil(tpl, page, Scrambled);
        const QByteArray before = fileDigest(tpl);
        LogPath = tpl;
        msgbox::queueAnswer(msgbox::OK);
        window->LoadDatabase();
        EXPECT_FALSE(window->LogLoaded);
        EXPECT_TRUE(window->LogRefusalSaid);
        EXPECT_EQ(Prompts(), QStringList({T(9122)}));
        EXPECT_EQ(fileDigest(tpl), before);
    }

    // Damage in the samples, which the open does not check, is named the
    // same way once a profile reads them.
    SetUp();
    const QString path = LogFile(QStringLiteral("Diver.kbk"));
    {
        auto db = testsupport::makeLog(path);
        const long long dive = testsupport::addDive(
            *db, {{QStringLiteral("LIFETIMEDIVENO"), 1}, {QStringLiteral("DIVEDATE"), QStringLiteral("2008/06/01")},
                  {QStringLiteral("DIVETIME"), QStringLiteral("09:00")}, {QStringLiteral("MODELID"), 6865},
                  {QStringLiteral("DATATYPE"), 1}, {QStringLiteral("MDEPTH"), 60}, {QStringLiteral("TDEPTH"), 0},
                  {QStringLiteral("CUSTDATA5"), 10}});
        std::vector<int> times;
        for (int t = 0; t < 600; t += 20)
            times.push_back(t);
        testsupport::addSamples(*db, dive, times);
        db->close();
    }
    for (const auto& [name, root] : RootPages(path))
        if (name == QLatin1String("DIVEDETAILS of DIVEDETAILS"))
            Spoil(path, root, Overwritten);
    SetReg(QStringLiteral("LastDiveLog"), path);
    ASSERT_TRUE(Start());
    EXPECT_EQ(Prompts(), QStringList());
    msgbox::queueAnswer(msgbox::OK);
    Click(QStringLiteral("Details"));
    EXPECT_EQ(Prompts(), QStringList({T(9122)}));
}

TEST_F(ShellTest, LogsThatCantBeWrittenSayWhyAndStayUnwritten)
{
    struct Case {
        const char* what;
        int message;
        // Makes the log unusable; another program it returns holds the log
        // until the start is over.
        std::function<std::shared_ptr<OtherProgram>(const QString& log)> spoil;
    };
    const std::vector<Case> cases = {
        {"a read-only file", 9123,
         [](const QString& log) {
             QFile::setPermissions(log, QFileDevice::ReadOwner);
             return std::shared_ptr<OtherProgram>();
         }},
        {"a read-only folder", 9125,
         [](const QString& log) {
             QFile::setPermissions(QFileInfo(log).absolutePath(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
             return std::shared_ptr<OtherProgram>();
         }},
        {"another program holds the whole log", 9124,
         [](const QString& log) { return std::make_shared<OtherProgram>(log, "BEGIN EXCLUSIVE"); }},
        {"another Keelbook is renumbering", 9124,
         [](const QString& log) {
             return std::make_shared<OtherProgram>(
                 log, "BEGIN IMMEDIATE; UPDATE DIVEDATA SET LIFETIMEDIVENO = LIFETIMEDIVENO + 1");
         }},
        {"another program is reading", 9124,
         [](const QString& log) { return std::make_shared<OtherProgram>(log, "Select 1"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const QString path = LogFile(QStringLiteral("Diver.kbk"));
        MakeLog(path, 3);
        {
            // A log whose start-up would write: its numbers are out of order.
            auto db = dao::Database::open(path);
            db->execute(QStringLiteral("UPDATE DIVEDATA SET LIFETIMEDIVENO = 10 - LIFETIMEDIVENO"));
        }
        SetReg(QStringLiteral("LastDiveLog"), path);
        const QByteArray before = fileDigest(path);
        msgbox::queueAnswer(msgbox::OK);
        msgbox::queueAnswer(msgbox::No);
        msgbox::queueAnswer(msgbox::No);
        {
            FileModesBind modes;
            if (!modes.binding())
                continue;
            std::shared_ptr<OtherProgram> other = c.spoil(path);
            if (other) {
                ASSERT_TRUE(other->ok());
            }
            EXPECT_FALSE(Start());
            EXPECT_EQ(fileDigest(path), before) << "nothing was written";
            other.reset();
        }
        EXPECT_EQ(fileDigest(path), before);
        EXPECT_EQ(Entries(paths::logsFolder()), QStringList({"Diver.kbk"})) << "no journal of ours is left";
        QFile::setPermissions(paths::logsFolder(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(Prompts(), QStringList({T(c.message), T(9126), T(230)}));
    }
}
