// Start-up of the main window: the last log present, missing, not a log of
// this program or not a database at all, with the diver's answers.
#include "common/HelpWindow.h"
#include "shell/KindlerOptFrm.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/ClickSpot.h"

#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <functional>

namespace {

// The four states the log named by LastDiveLog can be in before Start runs. StartUpTable builds
// each one on disk inside its loop.
enum class LastLog { Present, Missing, Invalid, NotADatabase };

// One scripted reply for the start-up to consume: a message-box button, a typed text or a file
// picked in an open dialog. Only the member that matches kind is read when the reply is queued.
struct Answer {
    enum Kind { Box, Input, File } kind;
    int box = 0;
    QString text;
};
// These builders keep the table rows short. box carries a button result, while input and file both
// carry their text in the same field.
Answer box(int result) { return {Answer::Box, result, {}}; }
Answer input(const QString& text) { return {Answer::Input, 0, text}; }
Answer file(const QString& path) { return {Answer::File, 0, path}; }

} // namespace

// The test calls SetUp and TearDown itself around every case, so each row runs on a fixture of its
// own rather than sharing one start.
TEST_F(ShellTest, StartUpTable)
{
    // ends is true when Start must fail because the start-up gives up. asked is compared in order
    // with the prompts shown. For example, "missing, no, no" answers No twice, expects texts 154
    // then 230, and expects no start.
    struct Case {
        const char* name;
        LastLog last;
        std::vector<Answer> answers;
        std::vector<int> asked;   // text numbers of the boxes, in order (0: an input box)
        bool ends;
    };
    // A marker rather than a path. The real path of Other.kbk is resolved only inside the loop,
    // after that case's SetUp, when a file answer equal to this marker is queued.
    const QString other = QStringLiteral("@other");   // stands for a valid log to pick
    // A log under this name is made with no dives for every case. Typing it as a new log name
    // therefore meets a file that already exists, which brings up text 213 before the cancel text
    // 480.
    const QString taken = QStringLiteral("Taken");
    // The rows follow the prompts the start-up walks. For example, "missing, no, new log
    // cancelled" answers No to 154 and Yes to 230, then types an empty name at 263, and sees 480
    // before Start fails.
    const std::vector<Case> cases = {
        {"present", LastLog::Present, {}, {}, false},
        {"missing, no, no", LastLog::Missing, {box(msgbox::No), box(msgbox::No)}, {154, 230}, true},
        {"missing, no, new log",
         LastLog::Missing,
         {box(msgbox::No), box(msgbox::Yes), input("Reef"), input("Ann")},
         {154, 230, 263, 279},
         false},
        {"missing, no, new log cancelled",
         LastLog::Missing,
         {box(msgbox::No), box(msgbox::Yes), input("")},
         {154, 230, 263, 480},
         true},
        {"missing, new log that exists",
         LastLog::Missing,
         {box(msgbox::No), box(msgbox::Yes), input(taken)},
         {154, 230, 263, 213, 480},
         true},
        {"missing, open another", LastLog::Missing, {box(msgbox::Yes), file(other)}, {154}, false},
        {"missing, open cancelled", LastLog::Missing, {box(msgbox::Yes)}, {154, 480}, true},
        {"invalid, no, no", LastLog::Invalid, {box(msgbox::No), box(msgbox::No)}, {359, 230}, true},
        {"invalid, open another", LastLog::Invalid, {box(msgbox::Yes), file(other)}, {359}, false},
        {"not a database, no, no",
         LastLog::NotADatabase,
         {box(msgbox::OK), box(msgbox::No), box(msgbox::No)},
         {157, 359, 230},
         true},
    };

    // Each row is traced by its name, so a failed expectation reports which row broke.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Only the Present and Invalid cases create this file, and NotADatabase overwrites it with
        // text. Missing leaves LastDiveLog pointing at nothing.
        const QString last = LogFile(QStringLiteral("Last.kbk"));
        SetReg(QStringLiteral("LastDiveLog"), last);
        // Other.kbk, with two dives, is the log that the "open another" rows pick in the file
        // dialog.
        MakeLog(LogFile(QStringLiteral("Other.kbk")), 2);
        MakeLog(LogFile(taken + QStringLiteral(".kbk")), 0);
        switch (c.last) {
        case LastLog::Present:
            MakeLog(last, 3);
            break;
        case LastLog::Missing:
            break;
        // The braces scope db, so the database handle is released before Start opens the same
        // file.
        case LastLog::Invalid: {
            MakeLog(last, 1);
            auto db = dao::Database::open(last);
            // A one-dive log loses its dive-computer property rows for that model id. The Invalid
            // rows expect text 359 for this log instead of opening it.
            db->execute(QStringLiteral("DELETE FROM DC_PROPERTIES WHERE MODELID = 6865"));
            break;
        }
        case LastLog::NotADatabase: {
            // The path holds plain text. The file exists, but opening it as a database fails,
            // which the NotADatabase row expects as text 157 followed by the engine's error.
            QFile f(last);
            // ASSERT here ends the whole test, not just this row, when the file cannot be written.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("This is a shopping list, not a dive log.\n");
            break;
        }
        }
        // Every reply is queued before Start and consumed in queue order as the start-up asks. A
        // row's answers must therefore be in the order of its prompts.
        for (const Answer& a : c.answers) {
            if (a.kind == Answer::Box)
                msgbox::queueAnswer(a.box);
            else if (a.kind == Answer::Input)
                msgbox::queueInput(a.text);
            else
                dialogs::queueFile(a.text == other ? LogFile(QStringLiteral("Other.kbk")) : a.text);
        }

        // Start returns false when the start-up ends without a log, so !started is compared with
        // ends.
        const bool started = Start();
        EXPECT_EQ(!started, c.ends);
        // Expected prompts are built from text numbers through T, so the comparison holds in
        // whatever language is loaded.
        QStringList expected;
        for (int n : c.asked)
            expected << T(n);
        QStringList prompts = Prompts();
        // Text 157 is followed by the engine's error number.
        for (QString& p : prompts) {
            // Only a prompt beginning with text 157 and then " (" is cut back to text 157 alone.
            // Every other prompt is compared whole.
            if (p.startsWith(T(157) + QStringLiteral(" (")))
                p = T(157);
        }
        EXPECT_EQ(prompts, expected);
        // Every start that succeeds must land the same way: view 1 shown as PersonalFrm, Personal
        // selected in the bar, and LogPath naming an existing file.
        if (started) {
            EXPECT_TRUE(window->LogLoaded);
            EXPECT_TRUE(LogOpen);
            EXPECT_EQ(CurrentView, 1);
            EXPECT_EQ(VisibleView(), QStringLiteral("PersonalFrm"));
            EXPECT_EQ(window->SmartBar()->selectedKey(), QStringLiteral("Personal"));
            EXPECT_TRUE(QFileInfo(LogPath).isFile());
        }
        // Each row is torn down before the next row's SetUp, so queued replies and windows do not
        // carry over.
        TearDown();
    }
}

