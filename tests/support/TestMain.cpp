// Shared main of every test program: a QApplication (offscreen), a pinned
// locale, a private home and registry folder, scripted boxes and dialogs, and
// an end-of-program hook that unwinds instead of quitting.
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <gtest/gtest.h>

namespace {
// Each test starts with empty queues and records of boxes, dialogs and started programs.
class FreshRecords : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { testsupport::clearRecords(); }
};
} // namespace

int main(int argc, char** argv)
{
    // The same surroundings whether ctest or a developer starts the program.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    qputenv("LC_ALL", "C.UTF-8");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The application looks for the run-time folder as it starts: the
    // process's own folders are made first (named after the program, as
    // the application would name them), so it never reaches for the user's
    // shared one.
    QCoreApplication::setApplicationName(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName());
    testsupport::installIsolation();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRecords);
    return RUN_ALL_TESTS();
}
