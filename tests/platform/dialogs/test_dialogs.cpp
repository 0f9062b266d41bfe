/*
 * Tests the dialogs functions in two modes. In scripted mode, queueFile and queuePrinter answers
 * are handed out in order and every call is recorded by asked(). In real mode, setScripted(false)
 * makes openFile, saveFile and printer show Qt dialogs, which whenModal inspects and then accepts
 * or rejects. The fixture runs clear() around each test and restores scripted mode afterwards. The
 * real-dialog tests check that each request field reaches the dialog, that accepting yields the
 * chosen path or true, and that rejecting yields an empty path or false.
 */
#include "platform/dialogs/Dialogs.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace dialogs;

using testsupport::whenModal;

namespace {

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override
    {
        // RealDialogsTest turns scripted mode off, so it is turned back on here; otherwise later
        // tests in the same process would open real dialogs.
        setScripted(true);
        clear();
    }
};

// mustExist decides the open dialog's file mode: true gives ExistingFile, false gives AnyFile, as
// the real-dialog tests check.
FileRequest logRequest(bool mustExist = true)
{
    FileRequest r;
    r.title = "Open a log";
    r.folder = "/logs";
    r.filter = "Keelbook logs (*.kbk)";
    r.mustExist = mustExist;
    return r;
}

TEST_F(DialogsTest, ScriptedAnswersAndRecord)
{
    queueFile("/logs/a.kbk");
    // An empty queued path is how a cancelled dialog is scripted; openFile hands it back as "".
    queueFile("");                // Cancel
    queueFile("/export/b.zxu");
    queuePrinter(true);
    queuePrinter(false);

    EXPECT_EQ(openFile(nullptr, logRequest()), "/logs/a.kbk");
    EXPECT_EQ(openFile(nullptr, logRequest(false)), "");
    FileRequest save{"Export", "/export", "ZXU files (*.zxu)", false, {}};
    EXPECT_EQ(saveFile(nullptr, save), "/export/b.zxu");
    EXPECT_TRUE(printer(nullptr, nullptr));
    EXPECT_FALSE(printer(nullptr, nullptr));
    // Nothing left: every dialog is cancelled.
    EXPECT_EQ(saveFile(nullptr, save), "");
    EXPECT_FALSE(printer(nullptr, nullptr));

    // Seven calls were made: five answered from the queues and two after they ran dry. Each one is
    // recorded in call order, cancelled ones included.
    const QList<Asked>& record = asked();
    ASSERT_EQ(record.size(), 7);
    const Asked::Kind kinds[] = {Asked::Open, Asked::Open, Asked::Save, Asked::Printer,
                                 Asked::Printer, Asked::Save, Asked::Printer};
    for (int i = 0; i < record.size(); ++i)
        EXPECT_EQ(record[i].kind, kinds[i]) << i;
    EXPECT_EQ(record[0].request.title, "Open a log");
    EXPECT_EQ(record[0].request.folder, "/logs");
    EXPECT_EQ(record[0].request.filter, "Keelbook logs (*.kbk)");
    EXPECT_TRUE(record[0].request.mustExist);
    EXPECT_FALSE(record[1].request.mustExist);
    EXPECT_EQ(record[2].request.filter, "ZXU files (*.zxu)");

    clear();
    EXPECT_TRUE(asked().isEmpty());
}

TEST_F(DialogsTest, ScriptedPathAndPrinterQueuesAreSeparate)
{
    // The printer answer is queued first yet is not consumed by openFile, which shows that each
    // kind of dialog has its own queue.
    queuePrinter(true);
    queueFile("/logs/a.kbk");
    EXPECT_EQ(openFile(nullptr, logRequest()), "/logs/a.kbk");
    EXPECT_TRUE(printer(nullptr, nullptr));
}

class RealDialogsTest : public DialogsTest {
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        setScripted(false);
        // reef.kbk must exist before the open dialog runs, because with mustExist the dialog only
        // accepts an existing file.
        QFile f(dir_.file("reef.kbk"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    FileRequest request(bool mustExist = true) const
    {
        FileRequest r = logRequest(mustExist);
        // The folder is pointed at the temporary directory so the dialog's starting directory can
        // be compared against it.
        r.folder = dir_.path();
        return r;
    }
    testsupport::TempDir dir_;
};

TEST_F(RealDialogsTest, OpenDialogTakesTheRequest)
{
    whenModal([this](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), "Open a log");
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog->directory().absolutePath(), QDir(dir_.path()).absolutePath());
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Keelbook logs (*.kbk)"});
        dialog->selectFile(dir_.file("reef.kbk"));
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(openFile(nullptr, request()), dir_.file("reef.kbk"));

    whenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(openFile(nullptr, request()), "");
    // Real dialogs add nothing to the record; only scripted calls are recorded.
    EXPECT_TRUE(asked().isEmpty());
}

TEST_F(RealDialogsTest, OpenDialogMayNameANewFile)
{
    whenModal([this](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
        dialog->selectFile(dir_.file("new.kbk"));
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(openFile(nullptr, request(false)), dir_.file("new.kbk"));
}

TEST_F(RealDialogsTest, SaveDialogAddsTheFiltersExtension)
{
    whenModal([this](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->defaultSuffix(), "kbk");
        dialog->selectFile(dir_.file("backup"));
        static_cast<QDialog*>(dialog)->accept();
    });
    // The default suffix comes from the filter's "*.kbk", so selecting "backup" returns
    // backup.kbk.
    EXPECT_EQ(saveFile(nullptr, request(false)), dir_.file("backup.kbk"));

    // A filter without a plain extension adds none.
    FileRequest any = request(false);
    // "*" names no plain extension, so the dialog gets no default suffix and "notes" comes back
    // unchanged.
    any.filter = "All files (*)";
    whenModal([this](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->defaultSuffix().isEmpty());
        dialog->selectFile(dir_.file("notes"));
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(saveFile(nullptr, any), dir_.file("notes"));
}

TEST_F(RealDialogsTest, PrinterDialog)
{
    QPrinter target;
    whenModal([&target](QWidget* w) {
        auto* dialog = qobject_cast<QPrintDialog*>(w);
        ASSERT_TRUE(dialog);
        // The print dialog works on the caller's QPrinter itself, so settings chosen in it land in
        // target.
        EXPECT_EQ(dialog->printer(), &target);
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_TRUE(printer(nullptr, &target));

    whenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_FALSE(printer(nullptr, &target));
}

} // namespace
