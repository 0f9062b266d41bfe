// The Personal view on a real log: the owner's row shown and written back,
// the owner's new name shown and printed once written, the newest card, the
// country list, and the base lifetime number with its checks, the
// renumbering and a renumbering the log refuses.
#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/SharedState.h"
#include "logdb/DBUpdate.h"
#include "logdb/ReferenceCountries.h"
#include "platform/printer/Backends.h"
#include "platform/printer/Printer.h"
#include "printing/PrintOption.h"
#include "tests/people/PeopleFixture.h"

#include <QFile>
#include <QProcess>
#include <QRadioButton>

namespace {

// Opens the Personal view on a seeded log and reads back the owner row (USERTYPE 1), the print
// output and the dives' lifetime numbers.
class PersonalView : public PeopleTest {
protected:
    PersonalFrm* StartPersonal(int dives = 3, bool owner = true)
    {
        // The doubled quote in the SQL stores one apostrophe in the owner's name. HOME keeps its
        // surrounding spaces. The USERTYPE 4 row must survive every write of the owner row.
        StartWith(dives, [owner](dao::Database& db) {
            // With owner false the log has no USERTYPE 1 row, so leaving the view has to add one.
            if (owner)
                Exec(db,
                     QStringLiteral("INSERT INTO USERINFO (NAME, CITY, ZIPCODE, HOME, USERTYPE, DEFAULTCYLID) "
                                    "VALUES ('Ana O''Neil', 'Cork', 'T12', ' 555 ', 1, 2)"));
            Exec(db, QStringLiteral("INSERT INTO USERINFO (NAME, USERTYPE) VALUES ('Bo', 4)"));
        });
        Click(QStringLiteral("Personal"));
        return Personal();
    }
    static QString Owner(const char* column)
    {
        // Reads one column of the owner row. The column name is put straight into the query text.
        return Text(QStringLiteral("SELECT %1 FROM USERINFO WHERE USERTYPE = 1").arg(QLatin1String(column)));
    }
    static void Set(PersonalFrm* v, const char* key, const QString& value)
    {
        // Sets the row's value directly, without opening its editor.
        v->PInfo()->item(QString::fromLatin1(key)).setValue(value);
    }
    // Prints a choice of the print dialog through the print command, as the
    // diver does, to a PDF; the text read back from it.
    QString PrintedText(int option)
    {
        // The PDF is written into the test's own directory.
        const QString pdf = dir_->file(QStringLiteral("print.pdf"));
        // Printing goes to this PDF until the recording backend is put back after the print
        // command.
        printer::Printer().setBackend(std::make_unique<printer::PrinterBackend>(pdf));
        printer::Printer().reset();
        // Answers the modal print options dialog by checking the requested option and confirming.
        ModalForms::Queue([option](QDialog& d) {
            auto& dialog = dynamic_cast<PrintOption&>(d);
            dialog.Option1(option)->setChecked(true);
            dialog.OKCmd_Click();
            return d.result();
        });
        dialogs::queuePrinter(true, 1);
        msgbox::clear();
        Key("Print");
        // Puts the recording backend back, so later printing does not overwrite the PDF.
        printer::Printer().setBackend(std::make_unique<printer::RecordingBackend>());
        EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'|').toStdString();
        QProcess text;
        // pdftotext with -layout keeps the page's line layout, and - sends the text to standard
        // output.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.waitForFinished(60000));
        return QString::fromUtf8(text.readAllStandardOutput());
    }
    static QString Numbers()
    {
        QStringList out;
        // Lifetime numbers in DIVEID order, joined with commas. A dive without a number shows as
        // -.
        auto rs = LogDatabase->openRecordset(QStringLiteral("SELECT LIFETIMEDIVENO FROM DIVEDATA ORDER BY DIVEID"));
        for (; !rs->eof(); rs->moveNext())
            out << rs->value(0).toStringOr(QStringLiteral("-"));
        return out.join(QLatin1Char(','));
    }
};

