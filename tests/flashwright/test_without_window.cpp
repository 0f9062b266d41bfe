// What Flashwright does without a window: the firmware file reader, the model
// check, the clock record, the report code and the look-up reply, the ring's
// extent and the backup file.
#include "flashwright/CommModule.h"
#include "flashwright/FirmwareFile.h"
#include "flashwright/Functions.h"
#include "flashwright/OSVersion.h"
#include "flashwright/ProfileStore.h"
#include "flashwright/Report.h"
#include "flashwright/Shared.h"
#include "tests/support/FwWriter.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

#include <vector>

using FirmwareFile::Status;
using fwfile::Layout;

namespace {

// Each test starts from cleared shared state. `read` writes a recipe to a file in the fixture's
// temporary directory and hands that path to `FirmwareFile::Read`. `Read` leaves its findings in
// shared globals such as `FwModelId` and `CodeBlock2`, which the tests then check.
class FirmwareFileTest : public ::testing::Test {
protected:
    // `Read` stores its results in shared globals, so without this reset a value left by an
    // earlier test could pass a check that this test's file never set.
    void SetUp() override { ResetShared(); }
    // Every call writes the same f.FWR, replacing the last recipe. A failed write is only an
    // `EXPECT`, so `Read` still runs, and the status check that follows shows what it made of the
    // file.
    FirmwareFile::Result read(const fwfile::Recipe& recipe)
    {
        const QString path = dir.file(QStringLiteral("f.FWR"));
        EXPECT_TRUE(fwfile::write(path, recipe));
        return FirmwareFile::Read(path);
    }
    // The directory belongs to the fixture, so the files written in it last for the whole test.
    testsupport::TempDir dir;
};

TEST_F(FirmwareFileTest, TheThreeLayoutsGiveTheirFieldsAndPages)
{
    for (Layout layout : {Layout::Block1Only, Layout::Block2Only, Layout::BothBlocks}) {
        SCOPED_TRACE(int(layout));
        // The fixture resets once per test, not once per layout. Resetting here means a layout
        // without block 2 is checked against zeros, not against the block 2 values the previous
        // layout left behind.
        ResetShared();
        fwfile::Recipe s = fwfile::demoRecipe(6865, layout);
        // The three version fields get distinct values, so a field read into the wrong global
        // fails its check instead of matching by chance.
        s.version = 7;
        s.readVersion = 12;
        s.memoryPages = 1024;
        const auto r = read(s);
        ASSERT_EQ(r.status, Status::Ok);
        EXPECT_EQ(FwModelId, 6865);
        EXPECT_EQ(FwRevision, QByteArray("1B"));
        EXPECT_EQ(FwMemoryPages, 1024);
        EXPECT_EQ(FwModelName, QByteArray("PAVO"));
        EXPECT_EQ(FwIdName, QByteArray("KORVPAV"));
        EXPECT_EQ(FwVersion, 7);
        EXPECT_EQ(FwMinRevision, QByteArray("1A"));
        EXPECT_EQ(FwReadVersion, 12);
        EXPECT_EQ(int(FileLayout), int(layout));
        // A block the layout leaves out must come back as zero pages, a zero sum and, for block 2,
        // a zero tail. The 4 and 3 page counts are the ones `demoRecipe` writes.
        const bool b1 = layout != Layout::Block2Only;
        const bool b2 = layout != Layout::Block1Only;
        EXPECT_EQ(Block1Pages, b1 ? 4 : 0);
        EXPECT_EQ(Block1Sum, b1 ? fwfile::blockSum(s.block1) : 0);
        EXPECT_EQ(Block2Pages, b2 ? 3 : 0);
        EXPECT_EQ(Block2Sum, b2 ? fwfile::blockSum(s.block2) : 0);
        EXPECT_EQ(Block2Tail, b2 ? 0x1234 : 0);
        if (b2) {
            // Page 2 of block 2: address, unscrambled bytes, mask byte.
            const fwfile::Page& p = s.block2[1];
            EXPECT_EQ(CodeBlock2[1][0], p.address);
            // An `ASSERT` inside the loop stops at the first wrong byte instead of reporting up to
            // 128 failures.
            for (int i = 0; i < 128; ++i)
                ASSERT_EQ(CodeBlock2[1][size_t(i + 1)], quint8(p.bytes[i]));
            EXPECT_EQ(CodeBlock2[1][129], p.mask);
        }
    }
}

TEST_F(FirmwareFileTest, ASelectorMatchingBothCountsIsBlockOneAndTheMiddleRecordIsSkipped)
{
    fwfile::Recipe s = fwfile::demoRecipe(6865, Layout::BothBlocks);
    // A filler of 131 bytes between the blocks is passed over. 131 is the length of one record, as
    // the short-file case (131 × 3 + 40) and the spare-records tail (262 for two) also count it.
    s.between = QByteArray(131, '\xFF');
    EXPECT_EQ(read(s).status, Status::Ok);
    EXPECT_EQ(FileLayout, FileLayoutKind::BothBlocks);

    fwfile::Recipe same = fwfile::demoRecipe(6865, Layout::BothBlocks);
    // Block 2 gets 4 pages, the same count as block 1. A selector of 4 then fits both blocks, and
    // the reader takes it as a file with block 1 only.
    same.block2 = fwfile::makePages(4, 0x400, 3);
    same.selector = 4;
    ResetShared();
    // Only the layout matters here, so the status is not checked.
    read(same);
    EXPECT_EQ(FileLayout, FileLayoutKind::Block1Only);
}

TEST_F(FirmwareFileTest, TheReadersFailures)
{
    struct Case {
        const char* name;
        std::function<void(fwfile::Recipe&)> change;
        Status status;
        int code;
    };
    // A `code` of 0 means the failure carries no code beyond its status. When both names are empty
    // the code is 5, the identification name's code, not 4. For sum errors, a file with one block
    // reports `SumError1` whichever block it holds, while a file with both blocks tells them apart
    // as `SumError2` and `SumError3`.
    const Case cases[] = {
        {"no model name", [](fwfile::Recipe& s) { s.modelName.clear(); }, Status::ReadFailed, 4},
        {"no identification name", [](fwfile::Recipe& s) { s.idName.clear(); }, Status::ReadFailed, 5},
        {"both names empty", [](fwfile::Recipe& s) { s.modelName.clear(); s.idName.clear(); }, Status::ReadFailed, 5},
        {"a name without its end", [](fwfile::Recipe& s) { s.unterminatedName = true; }, Status::ReadFailed, 0},
        {"block sum, one block", [](fwfile::Recipe& s) { s.block1Sum = 1; }, Status::SumError1, 0},
        {"block sum, block 2 only",
         [](fwfile::Recipe& s) { s = fwfile::demoRecipe(6865, Layout::Block2Only); s.block2Sum = 1; }, Status::SumError1, 0},
        {"block 1 of two",
         [](fwfile::Recipe& s) { s = fwfile::demoRecipe(6865, Layout::BothBlocks); s.block1Sum = 9; }, Status::SumError2, 0},
        {"block 2 of two",
         [](fwfile::Recipe& s) { s = fwfile::demoRecipe(6865, Layout::BothBlocks); s.block2Sum = 9; }, Status::SumError3, 0},
        {"short file", [](fwfile::Recipe& s) { s.cutTo = 131 * 3 + 40; }, Status::ReadFailed, 0},
        {"more than 1024 pages", [](fwfile::Recipe& s) { s.block1Count = 1025; }, Status::ReadFailed, 0},
        {"an address of 0x8000",
         [](fwfile::Recipe& s) { s.block1[2].address = 0x8000; }, Status::ReadFailed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed read can still leave fields set, so each case starts from cleared globals.
        ResetShared();
        // Each case edits a fresh recipe. Some cases replace it outright with a recipe of another
        // layout.
        fwfile::Recipe s = fwfile::demoRecipe(6865);
        c.change(s);
        const auto r = read(s);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.failCode, c.code);
    }
    // A file that was never written gives `Missing`, which is distinct from `ReadFailed` for a
    // file that exists but is bad.
    EXPECT_EQ(FirmwareFile::Read(dir.file(QStringLiteral("none.FWR"))).status, Status::Missing);
}

TEST_F(FirmwareFileTest, BytesATransferOrAServerAddsAfterTheRecordsAreNotRead)
{
    // Each layout's file as a server or a download may hand it on: with a
    // line end added, padded to a block, with records to spare, or named in
    // lower case. The records the header names read the same.
    struct Case {
        const char* what;
        const char* name;
        QByteArray tail;
    };
    const Case cases[] = {
        {"as written", "f.FWR", {}},
        {"a line feed after the last record", "f.FWR", "\n"},
        {"CR LF after the last record", "f.FWR", "\r\n"},
        {"padded with zeros to 4 KiB", "f.FWR", QByteArray(4096, '\0')},
        {"two spare records of 0xFF", "f.FWR", QByteArray(262, '\xFF')},
        {"a lower-case name", "f.fwr", {}},
    };
    for (Layout layout : {Layout::Block1Only, Layout::Block2Only, Layout::BothBlocks}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(int(layout)) + " " + c.what);
            ResetShared();
            const fwfile::Recipe s = fwfile::demoRecipe(6865, layout);
            const QString path = dir.file(QString::fromLatin1(c.name));
            ASSERT_TRUE(fwfile::write(path, s));
            {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::Append));
                // An empty tail writes 0 bytes, and the check still holds because `write` returns
                // 0 as well.
                ASSERT_EQ(f.write(c.tail), c.tail.size());
            }
            const auto r = FirmwareFile::Read(path);
            ASSERT_EQ(r.status, Status::Ok);
            EXPECT_EQ(FwModelName, QByteArray("PAVO"));
            EXPECT_EQ(int(FileLayout), int(layout));
            EXPECT_EQ(Block1Sum, layout != Layout::Block2Only ? fwfile::blockSum(s.block1) : 0);
            EXPECT_EQ(Block2Sum, layout != Layout::Block1Only ? fwfile::blockSum(s.block2) : 0);
            // Removing the file means each case starts with no file at all. On a filesystem that
            // ignores case, f.fwr and f.FWR are the same file.
            QFile::remove(path);
        }
    }
}

