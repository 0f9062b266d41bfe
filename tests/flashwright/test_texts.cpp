// Every text number Flashwright's code asks for has a row in Flashwright.lng,
// in each of its eight language columns.
#include "flashwright/Functions.h"
#include "flashwright/Resources.h"
#include "platform/paths/Paths.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

TEST(Texts, EveryNumberUsedHasARowInEveryLanguage)
{
    // Collects every text number the scan finds, each number once.
    QSet<int> used;
    const QDir source(testsupport::sourceDir() + QStringLiteral("/flashwright"));
    // Matches T(n) and LoadText(n) calls, and three-digit ternaries; "ok ? 786 : 815" adds both
    // 786 and 815.
    const QRegularExpression calls(QStringLiteral(R"((?:\bT|LoadText)\((\d+)\)|\? (\d{3}) : (\d{3}))"));
    // Matches brace lists of three-digit numbers such as "{640, 641}", each split on ", ".
    const QRegularExpression lists(QStringLiteral(R"(\{(\d{3}(?:, \d{3})+)\})"));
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
        for (auto it = lists.globalMatch(text); it.hasNext();)
            for (const QString& n : it.next().captured(1).split(QStringLiteral(", ")))
                used.insert(n.toInt());
    }
    // Guards against a scan that finds little or nothing and would pass with nothing checked.
    ASSERT_GT(used.size(), 40);
    const QString lng = QDir(paths::programFolder()).filePath(QStringLiteral("Flashwright.lng"));
    ASSERT_TRUE(Functions::OpenLanguageFile(lng, FwResources::LoadResString(10001)));
    for (int column = 1; column <= 8; ++column) {
        Functions::LanguageIndex = column;
        for (int id : used)
            EXPECT_FALSE(Functions::LoadText(id).isEmpty()) << "text " << id << " column " << column;
    }
    // Column 9 lies past the file's last column; the index and language file are reset afterwards
    // so later tests start from column 1 with no file open.
    Functions::LanguageIndex = 9;
    EXPECT_TRUE(Functions::LoadText(820).isEmpty()) << "a column the file lacks reads as no text";
    Functions::LanguageIndex = 1;
    Functions::CloseLanguageDB();
}