TEST_F(PersonalView, ShowsTheOwnerAndWritesTheRowBackOnLeaving)
{
    PersonalFrm* v = StartPersonal();
    ASSERT_NE(v, nullptr);
    commandbar::PropertyGrid* g = v->PInfo();
    // The grid has 25 rows.
    EXPECT_EQ(g->count(), 25);
    EXPECT_EQ(g->item(QStringLiteral("NAME")).text(), QStringLiteral("Ana O'Neil"));
    EXPECT_EQ(g->item(QStringLiteral("ZIPCODE")).text(), QStringLiteral("T12"));
    // The PHONE row shows the HOME column, with its spaces kept for display.
    EXPECT_EQ(g->item(QStringLiteral("PHONE")).text(), QStringLiteral(" 555 "));
    EXPECT_EQ(g->item(QStringLiteral("ADDRESS1")).text(), QString());
    // The base lifetime number starts at 1.
    EXPECT_EQ(g->item(QStringLiteral("BLTN")).text(), QStringLiteral("1"));
    EXPECT_EQ(g->item(QStringLiteral("NAME")).caption(), T(414) + QStringLiteral(":\t"));
    EXPECT_EQ(g->item(QStringLiteral("BLTN")).caption(), T(710) + QStringLiteral(":"));
    EXPECT_EQ(g->item(QStringLiteral("MEDICAL GROUP")).caption(), T(401).toUpper());
    EXPECT_EQ(OwnerName, QStringLiteral("Ana O'Neil"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Ana O'Neil - ") + T(210));
    EXPECT_EQ(DefaultCylinderID, 2);
    EXPECT_EQ(CurrentView, View::Personal);
    EXPECT_EQ(SelectedPersonID, 0);
    EXPECT_EQ(CurrentPersonType, 1);
    EXPECT_FALSE(PrintFontName.isEmpty());
    // The Units item is hidden while the Personal view is shown. It shows again once the view is
    // left.
    EXPECT_FALSE(window->SmartUI1()->item(QStringLiteral("Units")).isVisible());

    // Four columns are trimmed and cut to 20, the others kept as typed.
    const QString inner25 = QStringLiteral("1234567890123456789012345");
    // The padded 25 characters are trimmed and then cut to their first 20.
    Set(v, "ZIPCODE", QStringLiteral("  ") + inner25 + QStringLiteral("  "));
    // The PHONE row is stored in HOME, trimmed at both ends while the inner space is kept: 555 12.
    Set(v, "PHONE", QStringLiteral("  555 12  "));
    Set(v, "CONTACTPHONE", QStringLiteral(" ") + inner25);
    Set(v, "MEDPHONE", inner25 + QStringLiteral(" "));
    // ADDRESS1 is not one of the trimmed columns, so its spaces stay.
    Set(v, "ADDRESS1", QStringLiteral("  1 Quay's End  "));
    Set(v, "COUNTRY", QStringLiteral("Ireland"));
    Click(QStringLiteral("Dive"));
    EXPECT_EQ(Owner("ZIPCODE"), inner25.left(20));
    EXPECT_EQ(Owner("HOME"), QStringLiteral("555 12"));
    EXPECT_EQ(Owner("CONTACTPHONE"), inner25.left(20));
    EXPECT_EQ(Owner("MEDPHONE"), inner25.left(20));
    EXPECT_EQ(Owner("ADDRESS1"), QStringLiteral("  1 Quay's End  "));
    EXPECT_EQ(Owner("COUNTRY"), QStringLiteral("Ireland"));
    EXPECT_EQ(Owner("NAME"), QStringLiteral("Ana O'Neil"));
    EXPECT_EQ(Owner("DEFAULTCYLID"), QStringLiteral("2"));
    // Still one owner row, so leaving updated the existing row instead of adding one.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM USERINFO WHERE USERTYPE = 1")), 1);
    EXPECT_EQ(Text(QStringLiteral("SELECT NAME FROM USERINFO WHERE USERTYPE = 4")), QStringLiteral("Bo"));
    EXPECT_TRUE(window->SmartUI1()->item(QStringLiteral("Units")).isVisible());
}

// The diver renames the owner in the grid and leaves the view. Everything
// that shows the owner's name shows the new one at once, without the view
// being shown again: the main window's caption and the logbook page printed
// by the print command, read back from the PDF.
TEST_F(PersonalView, ARenamedOwnerIsShownAndPrintedOnceTheViewIsLeft)
{
    PersonalFrm* v = StartPersonal();
    ASSERT_NE(v, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_EQ(window->windowTitle(), QStringLiteral("Ana O'Neil - ") + T(210));
    // OpenEditor opens the NAME row's box, as typing in the grid does.
    QLineEdit* editor = OpenEditor(v->PInfo(), QStringLiteral("NAME"));
    ASSERT_NE(editor, nullptr);
    // Selecting all first makes the typed name replace the old one.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("Bea Quill"));
    Click(QStringLiteral("Dive"));
    ASSERT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
    EXPECT_EQ(Owner("NAME"), QStringLiteral("Bea Quill"));
    EXPECT_EQ(OwnerName, QStringLiteral("Bea Quill"));
    // The window caption takes the new name as soon as the view is left, without the view being
    // shown again.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Bea Quill - ") + T(210));

    // Option 0 of the print dialog prints the logbook page.
    const QString page = PrintedText(0); // the logbook page
    ASSERT_FALSE(page.trimmed().isEmpty());
    EXPECT_TRUE(page.contains(QStringLiteral("Bea Quill"))) << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("O'Neil"))) << page.toStdString();

    // A save the log refuses names no one: the name in force stays.
    Click(QStringLiteral("Personal"));
    // The trigger refuses every update of USERINFO, so the new name never reaches the log.
    Exec(QStringLiteral("CREATE TRIGGER r1 BEFORE UPDATE ON USERINFO BEGIN SELECT RAISE(ABORT, 'no'); END"));
    Set(Personal(), "NAME", QStringLiteral("Cy Other"));
    Click(QStringLiteral("Dive"));
    EXPECT_EQ(Owner("NAME"), QStringLiteral("Bea Quill"));
    EXPECT_EQ(OwnerName, QStringLiteral("Bea Quill"));
    // OwnerName and the caption stay on the last name that was actually written.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Bea Quill - ") + T(210));
}

// The diver renames the owner in the grid and prints from the Personal view
// itself: the print command saves the view first, so the personal page and
// the dives list show the new name in their headers, and the log holds it.
TEST_F(PersonalView, AnEditPrintedFromTheViewItselfIsSavedAndPrinted)
{
    const struct {
        const char* what;
        int option;
    } printouts[] = {{"the dives list", 2}, {"the personal page", 3}};
    for (const auto& p : printouts) {
        SCOPED_TRACE(p.what);
        // Each printout starts from its own log, and the TearDown at the end of the pass closes
        // it.
        SetUp();
        PersonalFrm* v = StartPersonal();
        ASSERT_NE(v, nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QLineEdit* editor = OpenEditor(v->PInfo(), QStringLiteral("NAME"));
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("Bea Quill"));
        // Return commits the editor while the Personal view stays shown. The print command must
        // then save the view itself.
        QTest::keyClick(editor, Qt::Key_Return);

        const QString page = PrintedText(p.option);
        // Printing saved the view without leaving it.
        EXPECT_EQ(VisibleView(), QStringLiteral("PersonalFrm"));
        EXPECT_EQ(Owner("NAME"), QStringLiteral("Bea Quill"));
        ASSERT_FALSE(page.trimmed().isEmpty());
        EXPECT_TRUE(page.contains(QStringLiteral("Bea Quill"))) << page.toStdString();
        EXPECT_FALSE(page.contains(QStringLiteral("O'Neil"))) << page.toStdString();
        TearDown();
    }
}

// A name pasted with a line end is kept as pasted, and the title bar, which
// shows one line, shows the line end as a blank.
TEST_F(PersonalView, ANameOfSeveralLinesStandsOnOneLineInTheTitleBar)
{
    for (const char* end : {"\n", "\r\n", "\r"}) {
        // Percent-encoded, so the line end can be read in the trace.
        SCOPED_TRACE(QByteArray(end).toPercentEncoding().toStdString());
        SetUp();
        PersonalFrm* v = StartPersonal();
        ASSERT_NE(v, nullptr);
        const QString name = QStringLiteral("Bea") + QLatin1String(end) + QStringLiteral("Quill");
        Set(v, "NAME", name);
        Click(QStringLiteral("Dive"));
        // The log keeps the name exactly as pasted, with its line end.
        EXPECT_EQ(Owner("NAME"), name);
        // Each line end, even the two-character \r\n, becomes a single blank between the two words
        // in the title.
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Bea Quill - ") + T(210));
        TearDown();
    }
}

TEST_F(PersonalView, ALogWithoutAnOwnerGetsOneOnLeaving)
{
    PersonalFrm* v = StartPersonal(2, false);
    ASSERT_NE(v, nullptr);
    // Without an owner row the grid opens with an empty name.
    EXPECT_EQ(v->PInfo()->item(QStringLiteral("NAME")).text(), QString());
    Set(v, "NAME", QStringLiteral("New Owner"));
    // 22 digits padded with spaces: trimmed, then cut to 20, they are stored as
    // 01234567890123456789.
    Set(v, "MEDPHONE", QStringLiteral("   0123456789012345678901   "));
    // Leaving for the Buddies view writes the row just as leaving for the Dive view does.
    Click(QStringLiteral("Buddies"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM USERINFO WHERE USERTYPE = 1")), 1);
    EXPECT_EQ(Owner("NAME"), QStringLiteral("New Owner"));
    EXPECT_EQ(Owner("MEDPHONE"), QStringLiteral("01234567890123456789"));
    // The new owner row gets no default cylinder.
    EXPECT_EQ(Owner("DEFAULTCYLID"), QStringLiteral("<null>"));
    // The next visit edits that row rather than adding another.
    Click(QStringLiteral("Personal"));
    Click(QStringLiteral("Dive"));
    // Still one owner row after a second visit, so the row added on the first visit is edited and
    // no new one is added.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM USERINFO WHERE USERTYPE = 1")), 1);
}

TEST_F(PersonalView, AFailedSaveIsReportedAndLeavingGoesOn)
{
    PersonalFrm* v = StartPersonal();
    ASSERT_NE(v, nullptr);
    Exec(QStringLiteral("CREATE TRIGGER r1 BEFORE UPDATE ON USERINFO BEGIN SELECT RAISE(ABORT, 'no'); END"));
    // Taken before the edit, so an equal snapshot shows that the refused write changed nothing.
    const QString before = Snapshot({QStringLiteral("USERINFO")});
    Set(v, "CITY", QStringLiteral("Galway"));
    msgbox::clear();
    Click(QStringLiteral("Dive"));
    EXPECT_EQ(Snapshot({QStringLiteral("USERINFO")}), before);
    ASSERT_EQ(msgbox::asked().size(), 1);
    EXPECT_TRUE(msgbox::asked()[0].prompt.startsWith(T(280)));
    EXPECT_EQ(msgbox::asked()[0].title, T(280));
    // The refusal is reported, but the switch to the Dive view still happens.
    EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
}

TEST_F(PersonalView, TheNewestOwnersCardIsSummed)
{
    PersonalFrm* v = nullptr;
    // One dive and no owner row. The owner's cards have USERID 0, and the USERID 7 card is newer
    // than all of them.
    StartWith(1, [](dao::Database& db) {
        Exec(db,
             QStringLiteral("INSERT INTO LICENSES (USERID, DATES, LEVELS, AGENCY, CERTNO) VALUES "
                            "(0, '2008/01/02', 'Open', 'AA', '1'), (0, '2010/05/06', 'Rescue', 'BB', '2'), "
                            "(0, '2009/03/04', 'Advanced', 'CC', '3'), (7, '2012/01/01', 'Other', 'DD', '4')"));
    });
    // Units 1 shows the date month first and units 0 day first. The newest owner card, 2010/05/06,
    // reads 05/06/2010 and 06/05/2010 in turn.
    for (int units : {1, 0}) {
        SCOPED_TRACE(units);
        // Leaving and showing the view again rebuilds the row under the new unit system.
        Click(QStringLiteral("Dive"));
        UnitSystem = uint8_t(units);
        Click(QStringLiteral("Personal"));
        v = Personal();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->PInfo()->item(QStringLiteral("LICENSES")).text(),
                  (units == 1 ? QStringLiteral("05/06/2010") : QStringLiteral("06/05/2010"))
                      + QStringLiteral(".Rescue.BB.2"));
    }
}

TEST_F(PersonalView, CountriesComeFromTheReferenceTemplate)
{
    PersonalFrm* v = StartPersonal();
    ASSERT_NE(v, nullptr);
    const commandbar::Item& country = v->PInfo()->item(QStringLiteral("COUNTRY"));
    // Over 100 entries shows that the list was read from the reference template.
    ASSERT_GT(country.entryCount(), 100);
    QStringList shown;
    for (const commandbar::Entry& e : country.entries())
        shown << e.caption;
    // The entries must already be in case-insensitive order.
    QStringList sorted = shown;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(shown, sorted);
    EXPECT_TRUE(shown.contains(QStringLiteral("Ireland")));
    EXPECT_FALSE(QFile::exists(DBUpdate::ReferenceWorkingCopyPath())) << "the working copy is removed";

    // A template without the COUNTRY table: the list stays empty, silently,
    // and no working copy is left behind.
    const QString program = dir_->file(QStringLiteral("program"));
    QDir().mkpath(program + QStringLiteral("/Tpls"));
    const QString plain = dir_->file(QStringLiteral("plain.db"));
    {
        // A log made by makeLog has no COUNTRY table.
        auto db = testsupport::makeLog(plain);
        db->close();
    }
    // Scrambled with the program's key into the template place under the temporary program
    // directory, where the country list is read from.
    Global_Functions::ScrambleFile(plain, program + QStringLiteral("/Tpls/DC.tpl"), ScrambleKey);
    // Points the program directory at the temporary one for this load only. It is unset afterwards
    // so later loads use the normal one.
    qputenv("KEELBOOK_PROGRAM_DIR", program.toUtf8());
    msgbox::clear();
    v->LoadCountries();
    qunsetenv("KEELBOOK_PROGRAM_DIR");
    EXPECT_EQ(country.entryCount(), 0);
    EXPECT_TRUE(msgbox::asked().isEmpty());
    EXPECT_FALSE(QFile::exists(DBUpdate::ReferenceWorkingCopyPath()));
}

TEST_F(PersonalView, TheBaseNumberIsCheckedWhileTypedAndWhenLeaving)
{
    struct Case {
        const char* typed;
        const char* check; // "key", "change" or "" : the check that answers while editing
        bool refusedOnLeaving; // 709 when the view is left
        const char* numbers; // dives 1 to 3 afterwards
    };
    // Only the whole part of the base is used: 250.5 gives 250, but 251.5 gives 252, so a half
    // rounds to the even number. 0 passes while typing but is refused when the view is left. Text,
    // a too-large number and an empty box are refused while editing. Typing 1 again changes
    // nothing.
    const Case cases[] = {
        {"0", "", true, "1,2,3"},           {"250.5", "", false, "250,251,252"}, {"251.5", "", false, "252,253,254"},
        {"1000000", "key", false, "1,2,3"}, {"x", "key", false, "1,2,3"},        {"-", "key", false, "1,2,3"},
        {"", "change", false, "1,2,3"},     {"1", "", false, "1,2,3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        PersonalFrm* v = StartPersonal();
        ASSERT_NE(v, nullptr);
        commandbar::Item& base = v->PInfo()->item(QStringLiteral("BLTN"));
        // The row is selected and the key and change events are called in the order that editing
        // fires them.
        base.setSelected(true);
        msgbox::clear();
        base.setValue(QString::fromLatin1(c.typed));
        v->PInfo_KeyUp();
        v->PInfo_ItemChange(QStringLiteral("BLTN"));
        // A non-empty check means that one of the two editing checks refused the value, so exactly
        // one message with text 709 follows.
        if (*c.check) {
            ASSERT_EQ(msgbox::asked().size(), 1);
            EXPECT_EQ(msgbox::asked()[0].prompt, T(709));
            EXPECT_EQ(msgbox::asked()[0].title, T(710));
            EXPECT_EQ(msgbox::asked()[0].icon(), msgbox::Exclamation);
            EXPECT_EQ(base.text(), QStringLiteral("1")) << "the old base is shown again";
        } else {
            EXPECT_TRUE(msgbox::asked().isEmpty());
        }
        msgbox::clear();
        Click(QStringLiteral("Dive"));
        EXPECT_EQ(Numbers(), QString::fromLatin1(c.numbers));
        const QStringList prompts = Prompts();
        // Text 709 is shown when a base is refused on leaving, text 711 after a renumbering, and
        // nothing when the numbers stayed 1,2,3.
        if (c.refusedOnLeaving)
            EXPECT_EQ(prompts, QStringList({T(709)}));
        else if (QString::fromLatin1(c.numbers) != QStringLiteral("1,2,3"))
            EXPECT_EQ(prompts, QStringList({T(711)}));
        else
            EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(BaseLTDN, BaseLTDNSaved);
        // The saved base is the first dive's new number: for 250.5 that is 250.
        EXPECT_EQ(BaseLTDNSaved, QString::fromLatin1(c.numbers).section(QLatin1Char(','), 0, 0).toInt());
        // The next showing shows the base in force.
        Click(QStringLiteral("Personal"));
        EXPECT_EQ(Personal()->PInfo()->item(QStringLiteral("BLTN")).text(), QString::number(BaseLTDNSaved));
    }
}

TEST_F(PersonalView, ANewBaseRenumbersEveryDiveAndUnloadsTheQueryView)
{
    StartWith(50, [](dao::Database&) {});
    // The last dive loses its number, to show that a renumbering leaves an unnumbered dive
    // unnumbered.
    Exec(QStringLiteral("UPDATE DIVEDATA SET LIFETIMEDIVENO = NULL WHERE DIVEID = %1").arg(ids_.back()));
    // The query view is loaded first, so that its unloading by the renumbering can be checked.
    Click(QStringLiteral("Queries"));
    ASSERT_NE(window->viewForm(View::Queries), nullptr);
    Click(QStringLiteral("Personal"));
    Personal()->PInfo()->item(QStringLiteral("BLTN")).setValue(QStringLiteral("101"));
    msgbox::clear();
    Click(QStringLiteral("Dive"));
    EXPECT_EQ(Prompts(), QStringList({T(711)}));
    EXPECT_EQ(Count(QStringLiteral("SELECT MIN(LIFETIMEDIVENO) FROM DIVEDATA")), 101);
    // 49 numbered dives from base 101 end at 101 + 48 = 149.
    EXPECT_EQ(Count(QStringLiteral("SELECT MAX(LIFETIMEDIVENO) FROM DIVEDATA")), 149);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DIVEDATA WHERE LIFETIMEDIVENO IS NULL")), 1);
    EXPECT_EQ(BaseLTDNSaved, 101);
    EXPECT_EQ(window->viewForm(View::Queries), nullptr) << "the query view was unloaded";
    EXPECT_EQ(CurrentDive.LIFETIMEDIVENO.toLongLongOr(0) >= 101, true) << "the dives list was reloaded";

    // And back down: a decrease moves every number by the negative difference.
    Click(QStringLiteral("Personal"));
    Personal()->PInfo()->item(QStringLiteral("BLTN")).setValue(QStringLiteral("5"));
    // Base 5 moves every number by 5 − 101 = −96, so 101 becomes 5 and 149 becomes 53.
    Click(QStringLiteral("Dive"));
    EXPECT_EQ(Count(QStringLiteral("SELECT MIN(LIFETIMEDIVENO) FROM DIVEDATA")), 5);
    EXPECT_EQ(Count(QStringLiteral("SELECT MAX(LIFETIMEDIVENO) FROM DIVEDATA")), 53);
}

TEST_F(PersonalView, ARenumberingTheLogRefusesKeepsTheOldBaseAndNumbers)
{
    PersonalFrm* v = StartPersonal(5);
    ASSERT_NE(v, nullptr);
    // Refuses the renumbering of dive 4 only.
    Exec(QStringLiteral("CREATE TRIGGER r1 BEFORE UPDATE OF LIFETIMEDIVENO ON DIVEDATA WHEN NEW.DIVEID = 4 "
                        "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    v->PInfo()->item(QStringLiteral("BLTN")).setValue(QStringLiteral("20"));
    msgbox::clear();
    Click(QStringLiteral("Dive"));
    // Dives 1 to 3, which the trigger allows, keep their old numbers too, so the renumbering is
    // kept whole or not at all.
    EXPECT_EQ(Numbers(), QStringLiteral("1,2,3,4,5"));
    ASSERT_EQ(msgbox::asked().size(), 1);
    EXPECT_TRUE(msgbox::asked()[0].prompt.startsWith(T(280)));
    EXPECT_EQ(BaseLTDN, 1);
    // Both the base in use and the saved base stay 1.
    EXPECT_EQ(BaseLTDNSaved, 1);
    Click(QStringLiteral("Personal"));
    EXPECT_EQ(Personal()->PInfo()->item(QStringLiteral("BLTN")).text(), QStringLiteral("1"));
}

} // namespace