// A fresh machine: no registry values at all and no log. The sample log that
// ships beside the program is copied for the diver and opened at once.
TEST_F(ShellTest, FirstStartOpensTheSampleLog)
{
    // Without the Kindler value the start-up shows the schedule dialog. The queued handler accepts
    // it the moment it opens.
    registry::remove(Global_Functions::HKEY_LOCAL_MACHINE, Global_Functions::KeelbookKey, QStringLiteral("Kindler"));
    ModalForms::Queue([](QDialog& d) {
        d.accept();   // the schedule dialog as it opens: never
        return int(QDialog::Accepted);
    });
    // The sample is expected beside the program under its file name; the same name is looked for
    // again in the logs folder.
    const QString shipped = QDir(paths::programFolder()).filePath(QStringLiteral("Sample Diver 1.0.9.kbk"));
    ASSERT_TRUE(QFileInfo(shipped).isFile()) << "the build makes the sample log";
    // This checks only the read bit for others on the shipped file.
    EXPECT_TRUE(QFileInfo(shipped).permissions() & QFileDevice::ReadOther) << "shipped for every user to read";
    ASSERT_TRUE(Start());

    const QString sample = LogFile(QStringLiteral("Sample Diver 1.0.9.kbk"));
    EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'|').toStdString();
    EXPECT_EQ(LogPath, sample);
    EXPECT_TRUE(window->LogLoaded);
    EXPECT_EQ(Reg(QStringLiteral("LastDiveLog")), sample);
    // The copy must be private to its owner. None of the group or other read and write bits may be
    // set, whatever the shipped file carries.
    EXPECT_EQ(QFileInfo(sample).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup |
                                                 QFileDevice::WriteOther | QFileDevice::WriteGroup),
              0);
    // Every value of the key was written with its default.
    EXPECT_EQ(Reg(QStringLiteral("LastSN")), QStringLiteral("0"));
    EXPECT_EQ(Reg(QStringLiteral("LastDID")), QStringLiteral("0"));
    EXPECT_EQ(Reg(QStringLiteral("LastModel")), QStringLiteral("QX1"));
    EXPECT_EQ(Reg(QStringLiteral("LastModelData")), QStringLiteral("QX1"));
    EXPECT_EQ(Reg(QStringLiteral("LastLocation")), QStringLiteral("0"));
    EXPECT_EQ(Reg(QStringLiteral("LastDiveSite")), QStringLiteral("0"));
    // The photo path defaults to the program folder, not the logs folder.
    EXPECT_EQ(Reg(QStringLiteral("LastPhotoPath")), paths::programFolder());
    EXPECT_EQ(Reg(QStringLiteral("DiveT1")), QStringLiteral("1"));
    EXPECT_EQ(Reg(QStringLiteral("DiveT3")), QStringLiteral("1"));
    // The schedule dialog came up once and its choice is on record with today.
    EXPECT_EQ(ModalForms::Shown(), QStringList({"KindlerOptFrm"}));
    // The stored value is the day number, a bar, and then the chosen schedule; here that schedule
    // is 0. For example, day 45000 would be stored as "45000|0".
    EXPECT_EQ(Reg(QStringLiteral("Kindler")), QString::number(Global_Functions::GetDayNumber()) + QStringLiteral("|0"));

    // The sample's dives: a dozen over two trips, each with its place, a
    // buddy and gear, all but the two entered by hand with a profile; its
    // first dive is the current one.
    EXPECT_EQ(DiveListRs->recordCount(), 12);
    // -1 means no current dive, as the new log with only an owner shows further on.
    EXPECT_NE(CurrentDiveID, -1);
    // count runs a scalar query on the open log and reads the result as an int.
    const auto count = [](const char* sql) { return LogDatabase->scalar(QString::fromLatin1(sql)).toInt(); };
    EXPECT_EQ(count("Select COUNT(*) from DIVEDATA where DIVEID not in (Select DIVEID from DIVEDETAILS)"), 2);
    EXPECT_EQ(count("Select COUNT(*) from DIVEDATA where LOCID is null or SITEID is null"), 0);
    EXPECT_EQ(count("Select COUNT(DISTINCT LOCID) from DIVEDATA"), 2);
    // The number of distinct dive ids in BUDDIES equals the twelve dives, so every dive has at
    // least one buddy row.
    EXPECT_EQ(count("Select COUNT(DISTINCT DIVEID) from BUDDIES"), 12);
    // Gear is matched by name against GEARS, so every dive's GEAR must be a name listed there.
    EXPECT_EQ(count("Select COUNT(*) from DIVEDATA where GEAR in (Select NAME from GEARS)"), 12);
    // Exactly one owner row, with USERTYPE 1, the same type the new-log test checks for its owner.
    EXPECT_EQ(count("Select COUNT(*) from USERINFO where USERTYPE = 1"), 1);
    // The LTD item shows "#" with the dive number, then the date as day/month/year and the time of
    // the current dive.
    EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("LTD")).text(), QStringLiteral("#1 10/05/2025 09:40"));

    Click(QStringLiteral("Dive"));
    EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
    Click(QStringLiteral("Location"));
    // LastDive is clicked while the Location view is shown. The current dive and its place must
    // follow.
    window->SmartUI1_ItemClick(QStringLiteral("LastDive"));
    EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("LTD")).text(), QStringLiteral("#12 22/09/2025 10:05"));
    EXPECT_EQ(CurrentDive.DIVESITE, QStringLiteral("Old Quarry Steps"));
    EXPECT_EQ(CurrentDive.LOCATIONNAME, QStringLiteral("Lake Orren"));
    Click(QStringLiteral("History"));
    EXPECT_EQ(VisibleView(), QStringLiteral("HistoryFrm"));
    // Walking the views must raise no message box.
    EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'|').toStdString();
}