TEST_F(FirmwareFileTest, AnEmptyBlockPassesAndMaskByteZeroLeavesBytesAsStored)
{
    fwfile::Recipe s = fwfile::demoRecipe(6865);
    // A single page with a mask of 0: its first stored byte comes back unchanged in
    // `CodeBlock1[0][1]`.
    s.block1 = fwfile::makePages(1, 0, 5);
    s.block1[0].mask = 0;
    EXPECT_EQ(read(s).status, Status::Ok);
    EXPECT_EQ(CodeBlock1[0][1], quint8(s.block1[0].bytes[0]));
    s.block1.clear();
    // The reset clears `Block1Pages` from the first read, so the zero checked below can only come
    // from the empty block.
    ResetShared();
    EXPECT_EQ(read(s).status, Status::Ok);
    EXPECT_EQ(Block1Pages, 0);
}

TEST(MatchModel, IdentificationTexts)
{
    struct Case { const char* id; bool match; const char* revision; int first; };
    // `revision` is the part that starts with V, without the V; with four parts the third part is
    // the one taken. A failed match leaves the revision empty and `first` at 0, which is what
    // `ResetShared` leaves there.
    const Case cases[] = {
        {"KORVPAV V1A 0512", true, "1A", 0x100},
        {"korvpav  V1C  0512", true, "1C", 0x100},  // double blanks fold; any case
        {"KORVPAV 0512 V2B 1", true, "2B", 0x100},  // four parts: the third
        {"KORVPAV V1A", false, "", 0},               // fewer than three parts
        {"KOSELLIX V1A 0512", false, "", 0},         // not the file's device
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ResetShared();
        // `MatchModel` compares the text against `FwIdName`, which a firmware read would normally
        // have set.
        FwIdName = "KORVPAV";
        QString id = QString::fromLatin1(c.id);
        EXPECT_EQ(Functions::MatchModel(id), c.match);
        EXPECT_EQ(DeviceRevision, QByteArray(c.revision));
        EXPECT_EQ(ProfileFirstBlock, c.first);
        if (c.match) {
            // A match on this device also sets the tail gap to 0x33.
            EXPECT_EQ(ProfileTailGap, 0x33);
        }
    }
    ResetShared();
    // A different device name gives a different first block, 0x10 instead of 0x100.
    FwIdName = "KOSELLIX";
    QString id = QStringLiteral("KOSELLIX V1A 0512");
    EXPECT_TRUE(Functions::MatchModel(id));
    EXPECT_EQ(ProfileFirstBlock, 0x10);
}

