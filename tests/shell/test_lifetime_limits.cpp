// Lifetime numbers at and past the ends of the 32-bit range, from the start
// of the program: a log that can't be numbered is refused before it is
// written to; a run that would pass the top keeps every number.
#include "tests/shell/ShellFixture.h"

#include "tests/support/FileDigest.h"

using testsupport::fileDigest;

namespace {

// Writes the dives' lifetime numbers as they stand, past the column's type,
// as a log from elsewhere may hold them (numbers past the range, texts).
template <class Number>
void WriteLifetimeNumbers(const QString& path, const std::vector<long long>& ids, const std::vector<Number>& numbers)
{
    auto db = dao::Database::open(path);
    db->setTypedStorage(false);
    for (size_t i = 0; i < ids.size(); ++i)
        db->execute(
            QStringLiteral("UPDATE DIVEDATA SET LIFETIMEDIVENO = %1 WHERE DIVEID = %2").arg(numbers[i]).arg(ids[i]));
    db->close();
}

} // namespace

TEST_F(ShellTest, LifetimeNumbersPastTheRangeAreNamedAndNothingIsWrapped)
{
    struct Case {
        const char* what;
        std::vector<long long> numbers;  // of the dives, a day apart
        bool opens;
        QStringList prompts;             // texts, %1 filled with the named number
        QString named;
        QStringList after;               // the numbers once start-up is over
    };
    const std::vector<Case> cases = {
        {"a dive past the top", {2147483648LL, 2147483649LL}, false, {"9121", "9126", "230"}, "2147483648", {}},
        {"a dive past the bottom", {-2147483649LL, 1}, false, {"9121", "9126", "230"}, "-2147483649", {}},
        {"two dives at the top", {2147483647LL, 2147483647LL}, true, {"9120"}, "2147483648",
         {"2147483647", "2147483647"}},
        {"two dives from a step below the top", {2147483646LL, 2147483647LL}, true, {}, "", {"2147483646", "2147483647"}},
        {"three dives from the bottom", {-2147483648LL, 5, 5}, true, {}, "",
         {"-2147483648", "-2147483647", "-2147483646"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const QString path = LogFile(QStringLiteral("Diver.kbk"));
        WriteLifetimeNumbers(path, MakeLog(path, int(c.numbers.size())), c.numbers);
        SetReg(QStringLiteral("LastDiveLog"), path);
        const QByteArray before = fileDigest(path);
        for (const QString& p : c.prompts)
            msgbox::queueAnswer(p == QLatin1String("9120") || p == QLatin1String("9121") ? msgbox::OK : msgbox::No);

        EXPECT_EQ(Start(), c.opens);
        QStringList expected;
        for (const QString& p : c.prompts)
            expected << (p.startsWith(QLatin1String("912")) ? T(p.toInt()).arg(c.named) : T(p.toInt()));
        EXPECT_EQ(Prompts(), expected);
        if (!c.opens) {
            EXPECT_EQ(fileDigest(path), before) << "the refused log is not written to";
            continue;
        }
        QStringList numbers;
        auto rs = LogDatabase->openRecordset(QStringLiteral("Select LIFETIMEDIVENO from DIVEDATA ORDER BY DIVEDATE"));
        for (; !rs->eof(); rs->moveNext())
            numbers << rs->value(0).toString();
        EXPECT_EQ(numbers, c.after);
    }
}

// Lifetime numbers another program left odd: the first start numbers the
// dives from the smallest number there is (from 1 when none is a number),
// and a second start with nothing changed writes no number again.
TEST_F(ShellTest, OddLifetimeNumbersAreNumberedOnceOnly)
{
    struct Case {
        const char* what;
        std::vector<QString> numbers; // SQL literals of the dives, a day apart
        QStringList after; // the numbers once start-up is over
    };
    const std::vector<Case> cases = {
        {"one negative among them", {"101", "102", "-5", "104"}, {"-5", "-4", "-3", "-2"}},
        {"fractions", {"7.75", "8.5", "3.25"}, {"3", "4", "5"}},
        {"texts and a number", {"'abc'", "'x'", "12", "NULL"}, {"12", "13", "14", "15"}},
        {"texts only", {"'abc'", "'x'", "NULL"}, {"1", "2", "3"}},
        {"bytes only", {"X'00'", "X'FF01'"}, {"1", "2"}},
        {"none", {"NULL", "NULL"}, {"1", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const QString path = LogFile(QStringLiteral("Diver.kbk"));
        WriteLifetimeNumbers(path, MakeLog(path, int(c.numbers.size())), c.numbers);
        SetReg(QStringLiteral("LastDiveLog"), path);
        const auto numbers = [&] {
            QStringList out;
            auto db = dao::Database::open(path, false, true);
            auto rs = db->openRecordset(QStringLiteral("Select LIFETIMEDIVENO from DIVEDATA ORDER BY DIVEDATE"),
                                        dao::RecordsetType::Snapshot);
            for (; !rs->eof(); rs->moveNext())
                out << rs->value(0).toStringOr(QStringLiteral("Null"));
            db->close();
            return out;
        };
        ASSERT_TRUE(Start());
        EXPECT_EQ(Prompts(), QStringList());
        EXPECT_EQ(numbers(), c.after);
        EXPECT_EQ(BaseLTDN, c.after.front().toInt());

        window.reset();
        ResetShared();
        msgbox::clear();
        const QByteArray before = fileDigest(path);
        ASSERT_TRUE(Start());
        EXPECT_EQ(BaseLTDN, c.after.front().toInt());
        window.reset();
        ResetShared();
        EXPECT_EQ(fileDigest(path), before) << "the second start wrote to the log";
    }
}
