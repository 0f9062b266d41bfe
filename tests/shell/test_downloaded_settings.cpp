// The dive computer's settings of a downloaded dive, read from the device's
// own bytes: the Dive view's settings panel and the logbook page's settings
// block each show what those bytes mean, and a setting both show reads with
// the same word and the same value in both places, the gas switch that two
// models store the other way round included.
#include "tests/shell/ShellFixture.h"

#include "platform/basic/Basic.h"
#include "platform/commandbar/PropertyGrid.h"
#include "platform/printer/Backends.h"
#include "printing/PrintFrm.h"
#include "tests/support/DevImage.h"
#include "tests/support/DevSim.h"
#include "tests/support/DownloadScript.h"
#include "tests/support/ScreenCheck.h"

#include <map>

namespace {

struct Shown {
    QString caption; // as the diver reads it: without the field's tab or colon
    QString value;
};

class DownloadedSettings : public ShellTest {
protected:
    void TearDown() override
    {
        window.reset();
        sim_.reset();
        qunsetenv("KEELBOOK_PORT");
        printer::Printer().setBackend(std::make_unique<printer::RecordingBackend>());
        ShellTest::TearDown();
    }

    // A new, empty log takes the simulated PAVO's dives through the add-dive
    // dialog and the transfer dialog, as a diver downloads them.
    void DownloadInto(const devsim::Image& image, int dives)
    {
        StartWithLog(1);
        msgbox::queueInput(QStringLiteral("Reef"));
        msgbox::queueInput(QStringLiteral("Ann"));
        window->SmartUI1_ItemClick(QStringLiteral("NewLog"));
        ASSERT_EQ(CurrentDiveID, -1);
        msgbox::clear();
        ModalForms::Clear();

        sim_ = std::make_unique<devsim::Simulator>(image);
        ASSERT_TRUE(sim_->isValid());
        qputenv("KEELBOOK_PORT", sim_->slavePath().toUtf8());
        testsupport::Download download;
        testsupport::queueDownload(download, QStringLiteral("PAVO"));
        Click(QStringLiteral("Dive"));
        ASSERT_TRUE(download.finished);
        ASSERT_EQ(LogDatabase->scalar(QStringLiteral("Select COUNT(*) from DIVEDATA")).toInt(), dives);
        ASSERT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
    }

    // The settings panel's rows by key.
    std::map<QString, Shown> Panel() const
    {
        std::map<QString, Shown> rows;
        auto* dive = dynamic_cast<DiveFrm*>(window->visibleForm());
        if (!dive)
            return rows;
        for (const char* key : {"Time", "Units", "Water Contact", "FO2", "DeepStop", "CONSERVE", "SAFETYSTOP",
                                "BACKLITE", "AUDIBLE", "PO2"}) {
            if (!dive->Properties()->contains(QString::fromLatin1(key)))
                continue;
            const commandbar::Item& item = dive->Properties()->item(QString::fromLatin1(key));
            QString caption = item.caption();
            if (caption.endsWith(QLatin1Char('\t')))
                caption.chop(1);
            rows[QString::fromLatin1(key)] = {caption, item.text()};
        }
        return rows;
    }

    // The logbook page's settings block, label by label: each value is the
    // text printed at x 2.75 on its label's line.
    std::map<QString, QString> Page()
    {
        auto backend = std::make_unique<printer::RecordingBackend>();
        printer::RecordingBackend* rec = backend.get();
        printer::Printer().setBackend(std::move(backend));
        printer::Printer().reset();
        PrintFrm().PrintNORM();
        std::map<QString, QString> rows;
        std::vector<printer::Op> labels;
        bool inBlock = false;
        for (const printer::Op& op : rec->ops()) {
            if (op.kind == printer::Op::Kind::NewPage)
                break;
            if (op.kind != printer::Op::Kind::Text)
                continue;
            if (op.text == basic::UCase(T(596)))
                inBlock = true;
            else if (inBlock && std::abs(op.at.x() - 0.375) < 1e-6 && op.text.endsWith(QLatin1Char(':')))
                labels.push_back(op);
            else if (inBlock && std::abs(op.at.x() - 2.75) < 1e-6)
                for (const printer::Op& label : labels)
                    if (std::abs(label.at.y() - op.at.y()) < 1e-6)
                        rows[label.text.chopped(1)] = op.text;
        }
        return rows;
    }