TEST(Link, LongAndLateRepliesStayWithinTheBuffers)
{
    // `CommModule`'s state is static, so it is reset before the test sets a command, an expected
    // count and the reply that arrives.
    CommModule::Reset();
    CommModule::CurrentCommand = 0x84;
    CommModule::BytesExpected = 18;
    // 5000 bytes arrive where 18 were expected. The received count and the buffer both stop at
    // `ReplyBound`, and the reply is marked complete.
    CommModule::OnReceive(QByteArray(5000, 'x'));
    EXPECT_TRUE(CommModule::ReplyComplete);
    EXPECT_EQ(CommModule::BytesReceived, CommModule::ReplyBound);
    EXPECT_EQ(CommModule::ReplyBuffer.size(), CommModule::ReplyBound);
    // A reply after its command completed is dropped.
    CommModule::OnReceive(QByteArray(300, 'y'));
    EXPECT_EQ(CommModule::ReplyBuffer.size(), CommModule::ReplyBound);
    CommModule::CurrentCommand = 0xB4;
    // The received count is zeroed by hand instead of through `Reset`, so the second command
    // starts counting from zero.
    CommModule::BytesReceived = 0;
    CommModule::BytesExpected = 129;
    // For command 0xB4 the reply fills `PageBuffer` instead of `ReplyBuffer`, and 601 bytes are
    // again cut to `ReplyBound`.
    CommModule::OnReceive(QByteArray(1, char(0x5A)) + QByteArray(600, 'z'));
    EXPECT_EQ(CommModule::PageBuffer.size(), CommModule::ReplyBound);
}

