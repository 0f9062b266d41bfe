/*
 * Maps current model names to ids, answers per-model questions by whether an id is in a fixed
 * list, reads model names from the open log's DC_PROPERTIES, and lays out the bar graphs from a
 * table of rows. The look-ups share SqlText and WorkRs with the rest of the program; the graph
 * functions write the shared ModelGraphParams array. InitModelFlag and InitModelGraphParams both
 * write ModelGraphParams[AscentBarSegments], so whichever runs last decides that slot.
 */
#include "common/Global_Functions_Models.h"

#include "common/Global_Functions_Lookups.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "common/logstate/LogState.h"
#include "platform/basic/Basic.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

namespace Global_Functions {

using detail::sqlNumberText;

namespace {

// True when the id is one of the listed ids; Null matches nothing.
template <typename Ids>
bool idIn(const dao::Variant& id, const Ids& ids)
{
    // Null is answered here, before sqlNumberText is reached, so a Null id is never converted.
    if (id.isNull())
        return false;
    // Each listed int is compared with the id as a double, so an id held in any numeric width
    // matches by value.
    const double v = sqlNumberText(id).toDouble();
    return std::any_of(ids.begin(), ids.end(), [v](int listed) { return v == listed; });
}

// A braced list such as {6866, 6979} cannot deduce the template's Ids, so this overload names the
// type for those calls.
bool idIn(const dao::Variant& id, std::initializer_list<int> ids)
{
    return idIn<std::initializer_list<int>>(id, ids);
}

bool isCurrentModel(const dao::Variant& id)
{
    return idIn(id, OwnModels);
}

// The id's number text is pasted into the SQL; Null throws error 94 before any text is built.
QString modelNameQuery(const dao::Variant& modelId)
{
    // A Null id is no number and can't name a row.
    if (modelId.isNull())
        throw dao::DaoError(94, QStringLiteral("Invalid use of Null"));
    return QStringLiteral("Select * from DC_PROPERTIES where MODELID = ") + sqlNumberText(modelId)
        + QStringLiteral(" ;");
}

// Only the first row is read: no row gives text 633, while a row whose MODELNAME is Null throws
// error 94.
QString modelNameOf(dao::Recordset& rs)
{
    if (rs.eof())
        return GetText(633);
    const dao::Variant name = rs.value(QStringLiteral("MODELNAME"));
    if (name.isNull())
        throw dao::DaoError(94, QStringLiteral("Invalid use of Null"));
    return name.toString();
}

// One bar: segments, then the segments of its three zones from the bottom up.
using Bar = std::array<uint8_t, 4>;
// The ids of one row share a single layout; each Bar gives a bar's segment count, then its zone
// sizes.
struct GraphRow {
    std::vector<int> ids;
    Bar tissue, second, ascent, airTime;
};

constexpr Bar kNone{0, 0, 0, 0};

// Built once, on the first call; no id appears in two rows, so at most one row matches an id.
const std::array<GraphRow, 9>& graphTable()
{
    static const std::array<GraphRow, 9> rows{{
        {{6787, 6865, 6866, 6978, 6979}, {5, 3, 1, 1}, kNone, {5, 3, 1, 1}, {12, 9, 2, 1}},
        {{6577, 6578, 6580}, {12, 9, 2, 1}, {12, 9, 2, 1}, {5, 3, 1, 1}, {12, 9, 2, 1}},
        {{6581}, {12, 9, 2, 1}, {12, 9, 2, 1}, {5, 2, 1, 2}, kNone},
        {{6585, 6588, 6686, 6687}, {8, 5, 2, 1}, {5, 3, 1, 1}, {5, 3, 1, 1}, kNone},
        {{6590}, {12, 9, 2, 1}, {6, 4, 1, 1}, {5, 3, 1, 1}, {12, 9, 2, 1}},
        {{6668}, {8, 5, 2, 1}, {5, 3, 1, 1}, {5, 3, 1, 1}, {12, 8, 2, 2}},
        {{6669, 6679}, {8, 5, 2, 1}, {5, 3, 1, 1}, {5, 3, 1, 1}, {12, 9, 2, 1}},
        {{6674}, {8, 5, 2, 1}, kNone, {3, 1, 1, 1}, kNone},
        {{6675, 6676, 6680, 6683}, {8, 5, 2, 1}, {5, 3, 1, 1}, {3, 1, 1, 1}, kNone},
    }};
    return rows;
}

} // namespace

// Names are compared exactly after upper-casing, and the caller's text stays upper-cased even when
// 0 is returned; "sell ix" gives 6866, but "DRAVONE2" gives 0 here, unlike in NormalizeModelName.
int32_t ModelNameToID(QString& modelName)
{
    modelName = basic::UCase(modelName);
    if (modelName == QLatin1String("PAVO"))
        return 6865;
    if (modelName == QLatin1String("DRAVONE 2"))
        return 6787;
    if (modelName == QLatin1String("SELLIX") || modelName == QLatin1String("SELL IX"))
        return 6866;
    if (modelName == QLatin1String("MORVO"))
        return 6978;
    if (modelName == QLatin1String("QUENTARO") || modelName == QLatin1String("QUENT ARO"))
        return 6979;
    return 0;
}

QString NormalizeModelName(QString& modelName)
{
    modelName = basic::UCase(modelName);
    if (modelName == QLatin1String("DRAVONE 2") || modelName == QLatin1String("DRAVONE2"))
        return QStringLiteral("DRAVONE 2");
    if (modelName == QLatin1String("SELLIX") || modelName == QLatin1String("SELL IX"))
        return QStringLiteral("SELL IX");
    if (modelName == QLatin1String("QUENTARO") || modelName == QLatin1String("QUENT ARO"))
        return QStringLiteral("QUENT ARO");
    return modelName;
}

// The recordset opened here stays in WorkRs after return, replacing what was there, and
// modelNameOf reads only its current row.
QString GetModelName(const dao::Variant& modelId)
{
    SqlText = modelNameQuery(modelId);
    WorkRs = openLog().openRecordset(SqlText, dao::RecordsetType::Dynaset);
    return modelNameOf(*WorkRs);
}

// A Null id still throws in modelNameQuery, before the database is touched.
QString GetModelNameById(const dao::Variant& modelId)
{
    // The one value is read through a statement the layer keeps; SqlText
    // holds the look-up as its full query.
    SqlText = modelNameQuery(modelId);
    dao::Database& db = openLog();
    const dao::Variant key = detail::sqlNumberParameter(modelId);
    const dao::Variant name =
        db.scalar(QStringLiteral("Select MODELNAME from DC_PROPERTIES where MODELID = ?"), {key});
    if (!name.isNull())
        return name.toString();
    // No row, or a row without a name.
    if (db.scalar(QStringLiteral("Select count(*) from DC_PROPERTIES where MODELID = ?"), {key}).toLongLong() == 0)
        return GetText(633);
    throw dao::DaoError(94, QStringLiteral("Invalid use of Null"));
}

uint8_t GetModelClass(const dao::Variant& modelId)
{
    return isCurrentModel(modelId) ? 5 : 0;
}

bool IsAirIntegrated(const dao::Variant& modelId)
{
    return idIn(modelId, {6866, 6979});
}

uint8_t GetO2Class(const dao::Variant& modelId)
{
    return idIn(modelId, {6866}) ? 2 : 0;
}

int16_t GetTankCount(const dao::Variant& modelId)
{
    return idIn(modelId, {6866, 6979}) ? 3 : 0;
}

// Resource 102 holds the count, and 1001 through 1000 + count hold the ids; with a count of "3",
// resources 1001, 1002 and 1003 are compared.
bool IsSupportedModel(const dao::Variant& modelId)
{
    if (modelId.isNull())
        return false;
    const double id = sqlNumberText(modelId).toDouble();
    const double count = basic::Val(StringResources::LoadResString(102));
    for (int i = 1; i <= count; ++i) {
        if (id == basic::Val(StringResources::LoadResString(1000 + i)))
            return true;
    }
    return false;
}

uint8_t GetProtocolGeneration(const dao::Variant& /*modelId*/)
{
    return 3;
}

bool InitImageBuffers(const dao::Variant& /*modelId*/)
{
    DeviceImage.assign(DeviceImageSize, 0);
    ReplyBuffer.assign(DeviceImageSize, 0);
    return false;
}

// Each bar writes four slots: its segment count, then zone1 and the two slots after it, which
// relies on the zones following zone1 in ModelGraphParam. An id found in no row writes nothing.
void InitModelGraphParams(const dao::Variant& modelId)
{
    if (idIn(modelId, {6776})) {
        ModelGraphParams.fill(0);
        return;
    }
    for (const GraphRow& row : graphTable()) {
        if (!idIn(modelId, row.ids))
            continue;
        const auto put = [](ModelGraphParam segments, ModelGraphParam zone1, const Bar& bar) {
            ModelGraphParams[segments] = bar[0];
            ModelGraphParams[zone1] = bar[1];
            ModelGraphParams[zone1 + 1] = bar[2];
            ModelGraphParams[zone1 + 2] = bar[3];
        };
        put(TissueBarSegments, TissueBarZone1, row.tissue);
        put(SecondBarSegments, SecondBarZone1, row.second);
        put(AscentBarSegments, AscentBarZone1, row.ascent);
        put(AirTimeBarSegments, AirTimeBarZone1, row.airTime);
        return;
    }
}

// Run after InitModelGraphParams, this replaces the table's ascent segment count (5 for the
// current models) with 3.
void InitModelFlag(const dao::Variant& modelId)
{
    ModelGraphParams[AscentBarSegments] = isCurrentModel(modelId) ? 3 : 0;
}

} // namespace Global_Functions
