#pragma once
// Dives for the Details view's tests: the shared values a dive sets, and
// sample rows built by code.
#include "common/Global_Functions_Models.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"
#include "profile/ProfileSamples.h"
#include "tests/support/TestSupport.h"
#include "tools/kbdata/TextTable.h"

#include <QCoreApplication>
#include <QLocale>
#include <gtest/gtest.h>

namespace profiletest {

// Opens a language database whose sixth language is the default, every
// column holding the build's texts: a look-up in a language the database has
// no column for fails, so language six needs a database that has one.
// Global_Functions::OpenLanguageDB() goes back to the build's file.
inline void OpenLanguageSix(const testsupport::TempDir& dir)
{
    const QString lng = dir.file(QStringLiteral("KCI6.lng"));
    {
        auto db = dao::Database::create(lng);
        db->execute(kbdata::languageSchema(6));
        db->execute(QStringLiteral("ATTACH DATABASE ? AS shipped"),
                    {QCoreApplication::applicationDirPath() + QStringLiteral("/KCI.lng")});
        db->execute(QStringLiteral("INSERT INTO CONTENTS SELECT ID, LANG1, LANG1, LANG1, LANG1, LANG1, LANG1 "
                                   "FROM shipped.CONTENTS"));
        db->execute(QStringLiteral("DETACH DATABASE shipped"));
        db->execute(QStringLiteral("INSERT INTO LANGUAGES (languageid, [Default]) VALUES (6, -1)"));
    }
    Global_Functions::OpenLanguageDB(lng);
}

// A dive of the model and DATATYPE (mode included), with the shared values
// the helpers read set to match; imperial units unless metric.
inline profile::DiveInfo MakeDive(int32_t model, int wholeType, bool metric = false)
{
    profile::DiveInfo d;
    d.modelId = model;
    d.wholeDataType = uint8_t(wholeType);
    d.dataType = uint8_t(wholeType % 16);
    d.isGauge = wholeType / 16 == 1;
    d.isFree = wholeType / 16 == 2;
    d.isNormal = !d.isGauge && !d.isFree;
    d.maxDepthFt = 200;
    d.snapshot = 1;
    CurrentDive = CurrentDiveRecord{};
    CurrentDive.CurrentModelID = model;
    CurrentDive.CurrentDataType = d.dataType;
    CurrentDive.IsFreeDive = d.isFree;
    CurrentDive.IsGaugeDive = d.isGauge;
    CurrentDive.IsNormalDive = d.isNormal;
    UnitSystem = metric ? 0 : 1;
    SampleDepthUnit = UnitSystem;
    Global_Functions::InitModelGraphParams(dao::Variant(model));
    return d;
}

inline profile::SampleRow Row(int32_t time, double depth)
{
    profile::SampleRow r;
    r.BTIME = time;
    r.DEPTH = depth;
    return r;
}

// Rows at the times and depths given, in pairs.
inline std::vector<profile::SampleRow> Rows(std::initializer_list<std::pair<int32_t, double>> samples)
{
    std::vector<profile::SampleRow> rows;
    for (const auto& [t, d] : samples)
        rows.push_back(Row(t, d));
    return rows;
}

// Keeps the shared values and the locale of one test to itself; the
// language file is the one the build makes.
class SharedValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetLogState();
        savedParams_ = ModelGraphParams;
        savedLanguage_ = LanguageIndex;
        Global_Functions::OpenLanguageDB();
        ASSERT_FALSE(Global_Functions::GetText(633).isEmpty()) << "KCI.lng was not built";
    }
    void TearDown() override
    {
        Global_Functions::CloseLanguageDB();
        LanguageIndex = savedLanguage_;
        resetLogState();
        ModelGraphParams = savedParams_;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    static QString T(int n) { return Global_Functions::GetText(n); }

private:
    std::array<uint8_t, 16> savedParams_{};
    int16_t savedLanguage_ = 0;
};

} // namespace profiletest
