// Every text number the code asks for must have a row in the texts file, or the
// diver sees an empty caption or message.
#include "tests/support/TestSupport.h"
#include "tools/kbdata/TextTable.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

TEST(TextNumbers, EveryNumberUsedHasARow)
{
    const QString root = testsupport::sourceDir();
    QString error;
    const auto table = kbdata::readTextTable(root + "/resources/texts/keelbook.tsv", &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QSet<int> known;
    for (const auto& r : table.rows)
        known.insert(r.id);

    static const QRegularExpression use(R"(GetText\(\s*(\d+)\s*\))");
    const QStringList folders = {"common", "logdb", "shell", "dive", "devicelink", "decoders", "dcsettings",
                                 "profile", "queries", "people", "places", "printing", "import", "export"};
    QStringList missing;
    for (const QString& folder : folders) {
        QDirIterator it(root + "/" + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = use.globalMatch(text); m.hasNext();) {
                const int n = m.next().captured(1).toInt();
                if (!known.contains(n))
                    missing << QString("%1 (%2)").arg(n).arg(path.mid(root.size() + 1));
            }
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << "texts without a row: " << missing.join(", ").toStdString();
}
