/*
 * Tests a registry-style store of typed values (text, 32-bit number, bytes) kept in one .ini file
 * inside the folder named by KEELBOOK_CONFIG. The fixture points that variable at a fresh folder
 * and calls reset() around each test, so the store reloads its folder and file. Tests then drive
 * write, read, remove and keyExists and check lookups, case rules, persistence across reset(),
 * edits made to the file directly, damaged lines, a changed folder and a folder that cannot be
 * made.
 */
#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace registry;

namespace {

// Backslashes are escaped in the literal, so the key has three levels separated by single
// backslashes.
const QString kKey = QStringLiteral("SOFTWARE\\Korvane\\Keelbook");

// Each helper sets only the field that belongs to its kind and leaves the other fields default.
Value sz(const QString& text) { Value v; v.kind = Sz; v.text = text; return v; }
Value dword(quint32 n) { Value v; v.kind = Dword; v.dword = n; return v; }
Value binary(const QByteArray& b) { Value v; v.kind = Binary; v.bytes = b; return v; }

// The text of a value under the local-machine root, or a mark when it is
// missing or not text.
QString textOf(const QString& subKey, const QString& name)
{
    // Turns every outcome into a string so EXPECT_EQ can print it: a number or bytes value becomes
    // "<kind N>", with N the numeric kind.
    const std::optional<Value> v = read(HKEY_LOCAL_MACHINE, subKey, name);
    if (!v)
        return QStringLiteral("<missing>");
    return v->kind == Sz ? v->text : QStringLiteral("<kind %1>").arg(v->kind);
}

// Every test gets a store of its own in a fresh folder.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept so TearDown can put the variable back for whatever runs next.
        saved_ = qgetenv("KEELBOOK_CONFIG");
        qputenv("KEELBOOK_CONFIG", dir_.path().toUtf8());
        // Makes the store drop state from earlier tests and take up the new folder.
        reset();
    }
    void TearDown() override
    {
        qputenv("KEELBOOK_CONFIG", saved_);
        // Called after the variable is restored so no later code sees this test's store.
        reset();
    }
    QString storeText() const
    {
        // Gives an empty string unless exactly one .ini file exists, so a stray or missing file
        // fails the "contains" checks.
        const QStringList files = QDir(dir_.path()).entryList({QStringLiteral("*.ini")}, QDir::Files);
        if (files.size() != 1)
            return QString();
        QFile f(dir_.file(files.first()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString storePath() const
    {
        // The path of the first .ini file found in the test folder.
        return dir_.file(QDir(dir_.path()).entryList({QStringLiteral("*.ini")}, QDir::Files).value(0));
    }

    // Fresh per test and given to the store through KEELBOOK_CONFIG.
    testsupport::TempDir dir_;
    QByteArray saved_;
};

TEST_F(RegistryTest, ValueNeverWrittenIsMissing)
{
    // Before any write there is neither the value nor the key.
    EXPECT_FALSE(read(HKEY_LOCAL_MACHINE, kKey, "LastDID").has_value());
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, kKey));

    ASSERT_TRUE(write(HKEY_LOCAL_MACHINE, kKey, "LastDID", dword(12)));
    // Same key, other value; same name, other key; same path, other root.
    EXPECT_FALSE(read(HKEY_LOCAL_MACHINE, kKey, "LastSN").has_value());
    // A sub key and the parent key are separate from the written key, so lookups match the whole
    // path exactly.
    EXPECT_FALSE(read(HKEY_LOCAL_MACHINE, kKey + "\\Sub", "LastDID").has_value());
    EXPECT_FALSE(read(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane", "LastDID").has_value());
    // Each root has its own values.
    EXPECT_FALSE(read(HKEY_CURRENT_USER, kKey, "LastDID").has_value());
}

TEST_F(RegistryTest, EachKindReadsBackAsWrittenAfterReset)
{
    // A name per case lets SCOPED_TRACE and the assertion messages show which value failed.
    const struct {
        const char* name;
        Value value;
    } cases[] = {
        {"Text", sz("abc")},
        {"NumberAsText", sz("1234")},
        {"EmptyText", sz("")},
        {"Awkward", sz(QString::fromUtf8("C:\\Logs\\\"Reef\"; a=b, [x] #1 \xc3\xa9\xe2\x82\xac\nline 2"))},
        {"LeadingAt", sz("@ByteArray(x)")},
        {"Dword7", dword(7)},
        {"DwordZero", dword(0)},
        {"DwordMax", dword(0xFFFFFFFFu)},
        {"Bytes", binary(QByteArray::fromHex("0AFF"))},
        {"NulBytes", binary(QByteArray("\0\x01\0", 3))},
        {"NoBytes", binary(QByteArray())},
    };
    // All values are written before any is read back, so each read has to find its value among all
    // the others.
    for (const auto& c : cases)
        ASSERT_TRUE(write(HKEY_LOCAL_MACHINE, kKey, c.name, c.value)) << c.name;

    reset();   // read from the file, not from what this process remembers
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Value> got = read(HKEY_LOCAL_MACHINE, kKey, c.name);
        ASSERT_TRUE(got.has_value());
        // The kind must match first; the switch then compares only the field that kind uses.
        EXPECT_EQ(got->kind, c.value.kind);
        switch (c.value.kind) {
        case Sz: EXPECT_EQ(got->text, c.value.text); break;
        case Dword: EXPECT_EQ(got->dword, c.value.dword); break;
        case Binary: EXPECT_EQ(got->bytes, c.value.bytes); break;
        }
    }
}

TEST_F(RegistryTest, RewriteReplacesValueAndKind)
{
    ASSERT_TRUE(write(HKEY_LOCAL_MACHINE, kKey, "LastModel", dword(5)));
    // The second write replaces the number with text under the same name, so one value of kind Sz
    // remains.
    ASSERT_TRUE(write(HKEY_LOCAL_MACHINE, kKey, "LastModel", sz("005")));
    const auto got = read(HKEY_LOCAL_MACHINE, kKey, "LastModel");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, Sz);
    EXPECT_EQ(got->text, "005");
}