// The copy is an installer's: at the first start only, and never over a file.
TEST_F(ShellTest, TheSampleLogIsCopiedAtTheFirstStartOnly)
{
    QString sample = LogFile(QStringLiteral("Sample Diver 1.0.9.kbk"));

    // A log of that name is there already: it is the one opened, not replaced.
    MakeLog(sample, 2);
    // An existing file under the sample's name is opened as it is. Its two dives show that no copy
    // replaced it.
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Prompts().isEmpty());
    EXPECT_EQ(DiveListRs->recordCount(), 2);
    // The window and the shared globals are dropped before the next Start in the same test.
    window.reset();
    ResetShared();

    // Gone after the first start: later starts ask for a log (text 154).
    SetUp();
    // The path is taken again after SetUp rather than reused from the first part.
    sample = LogFile(QStringLiteral("Sample Diver 1.0.9.kbk"));
    ASSERT_TRUE(Start());
    // Twelve dives show that this time the sample was copied into the logs folder.
    EXPECT_EQ(DiveListRs->recordCount(), 12);
    window.reset();
    ResetShared();
    // Removing the copy while the registry still names it makes the next start a missing-last-log
    // start.
    ASSERT_TRUE(QFile::remove(sample));
    msgbox::clear();
    msgbox::queueAnswer(msgbox::No);   // 154: open another log?
    msgbox::queueAnswer(msgbox::No);   // 230: make a new one?
    EXPECT_FALSE(Start());
    EXPECT_EQ(Prompts(), QStringList({T(154), T(230)}));
    EXPECT_FALSE(QFileInfo::exists(sample)) << "not copied again";
    // The logs folder must hold no file at all after the failed start.
    EXPECT_TRUE(QDir(paths::logsFolder()).entryList(QDir::Files).isEmpty()) << "no half copy left";
}

