#pragma once
// Logbook pages of dives written into a real log, printed on the recording
// backend (or a PDF file), and the ways the tests read them back: texts by
// page and position, lines by colour and style.
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"
#include "platform/printer/Backends.h"
#include "printing/PrintFrm.h"
#include "printing/PrintOption.h"
#include "shell/ShellState.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestSupport.h"

#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace logbooktest {

using printer::Op;
using printer::RecordingBackend;

struct Sample {
    int time = 0;
    double depth = 0;
    int sdepth = 0;
    int vari = 0;
    int fo2 = 0;
    bool switched = false;
    int tlbg = 0;
    int o2bg = 0;
};

// An operation with the page it landed on (1 the first).
struct Placed {
    Op op;
    int page = 1;
};

inline bool near(double a, double b)
{
    return std::fabs(a - b) < 1e-6;
}

class LogbookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetLogState();
        savedLanguage_ = LanguageIndex;
        Global_Functions::OpenLanguageDB();
        ASSERT_FALSE(Global_Functions::GetText(633).isEmpty()) << "KCI.lng was not built";
        savedFont_ = QGuiApplication::font();
        QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        LogDatabase = testsupport::makeLog(dir_.file(QStringLiteral("log.kbk")));
        UnitSystem = 1;
        HourFormat = 0;
        OwnerName = QStringLiteral("Ann Diver");
        PrintCopies = 1;
        GraphMode = 2;
        savedParams_ = ModelGraphParams;
        printer::Printer().setBackend(std::make_unique<RecordingBackend>());
        printer::Printer().reset();
        rec = printer::Printer().backendAs<RecordingBackend>();
    }
    void TearDown() override
    {
        printer::Printer().setBackend(std::make_unique<RecordingBackend>());
        printer::Printer().reset();
        ModelGraphParams = savedParams_;
        OwnerName.clear();
        GraphMode = 2;
        LanguageIndex = savedLanguage_;
        PrintCopies = 0;
        resetLogState();
        // The texts stay open: the other printouts' tests open them once.
        QGuiApplication::setFont(savedFont_);
    }

    static QString T(int n) { return Global_Functions::GetText(n); }
    dao::Database& db() { return *LogDatabase; }

    // A dive made current by its key only: the dives list stays where it is.
    long long dive(testsupport::Values values)
    {
        const long long id = testsupport::addDive(db(), values);
        // Whole feet unless the dive says otherwise.
        db().execute(QStringLiteral("UPDATE DIVEDATA SET TDEPTH = 0 WHERE DIVEID = ? AND TDEPTH IS NULL"), {id});
        CurrentDiveID = int32_t(id);
        return id;
    }
    void samples(long long diveId, const std::vector<Sample>& rows)
    {
        int ordno = 1;
        for (const Sample& s : rows)
            db().execute(QStringLiteral("INSERT INTO DIVEDETAILS (DIVEID, ORDNO, BTIME, DEPTH, FO2, SWITCHED, SDEPTH, "
                                        "VARI, TLBG, O2BG) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {diveId, ordno++, s.time, s.depth, s.fo2, s.switched, s.sdepth, s.vari, s.tlbg, s.o2bg});
    }
    void settings(long long diveId, testsupport::Values values)
    {
        QStringList names {QStringLiteral("DIVEID")};
        QStringList marks {QStringLiteral("?")};
        std::vector<dao::Variant> params {diveId};
        for (const auto& [name, value] : values) {
            names << name;
            marks << QStringLiteral("?");
            params.push_back(value);
        }
        db().execute(QStringLiteral("INSERT INTO DIVE_DC_SETTINGS (%1) VALUES (%2)")
                         .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                     params);
    }

    // Prints the current dive; the form stays for its state to be read.
    void print()
    {
        frm = PrintFrm();
        frm.PrintNORM();
    }

    std::vector<Placed> placed(Op::Kind kind) const
    {
        std::vector<Placed> out;
        int page = 1;
        for (const Op& op : rec->ops()) {
            if (op.kind == Op::Kind::NewPage)
                ++page;
            else if (op.kind == kind)
                out.push_back({op, page});
        }
        return out;
    }
    int pages() const { return rec->count(Op::Kind::NewPage) + (rec->count(Op::Kind::StartDoc) > 0 ? 1 : 0); }

    // The first text exactly so, optionally at an x.
    std::optional<Placed> find(const QString& text, std::optional<double> x = std::nullopt, int page = 0) const
    {
        for (const Placed& p : placed(Op::Kind::Text))
            if (p.op.text == text && (!x || near(p.op.at.x(), *x)) && (page == 0 || p.page == page))
                return p;
        return std::nullopt;
    }
    // The text printed at x on the line of the label (same page, same y); ""
    // when the line has none there.
    QString beside(const QString& labelText, double labelX, double valueX, int page = 1) const
    {
        const auto label = find(labelText, labelX, page);
        if (!label)
            return QStringLiteral("<no label %1>").arg(labelText);
        QString value;
        for (const Placed& p : placed(Op::Kind::Text))
            if (p.page == page && near(p.op.at.x(), valueX) && near(p.op.at.y(), label->op.at.y()))
                value += p.op.text;
        return value;
    }
    QString right(int label, int page = 1) const { return beside(T(label) + QLatin1Char(':'), 4.75, 6.5, page); }
    // Texts at x, in order, on a page.
    QStringList column(double x, int page = 1) const
    {
        QStringList out;
        for (const Placed& p : placed(Op::Kind::Text))
            if (p.page == page && near(p.op.at.x(), x))
                out << p.op.text;
        return out;
    }
    // One line of the 8-point font on the recorder.
    static double line8() { return 8 * RecordingBackend::LineHeightPerPoint / 72.0; }

    testsupport::TempDir dir_;
    RecordingBackend* rec = nullptr;
    PrintFrm frm;

private:
    QFont savedFont_;
    std::array<uint8_t, 16> savedParams_ {};
    int16_t savedLanguage_ = 0;
};

} // namespace logbooktest
