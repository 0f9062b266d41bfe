// The text report says what the samples report says: every kind of dive is
// exported and each figure of its text report is set beside the same figure
// of its samples report, printed on the recording backend.
#include "platform/printer/Backends.h"
#include "printing/PrintDetailsModule.h"
#include "tests/export/ExportFixture.h"

#include <cmath>

using namespace exporttest;

namespace {

class ReportFigures : public ExportTest {
protected:
    void TearDown() override
    {
        printer::Printer().setBackend(std::make_unique<printer::RecordingBackend>());
        printer::Printer().reset();
        UnitSystem = 1;
        ExportTest::TearDown();
    }

    // The samples report's values, each under the label printed on its line
    // to its left (tank values under "label#tank").
    static std::map<QString, QString> samplesReport(long long diveId)
    {
        auto backend = std::make_unique<printer::RecordingBackend>();
        const printer::RecordingBackend* rec = backend.get();
        printer::Printer().setBackend(std::move(backend));
        printer::Printer().reset();
        CurrentDiveID = int32_t(diveId);
        PrintDetailsModule::PrintDetails();
        std::map<QString, QString> out;
        std::vector<printer::Op> texts;
        for (const printer::Op& op : rec->ops()) {
            if (op.kind == printer::Op::Kind::NewPage)
                break;
            if (op.kind == printer::Op::Kind::Text && !op.font.bold())
                texts.push_back(op);
        }
        // label x, value x, tank number (0 for the summary)
        const struct {
            double label, value;
            int tank;
        } columns[] = {{PrintDetailsModule::DetailsLeft, 1.9, 0}, {3, 4, 1}, {5.5, 6.5, 2}, {8, 9, 3}};
        for (const auto& c : columns) {
            for (const printer::Op& l : texts) {
                if (std::abs(l.at.x() - c.label) > 1e-6 || !l.text.endsWith(QLatin1Char(':')))
                    continue;
                QString value;
                for (const printer::Op& v : texts)
                    if (std::abs(v.at.x() - c.value) < 1e-6 && std::abs(v.at.y() - l.at.y()) < 1e-6)
                        value = v.text;
                QString name = l.text.chopped(1);
                // "Transmitter ID 2" names tank 2's transmitter.
                if (c.tank > 0 && name.endsWith(QStringLiteral(" %1").arg(c.tank)))
                    name.chop(2);
                if (c.tank > 0)
                    name += QStringLiteral("#%1").arg(c.tank);
                out[name] = value;
            }
        }
        return out;
    }

    // The text report's header values by label; the lines of tank n of the
    // three-tank layout under "label#n", the single tank's under "label#1".
    static std::map<QString, QString> textReport(long long diveId)
    {
        std::map<QString, QString> out;
        int tank = 1;
        for (const QString& line : report(diveId)) {
            for (int n = 1; n <= 3; ++n)
                if (line == T(560 + n))
                    tank = n;
            const qsizetype colon = line.indexOf(QStringLiteral(": "));
            if (colon < 0)
                continue;
            const QString name = line.left(colon);
            const QString value = line.mid(colon + 2);
            static const QStringList tankLines = {T(171), T(610), T(628), T(536), T(249), T(632), "FO2"};
            out[tankLines.contains(name) ? name + QStringLiteral("#%1").arg(tank) : name] = value;
        }
        return out;
    }
    static QString T(int n) { return Global_Functions::GetText(n); }
};

} // namespace