TEST_F(RegistryTest, NamesAndKeysMatchWithoutRegardToCase)
{
    ASSERT_TRUE(write(HKEY_LOCAL_MACHINE, kKey, "LastDiveLog", sz("/logs/a.kbk")));
    // Key path and value name differ only in case from the written ones.
    const auto got = read(HKEY_LOCAL_MACHINE, "software\\KORVANE\\keelbook", "LASTDIVELOG");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->text, "/logs/a.kbk");

    // Written under another spelling, it is the same value, not a second one.
    ASSERT_TRUE(write(HKEY_LOCAL_MACHINE, "Software\\korvane\\KEELBOOK", "lastdivelog", sz("/logs/b.kbk")));
    // The original spelling now reads the second path.
    EXPECT_EQ(textOf(kKey, "LastDiveLog"), "/logs/b.kbk");
    // Removal also ignores case and reports true because the value existed.
    EXPECT_TRUE(remove(HKEY_LOCAL_MACHINE, kKey, "LASTdivelog"));
    EXPECT_FALSE(read(HKEY_LOCAL_MACHINE, kKey, "LastDiveLog"));
}

TEST_F(RegistryTest, SeparatorsInNamesDoNotMeetOtherValues)
{
    // Sub keys may be written with a final or doubled separator.
    ASSERT_TRUE(write(HKEY_LOCAL_MACHINE, kKey + "\\", "Port", sz("ttyUSB0")));
    // A trailing separator when writing and a doubled one when reading both name the same key.
    EXPECT_EQ(textOf("SOFTWARE\\\\Korvane\\Keelbook", "Port"), "ttyUSB0");

    ASSERT_TRUE(write(HKEY_LOCAL_MACHINE, kKey, "a/b", sz("slash")));
    ASSERT_TRUE(write(HKEY_LOCAL_MACHINE, kKey, "a%2Fb", sz("percent")));
    ASSERT_TRUE(write(HKEY_LOCAL_MACHINE, kKey, "", sz("default")));
    ASSERT_TRUE(write(HKEY_LOCAL_MACHINE, kKey, "@", sz("at")));
    // A slash in a value name stays part of the name and never forms the sub key "a".
    EXPECT_FALSE(read(HKEY_LOCAL_MACHINE, kKey + "\\a", "b"));
    // Reloading from the file shows that the four awkward names stay distinct on disk as well.
    reset();
    EXPECT_EQ(textOf(kKey, "a/b"), "slash");
    EXPECT_EQ(textOf(kKey, "a%2Fb"), "percent");
    EXPECT_EQ(textOf(kKey, ""), "default");
    EXPECT_EQ(textOf(kKey, "@"), "at");
}

TEST_F(RegistryTest, RemoveAndKeyExistence)
{
    // Removing a value that was never there reports false.
    EXPECT_FALSE(remove(HKEY_LOCAL_MACHINE, kKey, "DiveT1"));
    ASSERT_TRUE(write(HKEY_LOCAL_MACHINE, kKey, "DiveT1", sz("1")));
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, kKey));
    // Any ancestor of a key that holds a value exists too, matched without regard to case.
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane"));
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, "software"));
    // A sibling path under another root stays absent.
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other"));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kKey));

    EXPECT_TRUE(remove(HKEY_LOCAL_MACHINE, kKey, "DiveT1"));
    EXPECT_FALSE(read(HKEY_LOCAL_MACHINE, kKey, "DiveT1"));
    // A second removal of the same value reports false.
    EXPECT_FALSE(remove(HKEY_LOCAL_MACHINE, kKey, "DiveT1"));
    // The key outlives its last value, and the mark that keeps it is no value.
    reset();
    // Checked after reset, so the key's survival comes from the file.
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, kKey));
    EXPECT_FALSE(read(HKEY_LOCAL_MACHINE, kKey, "@@"));
    // The key can still take and lose values after its marker was reloaded.
    ASSERT_TRUE(write(HKEY_LOCAL_MACHINE, kKey, "DiveT3", sz("3")));
    EXPECT_TRUE(remove(HKEY_LOCAL_MACHINE, kKey, "DiveT3"));
}