TEST(ClockRecord, BytesForTheGivenTimes)
{
    // The whole record is compared once. The next two calls share a date and a third argument and
    // differ only in the time, and only byte 5 is checked for them.
    EXPECT_EQ(CommModule::ClockRecord(QStringLiteral("12/31/26"), QStringLiteral("23:05:09"), 233),
              QByteArray::fromHex("263112090591E900F1"));
    EXPECT_EQ(quint8(CommModule::ClockRecord(QStringLiteral("01/02/27"), QStringLiteral("12:00:00"), 233)[5]), 0x92);
    EXPECT_EQ(quint8(CommModule::ClockRecord(QStringLiteral("01/02/27"), QStringLiteral("00:30:00"), 233)[5]), 0x00);
}

TEST(Report, TheWorkedExampleAndTheLookUpReply)
{
    // 69 22 69 86 105 64 5 68 69 3 71 1 87
    EXPECT_EQ(Report::Code(6865, 12345, QStringLiteral("1A.05"), "1B", 3), QStringLiteral("451645566940054445034701" "57"));
    // The address is the text between the first and second "=". Text with no "=" gives an empty
    // string.
    EXPECT_EQ(Report::RegisteredAddress("user=diver@example.org=x\r\n"), QStringLiteral("diver@example.org"));
    EXPECT_EQ(Report::RegisteredAddress("nothing here"), QString());
    // The last byte is never converted, so a closing "=" is lost.
    EXPECT_EQ(Report::RegisteredAddress("a=b="), QString());
    // The lone byte 0xE9 is read as Latin-1 é, the CR LF pair comes out as two CR LF pairs, and
    // the last byte, "!", is dropped.
    EXPECT_EQ(Functions::MyStrConv("a\r\nb\xE9!"), QStringLiteral("a\r\n\r\nb\u00E9"));
    // The same text as editors save it in UTF-8, with and without the mark.
    EXPECT_EQ(Functions::MyStrConv("a\r\nb\xC3\xA9!"), QStringLiteral("a\r\n\r\nb\u00E9"));
    EXPECT_EQ(Functions::MyStrConv("\xEF\xBB\xBF" "a\r\nb\xC3\xA9!"), QStringLiteral("a\r\n\r\nb\u00E9"));
    // Here the dropped last byte is the line feed, so nothing of the line end is left.
    EXPECT_EQ(Functions::MyStrConv("\xEF\xBB\xBF" "a=b=c\n"), QStringLiteral("a=b=c"));
    EXPECT_EQ(OSVersion::HexByte(10), QStringLiteral("0A"));
    // `HexByte` pads to at least two digits but does not cut longer values: 256 gives three
    // digits.
    EXPECT_EQ(OSVersion::HexByte(256), QStringLiteral("100"));
}