    std::unique_ptr<devsim::Simulator> sim_;
};

} // namespace

// Three dives whose snapshots state every setting at issue: water, deep stop
// and the safety stop's switch (byte 14 bit 5), time and depth (byte 13).
TEST_F(DownloadedSettings, PanelAndPageShowWhatTheDevicesBytesSay)
{
    struct Case {
        const char* name;
        devsim::HeaderValues header;
        // The panel: water, deep stop, safety stop.
        QString water, deepStop, safetyStop;
        // The page: safety stop time and depth.
        QString stopTime, stopDepth;
    };
    const QString on = T(441), off = T(439);
    std::vector<Case> cases(3);
    cases[0].name = "imperial, everything switched on";
    cases[0].header.water = 1;
    cases[0].header.bit5 = 1;
    cases[0].header.dates = true;
    cases[0].header.safetyTime = 2;
    cases[0].header.safetyDepthCode = 2;
    cases[0].water = cases[0].deepStop = cases[0].safetyStop = on;
    cases[0].stopTime = QStringLiteral("5 minutes");
    cases[0].stopDepth = QStringLiteral("20 FT");
    cases[1].name = "imperial, everything off, a stop time of 3 minutes at 10 ft";
    cases[1].header.safetyTime = 1;
    cases[1].water = cases[1].deepStop = cases[1].safetyStop = off;
    cases[1].stopTime = QStringLiteral("3 minutes");
    cases[1].stopDepth = QStringLiteral("10 FT");
    cases[2].name = "metric, water only";
    cases[2].header.metric = true;
    cases[2].header.water = 1;
    cases[2].header.safetyDepthCode = 1;
    cases[2].water = on;
    cases[2].deepStop = cases[2].safetyStop = off;
    cases[2].stopTime = off;
    cases[2].stopDepth = QStringLiteral("4 M");

    devsim::ImageBuilder b(devsim::Group::A);
    b.identity(QStringLiteral("KORVPAV 1A"));
    b.serialNumber(123456);
    devsim::DiveEntry e;
    e.date = QDate(2012, 3, 19);
    for (size_t i = 0; i < cases.size(); ++i) {
        e.time = QTime(9 + int(i) * 3, 5);
        e.number = int(i) + 1;
        devsim::DiveLines lines = devsim::plainDive(0, 20, 66);
        cases[i].header.hour24 = 1;
        cases[i].header.backlight = 3;
        cases[i].header.po2 = 140;
        lines.header = devsim::normalHeader(cases[i].header);
        b.addDive(e, lines);
    }
    ASSERT_NO_FATAL_FAILURE(DownloadInto(b.build(), int(cases.size())));

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        if (i > 0)
            window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
        ASSERT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(int(i) + 1));
        window->show();
        QCoreApplication::processEvents();
        testsupport::saveShot(window->visibleForm(), QStringLiteral("dive-settings-%1").arg(i + 1));
        const std::map<QString, Shown> panel = Panel();
        ASSERT_EQ(panel.count(QStringLiteral("Water Contact")), 1u);
        EXPECT_EQ(panel.at(QStringLiteral("Water Contact")).value, c.water);
        EXPECT_EQ(panel.at(QStringLiteral("DeepStop")).caption, T(776));
        EXPECT_EQ(panel.at(QStringLiteral("DeepStop")).value, c.deepStop);
        EXPECT_EQ(panel.at(QStringLiteral("SAFETYSTOP")).caption, T(810));
        EXPECT_EQ(panel.at(QStringLiteral("SAFETYSTOP")).value, c.safetyStop);

        const std::map<QString, QString> page = Page();
        ASSERT_FALSE(page.empty()) << "the page prints the settings block";
        EXPECT_EQ(page.count(T(776)), 0u) << "the page has no deep stop row";
        EXPECT_EQ(page.count(T(810)), 0u) << "the page has no safety stop switch row";
        ASSERT_EQ(page.count(T(507)), 1u);
        EXPECT_EQ(page.at(T(507)), c.stopTime);
        ASSERT_EQ(page.count(T(508)), 1u);
        EXPECT_EQ(page.at(T(508)), c.stopDepth);

        // What both show is one setting to the diver: the same word beside
        // the same value.
        for (const auto& [key, shown] : panel) {
            SCOPED_TRACE(key.toStdString());
            if (key == QLatin1String("DeepStop") || key == QLatin1String("SAFETYSTOP"))
                continue;
            ASSERT_EQ(page.count(shown.caption), 1u)
                << "the page names the setting \"" << shown.caption.toStdString() << "\" otherwise";
            EXPECT_EQ(page.at(shown.caption), shown.value);
        }
    }
}

