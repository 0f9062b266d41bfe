// The log files under hostile conditions: New Log ended at any statement,
// names no file can take, backup and restore targets that are not plain
// files, and dives whose values are Null or of the wrong type.
#include "tests/shell/ShellFixture.h"

TEST_F(ShellTest, DivesWithNullOrWrongTypeValuesShowBlankAndTheCursorBarAndCurrentDiveAgree)
{
    struct Case {
        const char* column;
        const char* value;   // SQL literal
        const char* statusPane;   // the pane that shows it blank, or none
    } cases[] = {
        {"DIVEDATE", "NULL", "Date"},
        {"DIVEDATE", "X'00FF41'", "Date"},
        {"DIVETIME", "NULL", "Time"},
        {"DIVETIME", "X'3132'", "Time"},
        {"MODELID", "'six'", "Model"},
        {"MODELID", "X'01'", "Model"},
        {"LOCID", "'reef'", "Location"},
        {"SITEID", "X'07'", "Site"},
        {"DIVENO", "'abc'", nullptr},
        {"MODELSERNO", "X'DEADBEEF'", nullptr},
        {"MDEPTH", "'deep'", nullptr},
        {"BTIME", "X'2A'", nullptr},
        {"MEMO", "X'4D616E746173'", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.value);
        SetUp();
        // Three dives; the middle one carries the odd value. Every pane of
        // the dive before holds something, so a blank can't be an old text.
        long long oddId = 0;
        {
            const QString path = LogFile(QStringLiteral("Diver.kbk"));
            auto db = testsupport::makeLog(path);
            db->execute(QStringLiteral("INSERT INTO LOCATIONS (LOCID, LOCATIONNAME) VALUES (4, 'Red Sea')"));
            db->execute(QStringLiteral("INSERT INTO DIVESITES (SITEID, DIVESITE) VALUES (9, 'Thistlegorm')"));
            for (int i = 0; i < 3; ++i) {
                const long long id = testsupport::addDive(
                    *db, {{QStringLiteral("LIFETIMEDIVENO"), i + 1},
                          {QStringLiteral("DIVEDATE"), QStringLiteral("2008/06/0%1").arg(i + 1)},
                          {QStringLiteral("DIVETIME"), QStringLiteral("09:05")},
                          {QStringLiteral("DIVENO"), 1},
                          {QStringLiteral("MODELID"), 6866},
                          {QStringLiteral("MODELSERNO"), 1234},
                          {QStringLiteral("LOCID"), 4},
                          {QStringLiteral("SITEID"), 9},
                          {QStringLiteral("MDEPTH"), 60},
                          {QStringLiteral("TDEPTH"), 0},
                          {QStringLiteral("BTIME"), 40},
                          {QStringLiteral("MEMO"), QStringLiteral("Mantas")},
                          {QStringLiteral("DATATYPE"), 0},
                          {QStringLiteral("CUSTDATA5"), 10}});
                if (i != 1)
                    continue;
                oddId = id;
                db->execute(QStringLiteral("UPDATE DIVEDATA SET %1 = %2 WHERE DIVEID = %3")
                                .arg(QLatin1String(c.column), QLatin1String(c.value))
                                .arg(id));
            }
            db->close();
        }
        SetReg(QStringLiteral("LastDiveLog"), LogFile(QStringLiteral("Diver.kbk")));
        ASSERT_TRUE(Start());
        ASSERT_EQ(DiveListRs->recordCount(), 3);
        // Every stop agrees: the cursor's row, CurrentDiveID, the number in
        // LTD and in the status bar, and the current dive record.
        auto checkStop = [&](const char* where) {
            SCOPED_TRACE(where);
            const long long row = DiveListRs->value(QStringLiteral("DIVEID")).toLongLong();
            EXPECT_EQ(CurrentDiveID, row);
            const QString ltdn = QString::number(
                LogDatabase->scalar(QStringLiteral("Select LIFETIMEDIVENO from DIVEDATA where DIVEID = ?"), {row})
                    .toLongLong());
            EXPECT_TRUE(window->SmartUI1()->item(QStringLiteral("LTD")).text().startsWith(
                QStringLiteral("#") + ltdn + QStringLiteral(" ")))
                << window->SmartUI1()->item(QStringLiteral("LTD")).text().toStdString();
            EXPECT_EQ(window->SmartStatusBar()->item(QStringLiteral("LTDN")).caption(),
                      QStringLiteral("LTDN#: ") + ltdn);
            EXPECT_EQ(CurrentDive.LIFETIMEDIVENO.toStringOr(QString()), ltdn);
            const bool isOdd = row == oddId;
            if (isOdd && c.statusPane) {
                const QString caption =
                    window->SmartStatusBar()->item(QLatin1String(c.statusPane)).caption();
                EXPECT_TRUE(caption.endsWith(QStringLiteral(": "))) << caption.toStdString();
            }
            if (isOdd) {
                EXPECT_TRUE(CurrentDive.MODELSERNO.isNull() || CurrentDive.MODELSERNO.isNumber());
                EXPECT_TRUE(CurrentDive.DIVENO.isNull() || CurrentDive.DIVENO.isNumber());
                EXPECT_TRUE(CurrentDive.MaxDepthFt.isNull() || CurrentDive.MaxDepthFt.isNumber());
                EXPECT_TRUE(CurrentDive.BTIME.isNull() || CurrentDive.BTIME.isNumber());
                if (QLatin1String(c.column) == QLatin1String("MEMO")) {
                    EXPECT_EQ(CurrentDive.MEMO, QString());
                }
                if (QLatin1String(c.column) == QLatin1String("DIVEDATE")) {
                    EXPECT_EQ(CurrentDive.DIVEDATE, QString());
                }
            }
        };

        // Start-up's reload, then the moves to the end and back, and a reload
        // that finds each dive again.
        checkStop("start-up");
        for (const char* key : {"NextDive", "NextDive", "PrevDive", "PrevDive", "LastDive", "PrevDive", "FirstDive"}) {
            window->SmartUI1_ItemClick(QLatin1String(key));
            checkStop(key);
        }
        DiveListRs->moveNext();
        CurrentDiveID = int32_t(DiveListRs->value(QStringLiteral("DIVEID")).toLongLong());
        MDI_Module::ReloadDiveList();
        checkStop("reload on the second dive");
        EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(QStringLiteral(" | ")).toStdString();
    }
}
