// What Kindler decides without its window: the command line, languages,
// product look-up, the version rule, release descriptions, the question,
// the download list's cells and the checks on a received release.
#include "flashwright/Functions.h"
#include "flashwright/Resources.h"
#include "kindler/HandOver.h"
#include "kindler/KindlerModule.h"
#include "kindler/Resources.h"
#include "kindler/UpdateCheck.h"
#include "platform/paths/Paths.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace UpdateCheck;

namespace {

// Fixture for tests that load texts: each test starts on language column 1 with the language
// database open, and the shared column is put back to 1 afterwards, so a test that walks through
// the columns leaves no other test reading another language.
class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Functions::LanguageIndex = 1;
        // ASSERT inside SetUp stops the test before its body runs when the database can't be
        // opened.
        ASSERT_TRUE(KindlerModule::OpenLanguageDB());
    }
    void TearDown() override
    {
        Functions::LanguageIndex = 1;
        // Closing after each test means the next SetUp opens the database again from the start.
        Functions::CloseLanguageDB();
    }
};

} // namespace

// Fields are cut at each single blank, so two blanks hold an empty field between them. Six fields
// are enough, as the line of five blanks is usable with every field empty or zero, while five are
// not, and an eighth field is ignored. Numbers are read from their leading digits, "2abc" giving
// 2; the language is rounded, 7499.6 giving 7500; a "+" in the title becomes a blank.
TEST(KindlerCommand, FieldsAreSplitAtEveryBlank)
{
    struct Case {
        const char* line;
        bool usable;
        const char* code;
        const char* version;
        double mode;
        qint32 language;
        double kind;
        const char* title;
        const char* email;
    };
    const Case cases[] = {
        {"KCI101beta 1.0.9.beta.0.1 0 5000 0 Korvane+Keelbook", true, "KCI101beta", "1.0.9.beta.0.1", 0, 5000, 0,
         "Korvane Keelbook", ""},
        {"KorvaneDA 1A.05 0 6000 1 Korvane+Keelbook  diver@example.org ", true, "KorvaneDA", "1A.05", 0, 6000, 1,
         "Korvane Keelbook", ""},  // the double blank makes an empty sixth field
        {"KorvaneDA 1A.05 0 6000 1 Korvane+Keelbook diver@example.org extra", true, "KorvaneDA", "1A.05", 0, 6000, 1,
         "Korvane Keelbook", "diver@example.org"},
        {"KorvaneDA 1A.05 0 6000 1 Korvane+Keelbook ", true, "KorvaneDA", "1A.05", 0, 6000, 1, "Korvane Keelbook", ""},
        {"X 1 2abc 7499.6 x T", true, "X", "1", 2, 7500, 0, "T", ""},
        {"KCI101beta 1.0.9 1 5000 0", false, "", "", 0, 0, 0, "", ""},
        {"", false, "", "", 0, 0, 0, "", ""},
        {"     ", true, "", "", 0, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Command cmd = parseCommand(QString::fromLatin1(c.line));
        EXPECT_EQ(cmd.usable, c.usable);
        // An unusable command carries no fields worth checking, so only its flag is compared.
        if (!c.usable)
            continue;
        EXPECT_EQ(cmd.ProductCode, QLatin1String(c.code));
        EXPECT_EQ(cmd.InstalledVersion, QLatin1String(c.version));
        EXPECT_EQ(cmd.Mode, c.mode);
        EXPECT_EQ(cmd.LanguageId, c.language);
        EXPECT_EQ(cmd.Kind, c.kind);
        EXPECT_EQ(cmd.CallerTitle, QLatin1String(c.title));
        EXPECT_EQ(cmd.OwnerEMail, QLatin1String(c.email));
    }
}

// languageIndex goes by the thousands of the id, so 5999 still gives column 1 and 6500 column 2,
// while ToLanguage knows only the exact ids, leaving those two without a code. Ids below 5000 or
// from 13000 up, negative ones included, fall back to column 1.
TEST(KindlerCommand, LanguageColumnAndCode)
{
    struct Case { qint32 id; int index; const char* code; };
    const Case cases[] = {
        {5000, 1, "EN"}, {6000, 2, "GE"}, {7000, 3, "IT"}, {8000, 4, "FR"}, {9000, 5, "SP"},
        {10000, 6, "TU"}, {11000, 7, "JA"}, {12000, 8, "CH"},
        {5999, 1, ""}, {6500, 2, ""},
        // Outside the eight columns: column 1, never the key column or none.
        {4000, 1, ""}, {13000, 1, ""}, {0, 1, ""}, {-2000, 1, ""}, {99000, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(languageIndex(c.id), c.index);
        EXPECT_EQ(ToLanguage(c.id), QLatin1String(c.code));
    }
}

// productRow ignores case and drops a trailing lower-case "beta" before the look-up. Software
// codes sit in rows 101 to 113 and firmware codes in 501 to 538, the flag choosing the range, so a
// code from the other range, or an empty code, gives 0.
TEST(KindlerCommand, ProductsAreFoundByCodeWithoutCaseOrBeta)
{
    struct Case { const char* code; bool firmware; int row; };
    const Case cases[] = {
        {"KCI101beta", false, 109}, {"KCI101", false, 109}, {"kci101", false, 109}, {"kci101beta", false, 109},
        {"KCI101BETA", false, 0},   // only the lower-case suffix is dropped
        {"KCI101Beta", false, 0},
        {"KorvaneDA", true, 518}, {"KORVANEDB", true, 519}, {"KorvaneENbeta", true, 538},
        {"KorvaneDA", false, 0}, {"KCI101", true, 0}, {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(productRow(QString::fromLatin1(c.code), c.firmware), c.row);
    }
    // A product's display name sits 1000 rows above its code, row 109 having its name in row 1109.
    EXPECT_EQ(KindlerResources::LoadResString(1109), QLatin1String("Korvane Keelbook"));
    EXPECT_EQ(KindlerResources::LoadResString(1518), QLatin1String("PAVO"));
    EXPECT_EQ(KindlerResources::LoadResString(1519), QLatin1String("SELLIX"));
    EXPECT_EQ(KindlerResources::LoadResString(1538), QLatin1String("MORVO"));
    // Upper-casing before inserting merges codes that differ only in case, so a set of 51, that is
    // 13 plus 38 rows, proves that a case-blind look-up finds exactly one row per code.
    QSet<QString> codes;
    for (int row = 101; row <= 113; ++row)
        codes.insert(KindlerResources::LoadResString(row).toUpper());
    for (int row = 501; row <= 538; ++row)
        codes.insert(KindlerResources::LoadResString(row).toUpper());
    EXPECT_EQ(codes.size(), 13 + 38) << "every code names one product";
    // Rows 114 to 500 lie between the two ranges and are skipped; every row inside the ranges
    // needs a non-empty name at row + 1000.
    for (int row = 101; row <= 538; ++row) {
        if (row > 113 && row < 501)
            continue;
        EXPECT_FALSE(KindlerResources::LoadResString(row + 1000).isEmpty()) << row;
    }
}

// A software description is named after the code alone in the software folder. A firmware
// description adds the two-letter code of the language id and "_Released", 6000 giving
// "_GE_Released", and its readme shares that name with another extension.
TEST(KindlerCommand, AddressesAreOnTheUpdateServerOverTls)
{
    EXPECT_EQ(releaseIniUrl(QStringLiteral("KCI101beta"), false, 5000),
              QStringLiteral("https://updates.korvane.example/software/KCI101beta.ini"));
    EXPECT_EQ(releaseIniUrl(QStringLiteral("KorvaneDA"), true, 6000),
              QStringLiteral("https://updates.korvane.example/firmware/KorvaneDA_GE_Released.ini"));
    EXPECT_EQ(readmeUrl(QStringLiteral("KorvaneDA"), 6000),
              QStringLiteral("https://updates.korvane.example/firmware/KorvaneDA_GE_Released.Readme"));
    for (int id : {100, 500, 15000, 15001})
        EXPECT_TRUE(KindlerResources::LoadResString(id).startsWith(QLatin1String("https://"))) << id;
    EXPECT_EQ(KindlerResources::LoadResString(20000), FwResources::LoadResString(10000))
        << "Flashwright checks the token Kindler hands it";
}

// isNewer splits at dots and compares part by part. Digit parts compare as numbers of any length,
// so 9 is below 10, "05" equals "5" and twenty-digit parts don't overflow; other parts compare by
// text, "alpha" before "beta". A version that runs out of parts first is the older one, so a beta
// with extra parts counts as newer than its base. An empty installed version is older than any
// release, and an empty release is never newer.
TEST(KindlerVersions, PartsCompareInTurnDigitsAsNumbers)
{
    struct Case { const char* installed; const char* release; bool newer; };
    const Case cases[] = {
        {"1.0.9", "1.1.0", true},
        {"1.0.9", "1.0.10", true},   // as numbers, 9 before 10
        {"1.9", "1.10", true},
        {"1.0.10", "1.0.9", false},
        {"1.0.9.beta.0.1", "1.1.0", true},
        {"2.0", "2.0", false},
        {"1A.05", "1B.00", true},
        {"1B.00", "1A.05", false},
        {"1A.05", "1A.5", false},    // the same number
        {"1.0", "1.0.1", true},      // a prefix sorts first
        {"1.0.1", "1.0", false},
        {"1.0.9.beta.0.1", "1.0.9", false},
        {"1.0.9", "1.0.9.beta.0.1", true},
        {"1.0.9.beta.0.1", "1.0.9.beta.0.2", true},
        {"1.0.9.alpha", "1.0.9.beta", true},
        {"1.0.99999999999999999999", "1.0.100000000000000000000", true},
        {"", "1.0", true},
        {"1.0", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.installed) + " vs " + c.release);
        EXPECT_EQ(isNewer(QString::fromLatin1(c.installed), QString::fromLatin1(c.release)), c.newer);
    }
}

// parseRelease splits at "|" into version, date and folder, then notes; fewer than four fields is
// unusable, with empty notes and size -1. The fourth and sixth fields, joined with nothing, make
// the software notes, and a seventh field is dropped. The fifth field is the firmware notes, and
// its leading number times 1024 is the expected size: 1464.8 gives 1499955 and 12KB gives 12288.
// Without a fifth field the size is -1, unknown; a fifth field with no leading number gives 0.
// Line feeds become CR LF.
TEST(KindlerDescriptions, FieldsNotesAndSizeOfBothKinds)
{
    struct Case {
        const char* text;
        bool usable;
        const char* softwareNotes;
        const char* firmwareNotes;
        qint64 bytes;
    };
    const Case cases[] = {
        {"1.1.0|2026-12-01|rel110", false, "", "", -1},
        {"1.1.0|2026-12-01|rel110|First\nsecond", true, "First\r\nsecond", "", -1},
        {"1.1.0|2026-12-01|rel110|Notes|1464.8", true, "Notes", "1464.8", 1499955},
        {"1.1.0|2026-12-01|rel110|Notes A\n|1000|Notes B\n", true, "Notes A\r\nNotes B\r\n", "1000", 1024000},
        {"1B.00|2026-12-01|fw1b|x|Safer ascent\nNew clock", true, "x", "Safer ascent\r\nNew clock", 0},
        {"1.1.0|d|f|n|12KB|m|extra", true, "nm", "12KB", 12288},
        {"1.1.0||||", true, "", "", 0},
        {"", false, "", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Release r = parseRelease(QString::fromLatin1(c.text));
        EXPECT_EQ(r.usable, c.usable);
        EXPECT_EQ(releaseNotes(r, false), QLatin1String(c.softwareNotes));
        EXPECT_EQ(releaseNotes(r, true), QLatin1String(c.firmwareNotes));
        EXPECT_EQ(expectedBytes(r), c.bytes);
    }
}

// A version holding a slash, a backslash, "..", a tab, a line end or another control character
// makes the whole description unusable, since the version becomes part of local file names; blanks
// around a version are trimmed instead, as the last line shows.
TEST(KindlerDescriptions, AVersionThatWouldLeaveTheFolderIsUnusable)
{
    for (const char* version : {"../../.bashrc", "1.0/evil", "1.0\\evil", "1..0", "1.0\n", "1.0\t1", "\x7f"}) {
        SCOPED_TRACE(version);
        EXPECT_FALSE(parseRelease(QString::fromLatin1(version) + QStringLiteral("|d|f|n|1")).usable);
    }
    EXPECT_TRUE(parseRelease(QStringLiteral("1.1.0 |d|f|n|1")).usable);
}

// Bytes that are not valid UTF-8 are read as Windows-1252; 0x81, which that code page leaves
// unassigned, comes out as U+0081.
TEST(KindlerDescriptions, BytesDecodeAsWindows1252)
{
    EXPECT_EQ(decodeDescription(QByteArray("\x80 caf\xe9 \x93q\x94 \x81", 12)),
              QString::fromUtf8("€ café “q” \u0081"));
}

// Whatever the encoding or the line ends, decoding then parsing must give the same version, notes
// and addresses: UTF-8 is read with or without a byte-order mark, the mark is dropped, a CR or LF
// alone becomes CR LF, and blanks around the version are trimmed.
TEST(KindlerDescriptions, WhatEditorsOnTheServerSaveReadsAsTheSameRelease)
{
    // The same firmware description as other editors save it: decoded,
    // compared with the installed 1A.05, its notes and its address.
    const QString notes = QString::fromUtf8("Sicherer Aufstieg\r\nNeue Uhr für Taucher");
    const QString url = QStringLiteral("https://updates.korvane.example/download2.php?f=/fw1b/KorvaneDA.1B.00.FWR");
    struct Case {
        const char* what;
        QByteArray bytes;
        bool newer;
    };
    const Case cases[] = {
        {"Windows-1252, LF", "1B.00|d|fw1b|x|Sicherer Aufstieg\nNeue Uhr f\xfcr Taucher", true},
        {"UTF-8", "1B.00|d|fw1b|x|Sicherer Aufstieg\nNeue Uhr f\xc3\xbcr Taucher", true},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" "1B.00|d|fw1b|x|Sicherer Aufstieg\nNeue Uhr f\xc3\xbcr Taucher",
         true},
        {"CR LF, and one after the notes", "1B.00|d|fw1b|x|Sicherer Aufstieg\r\nNeue Uhr f\xfcr Taucher\r\n", true},
        {"CR alone", "1B.00|d|fw1b|x|Sicherer Aufstieg\rNeue Uhr f\xfcr Taucher", true},
        {"blanks around the version", "  1B.00 |d|fw1b|x|Sicherer Aufstieg\nNeue Uhr f\xfcr Taucher", true},
        {"the installed version with a byte-order mark", "\xEF\xBB\xBF" "1A.05|d|fw1a|x|n", false},
        {"the installed version between blanks", " 1A.05 |d|fw1a|x|n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Release r = parseRelease(decodeDescription(c.bytes));
        ASSERT_TRUE(r.usable);
        // The last two rows hold the installed version itself: a mark or a blank left on the
        // version would make it differ from 1A.05 and count as newer.
        EXPECT_EQ(isNewer(QStringLiteral("1A.05"), r.version()), c.newer);
        if (!c.newer)
            continue;
        EXPECT_EQ(r.version(), QStringLiteral("1B.00"));
        QString expected = notes;
        // A CR LF after the notes stays part of them, so only that row expects one more line end.
        if (QByteArray(c.what).startsWith("CR LF"))
            expected += QStringLiteral("\r\n");
        EXPECT_EQ(releaseNotes(r, true), expected);
        // Firmware downloads go through download2.php, with the folder field, fw1b, in front of
        // code.version.FWR.
        EXPECT_EQ(downloadUrl(QStringLiteral("KorvaneDA"), r, true), url);
        EXPECT_EQ(downloadPath(QStringLiteral("/d"), QStringLiteral("PAVO"), r.version(), true),
                  QStringLiteral("/d/PAVO.1B.00.FWR"));
    }
}

// The software address uses download.php, the folder field and code.version.exe, with the version
// stripped of its blanks. Local software names turn blanks in the product name into underscores
// and end in _Setup.exe, firmware names are name.version.FWR, and the notes file keeps the blanks.
TEST(KindlerDescriptions, LocalNamesAndDownloadAddresses)
{
    const Release r = parseRelease(QStringLiteral(" 1.1.0 |2026-12-01|rel110|n|100"));
    EXPECT_EQ(downloadUrl(QStringLiteral("KCI101beta"), r, false),
              QStringLiteral("https://updates.korvane.example/download.php?f=/rel110/KCI101beta.1.1.0.exe"));
    const Release f = parseRelease(QStringLiteral("1B.00|2026-12-01|fw1b|n|notes"));
    EXPECT_EQ(downloadUrl(QStringLiteral("KorvaneDA"), f, true),
              QStringLiteral("https://updates.korvane.example/download2.php?f=/fw1b/KorvaneDA.1B.00.FWR"));
    EXPECT_EQ(downloadPath(QStringLiteral("/d"), QStringLiteral("Korvane Keelbook"), QStringLiteral("1.1.0"), false),
              QStringLiteral("/d/Korvane_Keelbook_1.1.0_Setup.exe"));
    EXPECT_EQ(downloadPath(QStringLiteral("/d"), QStringLiteral("PAVO"), QStringLiteral("1B.00"), true),
              QStringLiteral("/d/PAVO.1B.00.FWR"));
    EXPECT_EQ(notesPath(QStringLiteral("/d"), QStringLiteral("Korvane Keelbook"), QStringLiteral("1.1.0")),
              QStringLiteral("/d/Korvane Keelbook.1.1.0.Release.txt"));
}

// The layout follows the exact language id, not its column. 6000 uses texts 41 and 43 with no
// product name, titled 22 for software. 5000 software is titled 1 and puts the name between 13 and
// 42, with no second line. Other ids, 5999 included though it reads column 1, put the name between
// 34 and 42, then CR LF and 43. Firmware is always titled 44.
TEST_F(UpdateCheckTest, QuestionLayoutsByLanguageAndKind)
{
    const QString crlf = QStringLiteral("\r\n");
    // Texts are read from column 1, set by the fixture, so the expected strings and the question
    // use the same language.
    auto t = [](int id) { return KindlerModule::LoadText(id); };
    struct Case { qint32 language; bool firmware; QString title; QString text; };
    const Case cases[] = {
        {6000, false, t(22), t(41) + crlf + t(43)},
        {6000, true, t(44), t(41) + crlf + t(43)},
        {5000, false, t(1), t(13) + QStringLiteral("Korvane Keelbook ") + t(42)},
        {7000, true, t(44), t(34) + QStringLiteral(" PAVO ") + t(42) + crlf + t(43)},
        {5999, true, t(44), t(34) + QStringLiteral(" PAVO ") + t(42) + crlf + t(43)},
    };
    for (const Case& c : cases) {
        // Language times 10 plus the flag gives each row its own trace, 6000 firmware giving
        // 60001.
        SCOPED_TRACE(c.language * 10 + c.firmware);
        const Question q = newerReleaseQuestion(c.language, c.firmware,
                                                c.firmware ? QStringLiteral("PAVO") : QStringLiteral("Korvane Keelbook"));
        EXPECT_EQ(q.title, c.title);
        EXPECT_EQ(q.text, c.text);
        EXPECT_FALSE(q.title.isEmpty());
    }
}

// percentText shows whole percents without decimals and others with 15 significant digits, never
// goes above 100, and gives "0" when no size is expected. colourFor gives red up to 33, yellow
// from 33.33 and green from 66.67, and between 65 and 66 it keeps the colour it is handed.
// sizeText divides by 1024 and groups thousands: 150000 bytes give 146 KB, and 1048576000 give
// 1,024,000 KB.
TEST(KindlerDownloadList, PercentColourAndSizeOf150000Bytes)
{
    struct Case { qint64 received; qint64 expected; const char* percent; uint32_t colour; const char* size; };
    const Case cases[] = {
        {0, 150000, "0", HandOver::Red, "146 KB"},
        {49500, 150000, "33", HandOver::Red, "146 KB"},
        {50000, 150000, "33.3333333333333", HandOver::Yellow, "146 KB"},
        {98000, 150000, "65.3333333333333", HandOver::Yellow, "146 KB"},   // unchanged between 65 and 66
        {100000, 150000, "66.6666666666667", HandOver::Green, "146 KB"},
        {150000, 150000, "100", HandOver::Green, "146 KB"},
        {5000, 0, "0", HandOver::Red, "0 KB"},
        {300000, 150000, "100", HandOver::Green, "146 KB"},  // a figure below the file's size: never above 100
    };
    QString percent = QStringLiteral("0");
    uint32_t colour = HandOver::Red;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.received);
        // Percent and colour carry from row to row like the updates of one download; the row with
        // no expected size starts over from "0" and red.
        percent = HandOver::percentText(c.received, c.expected, c.expected ? percent : QStringLiteral("0"));
        colour = HandOver::colourFor(percent, c.expected ? colour : HandOver::Red);
        EXPECT_EQ(percent, QLatin1String(c.percent));
        EXPECT_EQ(colour, c.colour);
        EXPECT_EQ(HandOver::sizeText(c.expected), QLatin1String(c.size));
    }
    EXPECT_EQ(HandOver::sizeText(1048576000), QStringLiteral("1,024,000 KB"));
    // Straight from red to an unchanged colour between 65 and 66.
    EXPECT_EQ(HandOver::colourFor(QStringLiteral("65.3333333333333"), HandOver::Red), HandOver::Red);
}

TEST(KindlerHandOver, FlashwrightLineAndCallerTitle)
{
    // Both "+" and "_" become blanks.
    EXPECT_EQ(HandOver::callerWindowTitle(QStringLiteral("Korvane+Keelbook")), QStringLiteral("Korvane Keelbook"));
    EXPECT_EQ(HandOver::callerWindowTitle(QStringLiteral("Korvane_Keelbook")), QStringLiteral("Korvane Keelbook"));
    // The hand-over line joins file, token, title, language id and a last field with "|", so an
    // empty last field leaves a trailing bar.
    EXPECT_EQ(HandOver::flashwrightLine(QStringLiteral("/d/PAVO.1B.00.FWR"), QStringLiteral("tok"),
                                        QStringLiteral("Korvane Keelbook"), 6000, QString()),
              QStringLiteral("/d/PAVO.1B.00.FWR|tok|Korvane Keelbook|6000|"));
}

TEST(KindlerHandOver, AReleaseIsKeptOnlyWholeAndFromATrustedSource)
{
    testsupport::TempDir dir;
    const QUrl local(QStringLiteral("http://127.0.0.1:8080/download.php?f=/r/x.exe"));
    // Three records, 393 bytes; the 392-byte case cuts the last one short.
    const QByteArray records(131 * 3, 'r');
    struct Case {
        const char* name;
        QByteArray bytes;
        qint64 length;
        QUrl source;
        bool firmware;
        bool kept;
    };
    const Case cases[] = {
        {"https", QByteArray(1000, 'x'), 1000, QUrl(QStringLiteral("https://updates.korvane.example/a")), false, true},
        {"loopback", QByteArray(1000, 'x'), -1, local, false, true},
        {"ipv6 loopback", QByteArray(10, 'x'), 10, QUrl(QStringLiteral("http://[::1]:80/a")), false, true},
        {"plain http", QByteArray(1000, 'x'), 1000, QUrl(QStringLiteral("http://updates.korvane.example/a")), false,
         false},
        {"plain http by name", QByteArray(10, 'x'), 10, QUrl(QStringLiteral("http://localhost.evil.example/a")), false,
         false},
        {"short", QByteArray(999, 'x'), 1000, local, false, false},
        {"long", QByteArray(1001, 'x'), 1000, local, false, false},
        {"empty", QByteArray(), 0, local, false, false},
        {"whole records", records, records.size(), local, true, true},
        {"broken record", records.left(392), 392, local, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own file name in the shared folder, so a file kept by one row can't
        // satisfy another row's check.
        const QString path = dir.file(QString::fromLatin1(c.name));
        const QString why = HandOver::keepRelease(c.bytes, c.length, c.source, path, c.firmware);
        EXPECT_EQ(why.isEmpty(), c.kept) << why.toStdString();
        EXPECT_EQ(QFileInfo::exists(path), c.kept);
        if (c.kept) {
            EXPECT_EQ(QFileInfo(path).size(), c.bytes.size());
            EXPECT_EQ(QFileInfo(path).isExecutable(), !c.firmware);
        }
    }
}

TEST(KindlerHandOver, AnOlderLongerFileIsReplacedAndAFailedWriteKeepsNothing)
{
    testsupport::TempDir dir;
    const QUrl local(QStringLiteral("http://127.0.0.1/a"));
    const QString path = dir.file(QStringLiteral("Korvane_Keelbook_1.1.0_Setup.exe"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(1500000, 'o'));
    }
    const QByteArray release(1000000, 'n');
    // The kept release replaces the whole old file, so none of the older 1.5 MB file's tail
    // survives the 1 MB write, as the read-back shows.
    EXPECT_TRUE(HandOver::keepRelease(release, release.size(), local, path, false).isEmpty());
    QFile back(path);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), release);

    // Something in the way of the file (here a folder of that name) can't
    // be written over: refused, and nothing is made of it.
    const QString blocked = dir.file(QStringLiteral("PAVO.1B.00.FWR"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    EXPECT_FALSE(HandOver::keepRelease(QByteArray(131, 'r'), 131, local, blocked, true).isEmpty());
    EXPECT_TRUE(QFileInfo(blocked).isDir());
}

// Collects every text number the Kindler sources ask for and requires a non-empty row for each in
// all eight language columns.
TEST_F(UpdateCheckTest, EveryTextNumberUsedHasARowInEveryLanguage)
{
    QSet<int> used;
    const QDir source(testsupport::sourceDir() + QStringLiteral("/kindler"));
    // Group 1 catches T(n), LoadText(n) and t(n); groups 2 and 3 catch both numbers of a
    // conditional of the form "? n : m)".
    const QRegularExpression calls(QStringLiteral(R"(\b(?:T|LoadText|t)\((\d+)\)|\? (\d+) : (\d+)\))"));
    for (const QString& name : source.entryList({QStringLiteral("*.cpp")})) {
        QFile f(source.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = calls.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            for (int g = 1; g <= 3; ++g)
                if (!m.captured(g).isEmpty())
                    used.insert(m.captured(g).toInt());
        }
    }
    // 47 and 5033 must be among the numbers found, so a pattern or folder that matches nothing
    // fails here instead of passing over an empty set.
    EXPECT_TRUE(used.contains(47));
    EXPECT_TRUE(used.contains(5033));
    for (int column = 1; column <= 8; ++column) {
        // The shared column is changed here and put back to 1 by TearDown.
        Functions::LanguageIndex = column;
        for (int id : used)
            EXPECT_FALSE(KindlerModule::LoadText(id).isEmpty()) << "text " << id << " column " << column;
    }
}