// The gas switch (FO2) is stored the other way round by models 6978 and
// 6979: the panel reads it so, and the page must say what the panel says.
TEST_F(DownloadedSettings, TheGasSwitchReadsAlikeOnEveryModel)
{
    struct Case {
        int model;
        int fo2;
        int shown; // text 441 or 439
    };
    const std::vector<Case> cases = {{6865, 0, 441}, {6865, 1, 439}, {6866, 0, 441}, {6866, 1, 439},
                                     {6978, 0, 439}, {6978, 1, 441}, {6979, 0, 439}, {6979, 1, 441}};
    {
        auto db = testsupport::makeLog(LogFile(QStringLiteral("Gas.kbk")));
        dao::Transaction tx(*db);
        for (size_t i = 0; i < cases.size(); ++i) {
            const long long id = testsupport::addDive(
                *db, {{QStringLiteral("LIFETIMEDIVENO"), int(i) + 1}, {QStringLiteral("DIVEDATE"), "2012/03/19"},
                      {QStringLiteral("DIVETIME"), QStringLiteral("%1:05").arg(10 + int(i))},
                      {QStringLiteral("DIVENO"), int(i) + 1}, {QStringLiteral("MODELID"), cases[i].model},
                      {QStringLiteral("MODELSERNO"), 123456}, {QStringLiteral("FIRMWAREREV"), "1A"},
                      {QStringLiteral("DATATYPE"), 1}, {QStringLiteral("MDEPTH"), 66}, {QStringLiteral("TDEPTH"), 0},
                      {QStringLiteral("BTIME"), 40}, {QStringLiteral("CUSTDATA5"), 10}});
            db->execute(QStringLiteral("Insert into DIVE_DC_SETTINGS (DIVEID, UNITS, HOUR, FO2, TMT23USE) values "
                                       "(?, 0, 1, ?, 0)"),
                        {id, cases[i].fo2});
        }
        tx.commit();
        db->close();
    }
    SetReg(QStringLiteral("LastDiveLog"), LogFile(QStringLiteral("Gas.kbk")));
    ASSERT_TRUE(Start());
    Click(QStringLiteral("Dive"));
    ASSERT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
    window->SmartUI1_ItemClick(QStringLiteral("FirstDive"));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(QStringLiteral("model %1, FO2 %2").arg(c.model).arg(c.fo2).toStdString());
        if (i > 0)
            window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
        ASSERT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(int(i) + 1));
        const std::map<QString, Shown> panel = Panel();
        ASSERT_EQ(panel.count(QStringLiteral("FO2")), 1u);
        EXPECT_EQ(panel.at(QStringLiteral("FO2")).value, T(c.shown));
        const std::map<QString, QString> page = Page();
        ASSERT_EQ(page.count(T(671)), 1u);
        EXPECT_EQ(page.at(T(671)), T(c.shown));
    }
}