// An install without the sample log: the first start takes the road of a
// missing last log, to a new log with its owner.
TEST_F(ShellTest, FirstStartWithoutASampleMakesANewLogWithItsOwner)
{
    // A program folder of its own holds copies of the language file, the templates and the help
    // index, but no sample log. The environment variable below points the program at it.
    const QString program = dir_->file(QStringLiteral("program"));
    QDir().mkpath(program + QStringLiteral("/Tpls"));
    QDir().mkpath(program + QStringLiteral("/help"));
    const QString bin = paths::programFolder();
    for (const char* f : {"KCI.lng", "Tpls/Kbk.tpl", "Tpls/DC.tpl", "Tpls/dat.tpl", "help/index.html"})
        QFile::copy(bin + QLatin1Char('/') + QString::fromLatin1(f), program + QLatin1Char('/') + QString::fromLatin1(f));
    qputenv("KEELBOOK_PROGRAM_DIR", program.toUtf8());

    msgbox::queueAnswer(msgbox::No);    // 154: open another log?
    msgbox::queueAnswer(msgbox::Yes);   // 230: make a new one?
    // Reef is the name typed for the new log when text 263 asks.
    msgbox::queueInput(QStringLiteral("Reef"));
    msgbox::queueInput(QString());      // the owner's name is asked again...
    msgbox::queueInput(QString());
    msgbox::queueInput(QStringLiteral("Ann Diver"));
    ASSERT_TRUE(Start());

    const QString reef = LogFile(QStringLiteral("Reef.kbk"));
    // Only the first three prompts are compared here. The rest are the owner-name prompts counted
    // below.
    EXPECT_EQ(Prompts().mid(0, 3), QStringList({T(154), T(230), T(263)}));
    EXPECT_EQ(LogPath, reef);
    EXPECT_EQ(Reg(QStringLiteral("LastDiveLog")), reef);
    EXPECT_FALSE(QFileInfo::exists(LogFile(QStringLiteral("Sample Diver 1.0.9.kbk"))));
    // The new log is not readable by group or others, like the copied sample.
    EXPECT_EQ(QFileInfo(reef).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    // Text 279 is counted three times: two empty owner names are refused, and the third input is
    // accepted.
    EXPECT_EQ(Prompts().count(T(279)), 3);

    // USERINFO must hold exactly one row, the owner, checked by reading it and then hitting eof.
    auto owner = LogDatabase->openRecordset(QStringLiteral("Select * from USERINFO"));
    ASSERT_FALSE(owner->eof());
    EXPECT_EQ(owner->value(QStringLiteral("NAME")).toString(), QStringLiteral("Ann Diver"));
    EXPECT_EQ(owner->value(QStringLiteral("USERTYPE")).toInt(), 1);
    // Owner fields left unfilled hold a single space, not an empty text.
    for (const char* column : {"ADDRESS1", "CITY", "EMAIL", "POLICY", "ALLERGIES"})
        EXPECT_EQ(owner->value(QString::fromLatin1(column)).toString(), QStringLiteral(" ")) << column;
    owner->moveNext();
    EXPECT_TRUE(owner->eof());
    // A new log has no dives, so there is no current dive.
    EXPECT_EQ(CurrentDiveID, -1);
    EXPECT_EQ(VisibleView(), QStringLiteral("PersonalFrm"));
}

TEST_F(ShellTest, LaterStartsOpenTheLastLogAtTheRememberedDive)
{
    // MakeLog returns the new dives' ids in order. ids[2] is the third dive, which is why the LTD
    // text starts with "#3".
    const auto ids = MakeLog(LogFile(QStringLiteral("Diver.kbk")), 4);
    SetReg(QStringLiteral("LastDiveLog"), LogFile(QStringLiteral("Diver.kbk")));
    SetReg(QStringLiteral("LastDID"), QString::number(ids[2]));
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Prompts().isEmpty());
    EXPECT_EQ(CurrentDiveID, ids[2]);
    EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("LTD")).text(), QStringLiteral("#3 06/03/2008 10:05"));
    // The stored combo text must match what the LTD item shows.
    EXPECT_EQ(LtdComboText, window->SmartUI1()->item(QStringLiteral("LTD")).text());
    // The Personal view shows no dive tools and no status bar.
    EXPECT_FALSE(window->SmartUI1()->item(QStringLiteral("NextDive")).isVisible());
    // Visibility and enabling are separate: NextDive is hidden on the Personal view yet stays
    // enabled.
    EXPECT_TRUE(window->SmartUI1()->item(QStringLiteral("NextDive")).isEnabled());
    // This expectation passes only when the status bar is hidden.
    EXPECT_FALSE(!window->SmartStatusBar()->isHidden());
    EXPECT_FALSE(window->SmartUI1()->item(QStringLiteral("Units")).isVisible());
    EXPECT_TRUE(window->SmartUI1()->item(QStringLiteral("Print")).isVisible());
}

