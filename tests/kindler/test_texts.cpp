// Every text number Kindler asks for has a row in its texts file, or the
// diver sees an empty caption or message. The sources are read as text:
// the numbers written in a call (a conditional's branches too) and those
// the functions that pick a message's number return.
#include "flashwright/Functions.h"
#include "kindler/KindlerModule.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The text between the parenthesis that opens at `open` and its match.
QString argumentAt(const QString& source, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < source.size(); ++i) {
        if (source[i] == QLatin1Char('('))
            ++depth;
        else if (source[i] == QLatin1Char(')') && --depth == 0)
            return source.mid(open + 1, i - open - 1);
    }
    return QString();
}

// The body of the function whose opening brace is at `open`.
QString bodyAt(const QString& source, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < source.size(); ++i) {
        if (source[i] == QLatin1Char('{'))
            ++depth;
        else if (source[i] == QLatin1Char('}') && --depth == 0)
            return source.mid(open, i - open + 1);
    }
    return QString();
}

} // namespace

TEST(KindlerTexts, EveryNumberUsedHasARow)
{
    static const QRegularExpression call(QStringLiteral(R"(\b(?:T|LoadText)\()"));
    static const QRegularExpression number(QStringLiteral(R"(\b(\d+)\b)"));
    static const QRegularExpression textFunction(QStringLiteral(R"(\bint\s+\w+::\w+Text\([^)]*\)[^{;]*\{)"));
    static const QRegularExpression returned(QStringLiteral(R"(\breturn\s+(\d+)\s*;)"));
    static const QRegularExpression picked(QStringLiteral(R"(^\w+Text\()"));
    // Arguments that carry a number from elsewhere: the helpers' own
    // parameter, and the local a picked number is kept in.
    const QStringList passedOn = {QStringLiteral("id"), QStringLiteral("text")};

    QMap<int, QStringList> used;
    QStringList unresolved;
    const QDir folder(testsupport::sourceDir() + QStringLiteral("/kindler"));
    const QStringList files = folder.entryList({QStringLiteral("*.cpp")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString source = QString::fromUtf8(file.readAll());
        for (auto calls = call.globalMatch(source); calls.hasNext();) {
            const QRegularExpressionMatch c = calls.next();
            const QString argument = argumentAt(source, c.capturedEnd() - 1).trimmed();
            if (argument.startsWith(QLatin1String("int")))
                continue; // the helper's own declaration
            // Of a conditional, only its branches are numbers of texts.
            const QString branches = argument.section(QLatin1Char('?'), -1);
            bool any = false;
            for (auto numbers = number.globalMatch(branches); numbers.hasNext();) {
                used[numbers.next().captured(1).toInt()] << name;
                any = true;
            }
            if (!any && !passedOn.contains(argument) && !picked.match(argument).hasMatch())
                unresolved << name + QStringLiteral(": ") + argument;
        }
        for (auto functions = textFunction.globalMatch(source); functions.hasNext();) {
            const QRegularExpressionMatch f = functions.next();
            const QString body = bodyAt(source, f.capturedEnd() - 1);
            for (auto numbers = returned.globalMatch(body); numbers.hasNext();)
                used[numbers.next().captured(1).toInt()] << name;
        }
    }
    EXPECT_TRUE(unresolved.isEmpty()) << unresolved.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(used.contains(66)) << "the scan finds the numbers";

    Functions::LanguageIndex = 1;
    ASSERT_TRUE(KindlerModule::OpenLanguageDB());
    QStringList missing;
    for (auto it = used.cbegin(); it != used.cend(); ++it)
        if (KindlerModule::LoadText(it.key()).isEmpty())
            missing << QStringLiteral("%1 (%2)").arg(it.key()).arg(it.value().join(QStringLiteral(", ")));
    EXPECT_TRUE(missing.isEmpty()) << "texts without a row: " << missing.join(QStringLiteral("; ")).toStdString();
}