TEST(ProfileStore, SerialPointersAndRingExtent)
{
    ResetShared();
    QByteArray page0(128, '\0');
    page0[10] = 0x01;
    page0[11] = 0x23;
    page0[12] = 0x45;
    // Bytes 10 to 12 are read as decimal digit pairs: 01 23 45 gives 12345.
    EXPECT_EQ(ProfileStore::SerialOf(page0), 12345);
    // The backup name is the model, then the serial padded to six digits, then .bin.
    EXPECT_TRUE(ProfileStore::BackupPathFor(6865, 42).endsWith(QStringLiteral("/6865.000042.bin")));

    // Bytes 72-75 = 00 10 00 18 on both sizes; a wrapped ring; pointers past the table.
    ProfileFirstBlock = 0x100;
    ProfileTailGap = 0x33;
    FwMemoryPages = 512;
    // The same bytes 00 18 give 0x180 with 512 memory pages and 0x1800 with 1024, so the page
    // count changes how a pointer is scaled.
    EXPECT_EQ(ProfileStore::DecodePointer(0x00, 0x10, 512), 0x100);
    EXPECT_EQ(ProfileStore::DecodePointer(0x00, 0x18, 512), 0x180);
    ASSERT_TRUE(ProfileStore::SetRingExtent(0x100, 0x180));
    EXPECT_EQ(ProfilePageCount, 17);
    // A start past the end is taken as a wrapped ring and accepted, not rejected. It sets both the
    // end and the page count.
    ASSERT_TRUE(ProfileStore::SetRingExtent(0x200, 0x1FF));
    EXPECT_EQ(ProfileEnd, 4045);
    EXPECT_EQ(ProfilePageCount, 474);
    FwMemoryPages = 1024;
    EXPECT_EQ(ProfileStore::DecodePointer(0x00, 0x18, 1024), 0x1800);
    ASSERT_TRUE(ProfileStore::SetRingExtent(0x1000, 0x1800));
    EXPECT_EQ(ProfilePageCount, 737);
    // An extent of more than 1024 pages makes `SetRingExtent` return false.
    EXPECT_FALSE(ProfileStore::SetRingExtent(0x1000, 0x2300)) << "more than 1024 pages";
}