TEST_F(ShellTest, CaptionsComeFromTheNumberedTexts)
{
    StartWithLog(1);
    // The title is compared with a literal text, not with a numbered text.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Korvane\u00AE Computer Interface"));
    const struct {
        const char* key;
        int text;
    } nav[] = {{"Config_Header", 145}, {"DiveLog_Header", 210}, {"DiveData_Header", 200}, {"Personal", 457},
               {"DiveComputer", 198},  {"Dive", 196},           {"Details", 205},         {"Location", 382},
               {"Gear", 333},          {"Buddies", 555},        {"History", 342},         {"Queries", 482}};
    for (const auto& n : nav) {
        EXPECT_EQ(window->SmartBar()->item(QString::fromLatin1(n.key)).caption(), T(n.text)) << n.key;
        // Each text must also be non-empty, so two empty strings cannot pass the equality above.
        EXPECT_FALSE(T(n.text).isEmpty()) << n.key;
    }
    const struct {
        const char* key;
        int text;
    } menus[] = {{"mnuFile", 385},     {"mnuNewLog", 416},  {"mnuOpenLog", 442}, {"mnuRestoreLog", 496},
                 {"mnuImport", 348},   {"mnuExport", 306},  {"mnuPrintLog", 476}, {"mnuExit", 305},
                 {"mnuhelp", 339},     {"mnuContent", 147}, {"mnuTech", 564},    {"mnuAbout", 622},
                 {"mnuKindler", 754}};
    for (const auto& m : menus) {
        EXPECT_EQ(window->menus()->item(QString::fromLatin1(m.key)).caption(), T(m.text)) << m.key;
        EXPECT_FALSE(T(m.text).isEmpty()) << m.key;
    }
    const struct {
        const char* key;
        int text;
        // tip selects which property carries the text: the tooltip when true, the caption
        // otherwise.
        bool tip;
    } tools[] = {{"NewLog", 416, true},       {"OpenLog", 442, true},        {"RestoreLog", 496, true},
                 {"Print", 476, true},        {"DataMenu", 349, true},       {"Import", 348, false},
                 {"Export", 306, false},      {"Units", 589, true},          {"Imperial", 347, false},
                 {"Metric", 405, false},      {"Help", 339, true},           {"Exit", 305, true},
                 {"HelpContents", 147, false}, {"TechSupport", 564, false},  {"About", 622, false},
                 {"Kindler", 754, false},     {"LTD", 228, true},            {"Save", 509, true},
                 {"FirstDive", 318, true},    {"PrevDive", 473, true},       {"NextDive", 420, true},
                 {"LastDive", 371, true},     {"AddDive", 106, true},        {"DeleteDive", 185, true},
                 {"DeleteAllDives", 184, true}, {"PDCSettings", 529, false}, {"Manufacturing", 392, false},
                 {"LastSettings", 373, false}, {"ReadSettings", 486, false}, {"WriteSettings", 514, false},
                 {"CheckFirmware", 762, false}};
    for (const auto& t : tools) {
        const commandbar::Item& item = window->SmartUI1()->item(QString::fromLatin1(t.key));
        EXPECT_EQ(t.tip ? item.toolTip() : item.caption(), T(t.text)) << t.key;
        EXPECT_FALSE(T(t.text).isEmpty()) << t.key;
    }
    // Stored English texts stay.
    EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("Sort")).toolTip(), QStringLiteral("Sort Dives Listing"));
    EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("GoogleMaps")).toolTip(), QStringLiteral("Google Maps"));
    EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("CheckFirmware")).toolTip(),
              QStringLiteral("Check for new firmware"));
    // The start states of the items that views show and hide.
    for (const char* hidden : {"bar1", "CheckFirmware", "bar2", "PDCSettings", "Sort", "Save", "GoogleMaps"})
        EXPECT_FALSE(window->SmartUI1()->item(QString::fromLatin1(hidden)).isVisible()) << hidden;
    // The popup menu's add/delete entry for locations starts hidden.
    EXPECT_FALSE(window->menus()->item(QStringLiteral("PopupMenu_Location_AddDelete")).isVisible());
}

TEST_F(ShellTest, MissingHelpPages)
{
    // A program folder with everything but the help pages.
    const QString program = dir_->file(QStringLiteral("program"));
    // The folder gets templates but no help folder, so the help pages are missing.
    QDir().mkpath(program + QStringLiteral("/Tpls"));
    const QString bin = paths::programFolder();
    for (const char* f : {"KCI.lng", "Tpls/Kbk.tpl", "Tpls/DC.tpl", "Tpls/dat.tpl"})
        QFile::copy(bin + QLatin1Char('/') + QString::fromLatin1(f), program + QLatin1Char('/') + QString::fromLatin1(f));
    qputenv("KEELBOOK_PROGRAM_DIR", program.toUtf8());
    MakeLog(LogFile(QStringLiteral("Diver.kbk")), 1);
    SetReg(QStringLiteral("LastDiveLog"), LogFile(QStringLiteral("Diver.kbk")));

    // Answering No to text 151 stops the start-up. Start returns false, and the box carries text
    // 605 as its title.
    msgbox::queueAnswer(msgbox::No);
    EXPECT_FALSE(Start());
    EXPECT_EQ(Prompts(), QStringList({T(151)}));
    EXPECT_EQ(msgbox::asked()[0].title, T(605));

    msgbox::clear();
    // Yes to the same question carries on and the log opens, although the question is still asked.
    msgbox::queueAnswer(msgbox::Yes);
    EXPECT_TRUE(Start());
    EXPECT_EQ(Prompts(), QStringList({T(151)}));
}