TEST_F(RegistryTest, EachWriteReachesTheFileAtOnce)
{
    ASSERT_TRUE(write(HKEY_LOCAL_MACHINE, kKey, "LastSN", sz("SN-4711")));
    // The store file lies directly inside storeFolder().
    EXPECT_TRUE(storePath().startsWith(storeFolder() + "/"));
    // storeFolder() is the cleaned form of the path given in KEELBOOK_CONFIG.
    EXPECT_EQ(storeFolder(), QDir::cleanPath(dir_.path()));
    // No reset() happens first, so the text must already be on disk after write returns; a failure
    // prints the file.
    EXPECT_TRUE(storeText().contains("SN-4711")) << qPrintable(storeText());
}

TEST_F(RegistryTest, SeesWhatAnotherProgramWrote)
{
    ASSERT_TRUE(write(HKEY_LOCAL_MACHINE, kKey, "Kindler", sz("100|1")));
    ASSERT_EQ(textOf(kKey, "Kindler"), "100|1");

    QString text = storeText();
    text.replace("100|1", "45000|2");
    QFile f(storePath());
    // The file is rewritten behind the store's back, with no reset() after.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    f.close();

    // read picks up the edited file without a reset().
    EXPECT_EQ(textOf(kKey, "Kindler"), "45000|2");
}

TEST_F(RegistryTest, DamagedEntriesReadAsMissing)
{
    ASSERT_TRUE(write(HKEY_LOCAL_MACHINE, kKey, "Good", sz("ok")));
    QFile f(storePath());
    ASSERT_TRUE(f.open(QIODevice::Append));
    // Lines in the file's "key\\name=kind:data" form: one without a kind prefix, a number with a
    // stray letter, bytes with a non-hex digit, and an unknown kind.
    f.write("software\\korvane\\keelbook\\nokind=plain\n"
            "software\\korvane\\keelbook\\badnumber=dword:12x\n"
            "software\\korvane\\keelbook\\badhex=binary:0g\n"
            "software\\korvane\\keelbook\\otherkind=multi:a\n");
    f.close();
    reset();
    // Damaged lines leave the rest of the file readable, and each of them reads as missing.
    EXPECT_EQ(textOf(kKey, "Good"), "ok");
    for (const char* name : {"nokind", "badnumber", "badhex", "otherkind"})
        EXPECT_FALSE(read(HKEY_LOCAL_MACHINE, kKey, name)) << name;
}

TEST_F(RegistryTest, ChangedConfigFolderIsHonoured)
{
    ASSERT_TRUE(write(HKEY_LOCAL_MACHINE, kKey, "LastLocation", sz("first")));

    testsupport::TempDir other;
    // The nested folders do not exist yet inside the new temp folder.
    qputenv("KEELBOOK_CONFIG", (other.path() + "/nested/config").toUtf8());
    reset();
    EXPECT_EQ(storeFolder(), other.path() + "/nested/config");
    // A value written to the first store is not visible in the second.
    EXPECT_FALSE(read(HKEY_LOCAL_MACHINE, kKey, "LastLocation"));
    // The write succeeds, so the store creates the nested folders it needs.
    ASSERT_TRUE(write(HKEY_LOCAL_MACHINE, kKey, "LastLocation", sz("second")));

    qputenv("KEELBOOK_CONFIG", dir_.path().toUtf8());
    reset();
    // Switching back shows the first file untouched by the second store's write.
    EXPECT_EQ(textOf(kKey, "LastLocation"), "first");
}

TEST_F(RegistryTest, UnwritableStoreReportsFailure)
{
    // A folder that can't exist: its parent is a file.
    QFile blocker(dir_.file("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The config folder would lie under a plain file, so it can never be created.
    qputenv("KEELBOOK_CONFIG", dir_.file("blocker/config").toUtf8());
    reset();
    // The failure is reported by write's return value, and nothing readable is left behind.
    EXPECT_FALSE(write(HKEY_LOCAL_MACHINE, kKey, "LastDID", dword(1)));
    EXPECT_FALSE(read(HKEY_LOCAL_MACHINE, kKey, "LastDID"));
}

} // namespace