TEST_F(ReportFigures, EveryFigureOfTheTextReportIsTheSamplesReports)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The text report writes the time as stored; the samples report then does too.
    HourFormat = 0;
    const struct {
        const char* name;
        int model;
        int dataType;
        bool empty; // only the columns every dive has
    } kinds[] = {
        {"entered by hand", 0, 0, false},    {"one tank", 6787, 1, false}, {"three tanks", 6866, 1, false},
        {"gauge dive", 6866, 17, false},     {"free dive", 6787, 33, false}, {"DL7 import", 0, 8, false},
        {"a dive holding little", 6787, 1, true},
    };
    for (const auto& kind : kinds) {
        for (const int units : {1, 0}) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(kind.name, units ? "imperial" : "metric").toStdString());
            UnitSystem = uint8_t(units);
            const long long id = addDive({{"LIFETIMEDIVENO", 41}, {"DIVENO", 2}, {"DIVEDATE", "2008/05/01"},
                                          {"DIVETIME", "14:05"}, {"MODELID", kind.model},
                                          {"DATATYPE", kind.dataType}, {"MDEPTH", 100}, {"BTIME", 45}});
            const std::vector<std::pair<const char*, dao::Variant>> more = {
                {"MODELSERNO", kind.model ? 4321 : 0}, {"TDEPTH", 9}, {"AVGDEPTH", 40}, {"STIME", "2:00"},
                {"TEMP", 78}, {"FO2", 32}, {"FO2GAS2", 50}, {"FO2GAS3", 20}, {"SPSI", 3000}, {"EPSI", 700},
                {"SPSI2", 2900}, {"EPSI2", 1500}, {"SPSI3", 3100}, {"EPSI3", 2000}, {"TID1", 1234},
                {"TID2", 4321}, {"TID3", 77}, {"AIRCONSUMP", 0.4943431}, {"AIRCONSUMP2", 0.5},
                {"AIRCONSUMP3", 1.25}, {"WORKINGPSI", 3000}, {"CYLINDERSIZE", 77.4}, {"SNAPSHOT", 2},
                {"PSIGROUPIN", "S"}, {"PSIGROUPOUT", "S"}, {"N1", 20}, {"TANK1ON", true}, {"TANK2ON", true},
                {"TANK3ON", true}};
            if (!kind.empty)
                for (const auto& [column, value] : more)
                    log().execute(QStringLiteral("UPDATE DIVEDATA SET %1 = ? WHERE DIVEID = ?").arg(column),
                                  {value, id});
            // The dive computer's units are the diver's, so both reports
            // speak the same units.
            if (kind.model == 6866 || kind.model == 6787)
                setDiveUnits(id, units == 1 ? 0 : 1);
            addSamples(id, {{{"BTIME", 0}, {"DEPTH", 0}}, {{"BTIME", 60}, {"DEPTH", 50}},
                            {{"BTIME", 120}, {"DEPTH", 0}}});

            auto samples = samplesReport(id);
            auto text = textReport(id);
            ASSERT_FALSE(samples.empty());
            ASSERT_FALSE(text.empty());

            // The same figure under the same label in both.
            for (const int label : {397, 407, 216, 203}) {
                SCOPED_TRACE(T(label).toStdString());
                ASSERT_TRUE(samples.count(T(label)));
                EXPECT_EQ(text[T(label)], samples[T(label)]);
            }
            // Figures the two reports label apart.
            EXPECT_EQ(text[T(375)], samples[T(376)].trimmed());
            EXPECT_EQ(text[T(452)], samples[T(452)].trimmed());
            EXPECT_EQ(text[T(550)], samples[T(479)]);
            EXPECT_EQ(text[T(624)] + QStringLiteral(", ") + text[T(625)], samples[T(204)]);
            // A dive without a serial number names its dive computer alone.
            EXPECT_EQ(text[T(456)].isEmpty() ? text[T(453)]
                                             : text[T(453)] + QStringLiteral(", S/N:  ") + text[T(456)],
                      samples[T(451)]);
            // A downloaded free dive's time is in seconds on the logbook
            // page and in this report, in minutes on the samples report.
            if (kind.dataType != 33) {
                EXPECT_EQ(text[T(667)].section(QLatin1Char(' '), 0, 0),
                          samples[T(667)].section(QLatin1Char(' '), 0, 0));
            }

            // Each tank the samples report shows.
            const int tanks = samples.count(T(628) + "#3") ? 3 : samples.count(T(628) + "#1") ? 1 : 0;
            const bool threeInText = text.count(T(628) + "#3") > 0;
            for (int n = 1; n <= tanks; ++n) {
                if (n > 1 && !threeInText)
                    break;
                SCOPED_TRACE(n);
                const QString t = QStringLiteral("#%1").arg(n);
                for (const int label : {171, 610, 536, 249, 632}) {
                    SCOPED_TRACE(T(label).toStdString());
                    EXPECT_EQ(text[T(label) + t], samples[T(label) + t]);
                }
                EXPECT_EQ(text["FO2" + t], samples[T(712) + t]);
                if (threeInText) {
                    EXPECT_EQ(text[T(628) + t], samples[T(628) + t]);
                }
            }
            log().execute("DELETE FROM DIVEDATA");
            log().execute("DELETE FROM DIVEDETAILS");
            log().execute("DELETE FROM DIVE_DC_SETTINGS");
        }
    }
}