// Help > Contents and Technical Support open the shipped pages in the
// program's own help window, also on a desktop that has no program for HTML
// files; a page that is gone is reported. A web address on a page goes to
// the desktop's browser.
TEST_F(ShellTest, HelpPagesOpenInTheProgramsOwnWindow)
{
    StartWithLog(1);
    // The destructor restores the shell-open result on every way out of the test, including a
    // failed ASSERT.
    struct Restore {
        ~Restore() { sys::setShellOpenResult(true); }
    } restore;
    const QString contents = QDir(paths::helpFolder()).filePath(QStringLiteral("index.html"));
    const QString support = QDir(paths::helpFolder()).filePath(QStringLiteral("support.html"));
    // box builds the exact text of the file-access error: the target, two \r, a fixed sentence,
    // then the error number and description. For example, it gives "…Error Number = 2\rError
    // Description = File not found".
    const auto box = [](const QString& target, int value, const char* text) {
        return target + QStringLiteral("\r\rThe following error occured while trying to access/open this file:\r\r") +
               QStringLiteral("Error Number = %1\rError Description = ").arg(value) + QString::fromLatin1(text);
    };
    struct Case {
        const char* name;
        const char* key;
        QString target;
        // desktopOpens sets what the desktop's open call reports. The rows where it reports false
        // must still show the page in the help window.
        bool desktopOpens;
        QStringList prompts;
    } cases[] = {
        {"contents", "HelpContents", contents, true, {}},
        {"support", "TechSupport", support, true, {}},
        {"contents, no program for HTML", "HelpContents", contents, false, {}},
        {"support, no program for HTML", "TechSupport", support, false, {}},
        {"contents, page gone",
         "HelpContents",
         dir_->file(QStringLiteral("KCI.html")),
         true,
         {box(dir_->file(QStringLiteral("KCI.html")), 2, "File not found")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        msgbox::clear();
        sys::clearStarted();
        sys::setShellOpenResult(c.desktopOpens);
        // HelpFilePath takes the target only for HelpContents rows. For TechSupport it stays on
        // the contents page, and support.html is expected in the help folder.
        HelpFilePath = c.key == QLatin1String("HelpContents") ? c.target : contents;
        window->SmartUI1_ItemClick(QString::fromLatin1(c.key));
        EXPECT_EQ(Prompts(), c.prompts);
        // No outside program is started for a help page, whatever desktopOpens reports.
        EXPECT_TRUE(sys::started().isEmpty());
        if (!c.prompts.isEmpty()) {
            EXPECT_EQ(msgbox::asked()[0].title, QStringLiteral("  File Access Error"));
            EXPECT_EQ(msgbox::asked()[0].icon(), msgbox::Exclamation);
            // A reported error leaves no page to check, so the browser checks are skipped.
            continue;
        }
        QTextBrowser* pages = HelpWindow::browser();
        ASSERT_NE(pages, nullptr);
        EXPECT_TRUE(pages->window()->isVisible());
        EXPECT_EQ(pages->source().toLocalFile(), c.target);
        EXPECT_FALSE(pages->toPlainText().trimmed().isEmpty());
    }
    // The menu entries run the same commands, in the one help window.
    msgbox::clear();
    HelpFilePath = contents;
    window->MenuItem_Click(QStringLiteral("mnuTech"));
    QTextBrowser* pages = HelpWindow::browser();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->source().toLocalFile(), support);
    window->MenuItem_Click(QStringLiteral("mnuContent"));
    // The same browser pointer shows that one help window is reused, not a new one opened.
    EXPECT_EQ(HelpWindow::browser(), pages);
    EXPECT_EQ(pages->source().toLocalFile(), contents);
    EXPECT_EQ(pages->window()->windowTitle(), QStringLiteral("Keelbook help"));

    // A link between pages stays in the window; a web address goes out.
    sys::clearStarted();
    // A relative link resolves against the shown page and stays in the window.
    emit pages->anchorClicked(QUrl(QStringLiteral("support.html")));
    EXPECT_EQ(pages->source().toLocalFile(), support);
    // A web address leaves the shown page unchanged and is handed out as exactly one start.
    emit pages->anchorClicked(QUrl(QStringLiteral("https://www.example.com/keelbook")));
    EXPECT_EQ(pages->source().toLocalFile(), support);
    ASSERT_EQ(sys::started().size(), 1);
    EXPECT_EQ(sys::started()[0].program, QStringLiteral("https://www.example.com/keelbook"));
    EXPECT_TRUE(Prompts().isEmpty());
    pages->window()->close();
}

TEST_F(ShellTest, UpdateScheduleAtStartUp)
{
    // Stored values are built relative to today, so the rows hold whichever day the test runs on.
    const int today = Global_Functions::GetDayNumber();
    // stored is the Kindler value as "day|period". dialog, asked and started say whether the
    // schedule dialog, text 774 and the updater appear. after is the value expected once the start
    // is done.
    struct Case {
        const char* name;
        QString stored;
        int answer;
        bool dialog;
        bool asked;
        bool started;
        QString after;
    } cases[] = {
        {"never", QStringLiteral("%1|0").arg(today - 400), msgbox::Yes, false, false, false,
         QStringLiteral("%1|0").arg(today - 400)},
        {"weekly, 6 days", QStringLiteral("%1|1").arg(today - 6), msgbox::Yes, false, false, false,
         QStringLiteral("%1|1").arg(today - 6)},
        {"weekly, 7 days, yes", QStringLiteral("%1|1").arg(today - 7), msgbox::Yes, false, true, true,
         QStringLiteral("%1|1").arg(today)},
        {"weekly, 7 days, no", QStringLiteral("%1|1").arg(today - 7), msgbox::No, false, true, false,
         QStringLiteral("%1|1").arg(today)},
        {"no bar: as missing", QStringLiteral("12345"), msgbox::Yes, true, false, false,
         QStringLiteral("%1|0").arg(today)},
    };
    // Period 1 is due after seven days: at 6 days nothing is asked, and at 7 either answer records
    // today. With period 0, 400 days still ask nothing. A value without a bar counts as missing,
    // so the dialog is shown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        MakeLog(LogFile(QStringLiteral("Diver.kbk")), 1);
        SetReg(QStringLiteral("LastDiveLog"), LogFile(QStringLiteral("Diver.kbk")));
        SetReg(QStringLiteral("Kindler"), c.stored);
        // The same kind of answer is queued for every row. It goes unused where nothing is asked.
        msgbox::queueAnswer(c.answer);
        ASSERT_TRUE(Start());
        EXPECT_EQ(!ModalForms::Shown().isEmpty(), c.dialog);
        EXPECT_EQ(Prompts().contains(T(774)), c.asked);
        EXPECT_EQ(!sys::started().isEmpty(), c.started);
        if (c.started) {
            EXPECT_TRUE(sys::started()[0].program.endsWith(QStringLiteral("/kindler")));
            // The fourth argument is derived from LanguageIndex. For example, index 2 gives 1000 ×
            // 2 + 4000 = 6000.
            EXPECT_EQ(sys::started()[0].arguments,
                      QStringList({"KCI101beta", "1.0.9.beta.0.1", "0",
                                   QString::number(1000 * LanguageIndex + 4000), "0", "Korvane+Keelbook"}));
        }
        EXPECT_EQ(Reg(QStringLiteral("Kindler")), c.after);
        TearDown();
    }
}