TEST(ProfileStore, BackupFilesByModelAndLength)
{
    testsupport::TempDir dir;
    for (const char* model : {"PAVO", "QXJ"}) {
        SCOPED_TRACE(model);
        ResetShared();
        FwModelName = model;
        BackupPath = dir.file(QStringLiteral("b.bin"));
        // The byte after the sixteen is stored as given. The layout test's 0xA7 is not the total
        // of the bytes before it, yet it still reads back unchanged.
        PointerBlock = QByteArray::fromHex("000102030405060708090A0B0C0D0E0F78");
        Page0Rows.clear();
        for (int r = 0; r < 8; ++r)
            Page0Rows += QByteArray(16, char(r + 1)) + char(16 * (r + 1));
        Block14Copy = QByteArray(16, '\x0E') + char(0xE0);
        SerialDigits = ProfileStore::DigitsRecord(12345);
        // The first cells and the last page's last cell, [1023][129], take a value above 127 and a
        // negative one, so each must survive as a signed 16-bit value.
        ProfilePages[0][0] = 0;
        ProfilePages[0][1] = 200;
        ProfilePages[1023][129] = -3;
        ASSERT_TRUE(ProfileStore::WriteBackup());
        // Pages take 1024 × 130 cells × 2 bytes, which is 266240 bytes. PAVO puts them after 34
        // bytes of header, giving 266274. QXJ's header is 187 bytes, because it adds page 0's
        // eight rows of 17 bytes and block 14's 17 bytes, giving 266427.
        EXPECT_EQ(QFile(BackupPath).size(), FwModelName == "QXJ" ? 266427 : 266274);
        // The rows are kept before `ResetShared` clears them. Only QXJ's file holds page 0's rows,
        // so only QXJ's rows are compared.
        const QByteArray rows = Page0Rows;
        ResetShared();
        FwModelName = model;
        BackupPath = dir.file(QStringLiteral("b.bin"));
        ASSERT_TRUE(ProfileStore::ReadBackup());
        EXPECT_EQ(SerialDigits.left(6), QByteArray::fromHex("000102030405"));
        EXPECT_EQ(ProfilePages[0][1], 200);
        EXPECT_EQ(ProfilePages[1023][129], -3);
        if (FwModelName == "QXJ") {
            EXPECT_EQ(Page0Rows, rows);
        }
        // A file of the wrong length is not read at all.
        QFile f(BackupPath);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("x");
        f.close();
        ProfilePages[0][1] = 7;
        // One extra byte makes the file the wrong length. The read fails and leaves cell [0][1] at
        // 7, so nothing was read into it.
        EXPECT_FALSE(ProfileStore::ReadBackup());
        EXPECT_EQ(ProfilePages[0][1], 7);
    }
}

// The backup file's bytes where its layout puts them, counted here by hand,
// not by the code that writes and reads it: a change of page or cell order,
// or of how page 0's rows are kept, would leave a file written before it
// unreadable or read into the wrong places.
TEST(ProfileStore, TheBackupFileHoldsEachValueAtItsFixedOffset)
{
    testsupport::TempDir dir;
    struct Byte {
        qint64 offset;
        quint8 value;
        const char* what;
    };
    struct Case {
        const char* model;
        std::vector<Byte> bytes;
    };
    // PAVO's file puts the pointer block at 0–16, the serial digits at 17–33 and the cells from
    // 34. QXJ's puts the pointer block at 0–16, page 0's rows at 17–152, block 14 at 153–169, the
    // serial digits at 170–186 and the cells from 187. Each cell is two bytes, low byte first. The
    // last cell, c = 129 and p = 1024, lands at 34 + 2 × 134143 = 266272.
    const Case cases[] = {
        {"PAVO",
         {
             {0, 0x10, "pointer block byte 0"},
             {16, 0xA7, "pointer block sum"},
             {17, 1, "serial digit 1"},
             {22, 6, "serial digit 6"},
             {34, 0xFE, "page 1 cell 0, low byte of -2"},
             {35, 0xFF, "page 1 cell 0, high byte of -2"},
             // Cell-major: cell c of page p (from 1) at 34 + 2 * (1024 c + p - 1).
             {34 + 2 * (1024 * 3 + 1), 0x34, "page 2 cell 3, low byte of 0x1234"},
             {34 + 2 * (1024 * 3 + 1) + 1, 0x12, "page 2 cell 3, high byte"},
             {34 + 2 * (1024 * 1 + 4), 0x80, "page 5 cell 1"},
             {266272, 0x02, "page 1024 cell 129, low byte of 0x0102: the file's last cell"},
             {266273, 0x01, "page 1024 cell 129, high byte"},
         }},
        {"QXJ",
         {
             {0, 0x10, "pointer block byte 0"},
             // Page 0's rows column by column: byte b of row r at 17 + 8 b + r.
             {17 + 8 * 0 + 0, 0x00, "row 0 byte 0"},
             {17 + 8 * 0 + 1, 0x10, "row 1 byte 0"},
             {17 + 8 * 5 + 2, 0x25, "row 2 byte 5"},
             {17 + 8 * 15 + 7, 0x7F, "row 7 byte 15"},
             {145 + 3, 0xC3, "row 3 sum"},
             {153, 0x0E, "block 14 byte 0"},
             {169, 0xE0, "block 14 sum"},
             {170, 1, "serial digit 1"},
             {187 + 2 * (1024 * 3 + 1), 0x34, "page 2 cell 3, low byte"},
             {266425, 0x02, "page 1024 cell 129, low byte"},
             {266426, 0x01, "page 1024 cell 129, high byte"},
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        ResetShared();
        FwModelName = c.model;
        BackupPath = dir.file(QStringLiteral("layout.bin"));
        PointerBlock = QByteArray::fromHex("100102030405060708090A0B0C0D0E0FA7");
        Page0Rows.clear();
        // Byte b of row r holds 16r + b, so row 2 byte 5 is 0x25 and row 7 byte 15 is 0x7F. Each
        // row's seventeenth byte, 0xC0 + r, is the one the file keeps at 145 + r.
        for (int r = 0; r < 8; ++r) {
            QByteArray row;
            for (int b = 0; b < 16; ++b)
                row += char(r * 16 + b);
            Page0Rows += row + char(0xC0 + r);
        }
        Block14Copy = QByteArray(16, '\x0E') + char(0xE0);
        // The record holds one digit per byte, so 123456 puts 1 at digit 1 and 6 at digit 6.
        SerialDigits = ProfileStore::DigitsRecord(123456);
        ProfilePages[0][0] = -2;
        ProfilePages[1][3] = 0x1234;
        ProfilePages[4][1] = 0x80;
        ProfilePages[1023][129] = 0x0102;
        ASSERT_TRUE(ProfileStore::WriteBackup());
        QFile f(BackupPath);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray file = f.readAll();
        f.close();
        for (const Byte& b : c.bytes) {
            SCOPED_TRACE(b.what);
            ASSERT_LT(b.offset, file.size());
            EXPECT_EQ(quint8(file[b.offset]), b.value);
        }

        // The other way: a file whose fixed bytes the test changed reads into
        // the fields they stand for.
        const qint64 pages = FwModelName == "QXJ" ? 187 : 34;
        // The low byte changes from 0x34 to 0x78 while the high byte 0x12 stays, giving 0x1278.
        file[pages + 2 * (1024 * 3 + 1)] = 0x78;  // page 2 cell 3: 0x1278
        file[pages + 2 * (1024 * 0 + 9)] = 0x05;  // page 10 cell 0
        file[FwModelName == "QXJ" ? 170 + 5 : 17 + 5] = 9;  // serial digit 6
        if (FwModelName == "QXJ")
            file[17 + 8 * 4 + 6] = char(0x99);  // row 6 byte 4
        QFile out(BackupPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file);
        out.close();
        // After the reset, every value checked can only have come from the file. The model and
        // path are set again because `ReadBackup` needs both.
        ResetShared();
        FwModelName = c.model;
        BackupPath = dir.file(QStringLiteral("layout.bin"));
        ASSERT_TRUE(ProfileStore::ReadBackup());
        EXPECT_EQ(ProfilePages[1][3], 0x1278);
        EXPECT_EQ(ProfilePages[9][0], 5);
        // Cell [0][0] was left alone in the file, and it still reads back as -2 with its sign.
        EXPECT_EQ(ProfilePages[0][0], -2);
        EXPECT_EQ(SerialDigits.left(6), QByteArray::fromHex("010203040509"));
        EXPECT_EQ(PointerBlock, QByteArray::fromHex("100102030405060708090A0B0C0D0E0FA7"));
        if (FwModelName == "QXJ") {
            EXPECT_EQ(quint8(Page0Rows[6 * 17 + 4]), 0x99);
            EXPECT_EQ(quint8(Page0Rows[2 * 17 + 5]), 0x25);
            // Row 3's seventeenth byte comes back from file offset 148 into the row's last place.
            EXPECT_EQ(quint8(Page0Rows[3 * 17 + 16]), 0xC3);
            EXPECT_EQ(Block14Copy, QByteArray(16, '\x0E') + char(0xE0));
        }
    }
}

} // namespace