TEST_F(ShellTest, RememberedNumbers)
{
    // The window is built without Start, so GetLastUser runs alone on the registry values set
    // below.
    window = std::make_unique<MDI_MainFrm>();
    struct Case {
        const char* stored;   // nullptr: missing
        int32_t lastDiveId;
        int32_t currentDiveId;
    } cases[] = {
        {"1234", 1234, 1234},
        {"abc", 0, 0},
        {"12.6 dives", 13, 13},
        {nullptr, 0, 55},
    };
    // "12.6 dives" gives 13 and "abc" gives 0. A value that is present sets CurrentDiveID too,
    // while a missing one leaves it at 55 and stores "0".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        registry::remove(Global_Functions::HKEY_LOCAL_MACHINE, Global_Functions::KeelbookKey, QStringLiteral("LastDID"));
        if (c.stored)
            SetReg(QStringLiteral("LastDID"), QString::fromLatin1(c.stored));
        CurrentDiveID = 55;
        window->GetLastUser();
        EXPECT_EQ(window->LastDiveID, c.lastDiveId);
        EXPECT_EQ(CurrentDiveID, c.currentDiveId);
        // Only a missing value gets written, as "0"; present values, even unreadable ones, stay as
        // stored.
        EXPECT_EQ(Reg(QStringLiteral("LastDID")), QString::fromLatin1(c.stored ? c.stored : "0"))
            << "a value that exists is never rewritten";
    }
    // The literal "Not Found" in LastDiveLog makes GetLastUser fall back to the sample's path in
    // the logs folder.
    SetReg(QStringLiteral("LastDiveLog"), QStringLiteral("Not Found"));
    window->GetLastUser();
    EXPECT_EQ(LogPath, LogFile(QStringLiteral("Sample Diver 1.0.9.kbk"))) << "the literal text counts as missing";
}

// The schedule chosen on a dialog that had none: the list shows a period as
// soon as checking by schedule is chosen, and OK keeps the period shown,
// whether the diver picked another or left it.
TEST_F(ShellTest, ChoosingAScheduleShowsThePeriodOKKeeps)
{
    const struct {
        const char* name;
        int picked; // -1: the diver leaves the list as it shows
        int16_t kept;
    } cases[] = {{"the period shown", -1, 1}, {"a period picked", 2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Schedule 0 opens the dialog with the list disabled and no item current.
        UpdateSchedule = 0;
        KindlerOptFrm dialog;
        dialog.show();
        auto* list = dialog.findChild<QComboBox*>(QStringLiteral("PeriodCbo"));
        ASSERT_TRUE(list);
        EXPECT_FALSE(list->isEnabled());
        EXPECT_EQ(list->currentIndex(), -1);
        // Clicking the option's words enables the list and fills it with its first period.
        testsupport::clickOption(dialog.findChild<QRadioButton*>(QStringLiteral("ScheduleOpt")),
                                 testsupport::ClickOn::Words);
        ASSERT_TRUE(list->isEnabled());
        EXPECT_EQ(list->currentIndex(), 0);
        EXPECT_EQ(list->currentText(), Global_Functions::GetText(766));
        if (c.picked >= 0)
            list->setCurrentIndex(c.picked);
        const QString shown = list->currentText();
        EXPECT_FALSE(shown.isEmpty());
        dialog.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click();
        EXPECT_EQ(UpdateSchedule, c.kept);
        // 765 + kept maps the stored period back to the text that was shown.
        EXPECT_EQ(Global_Functions::GetText(765 + c.kept), shown);
    }
}

// A dialog opened on a stored period shows that period, also after the diver
// clicks the option already chosen, and OK keeps it: the first period fills
// the list only when none is chosen.
TEST_F(ShellTest, TheScheduleDialogOpenedOnAStoredPeriodKeepsIt)
{
    // For each period 1 to 6 the dialog opens with that option checked. The list shows text 765 +
    // stored, both before and after the checked option is clicked again.
    for (int16_t stored = 1; stored <= 6; ++stored) {
        for (const bool clickChosen : {false, true}) {
            SCOPED_TRACE(testing::Message() << "every " << stored << (clickChosen ? ", its option clicked" : ""));
            UpdateSchedule = stored;
            KindlerOptFrm dialog;
            dialog.show();
            auto* list = dialog.findChild<QComboBox*>(QStringLiteral("PeriodCbo"));
            auto* option = dialog.findChild<QRadioButton*>(QStringLiteral("ScheduleOpt"));
            ASSERT_TRUE(list && option);
            EXPECT_TRUE(option->isChecked());
            EXPECT_TRUE(list->isEnabled());
            if (clickChosen)
                testsupport::clickOption(option, testsupport::ClickOn::Words);
            EXPECT_EQ(list->currentText(), Global_Functions::GetText(765 + stored));
            // A real mouse click on OK must hide the dialog and leave the period unchanged.
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OKCmd")), Qt::LeftButton);
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(UpdateSchedule, stored);
        }
    }
}

TEST_F(ShellTest, ClosingTheScheduleDialogKeepsTheScheduleItHad)
{
    struct Case {
        const char* name;
        std::function<void(KindlerOptFrm&)> leave;
        // Only OK stores the NeverOpt choice as 0. Escape and the close box both keep the 3 the
        // dialog opened with.
        int16_t after;
    } cases[] = {
        {"OK takes the choice", [](KindlerOptFrm& d) { d.findChild<QPushButton*>(QStringLiteral("OKCmd"))->click(); }, 0},
        {"Escape", [](KindlerOptFrm& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 3},
        {"the desktop's close box", [](KindlerOptFrm& d) { d.close(); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateSchedule = 3;
        KindlerOptFrm dialog;
        // The window manager is told of the close box, beside the title and nothing else.
        const Qt::WindowFlags flags = dialog.windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
        EXPECT_EQ(dialog.windowType(), Qt::Dialog);
        // None of the minimize, maximize or context-help buttons may be asked for.
        for (Qt::WindowType other :
             {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
            EXPECT_FALSE(flags.testFlag(other));
        dialog.show();
        // NeverOpt is clicked the default way, and the check confirms it took before the dialog is
        // left.
        testsupport::clickOption(dialog.findChild<QRadioButton*>(QStringLiteral("NeverOpt")));
        ASSERT_TRUE(dialog.findChild<QRadioButton*>(QStringLiteral("NeverOpt"))->isChecked());
        c.leave(dialog);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(UpdateSchedule, c.after);
    }
}
