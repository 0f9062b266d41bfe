#pragma once
// What the program knows about dive-computer models without asking the log:
// names and ids of the current models, the capabilities that depend on the
// model, the bar-graph layout of each model, and the transfer dialog's image
// buffers. The model-name look-ups read DC_PROPERTIES of the open log.
//
// A model id packs two upper-case letters as 100 * first + second (6865 is
// "DA"). Ids are taken as dao::Variant so that a number of any width or a
// field of a recordset can be passed; they are compared by value, and an id
// that no list names (0 manual dive, -1 no dive, Null) gets the default.
#include "platform/dao/Dao.h"

#include <QString>
#include <array>
#include <cstdint>

namespace Global_Functions {

// The maker's current models, those this program is sold for: their dives
// carry settings of their own.
inline constexpr std::array<int32_t, 5> OwnModels{6787, 6865, 6866, 6978, 6979};

constexpr bool isOwnModel(double modelId)
{
    for (const int32_t model : OwnModels) {
        if (modelId == model)
            return true;
    }
    return false;
}

// Upper-cases the caller's text in place, then gives the id of the current
// model of that name ("SELL IX" or "SELLIX" give 6866); 0 for any other name.
// Nothing is trimmed: " PAVO" is not "PAVO".
int32_t ModelNameToID(QString& modelName);
// Upper-cases the caller's text in place and gives the standard written form
// of a model name ("DRAVONE2" gives "DRAVONE 2"); other names come back upper-cased.
QString NormalizeModelName(QString& modelName);

// MODELNAME of the model in the open log's DC_PROPERTIES, text 633 when the
// log lists no such model. Leaves the query open in WorkRs (replacing what it
// held) and its text in SqlText. Database errors, a Null name and an id that
// is no number reach the caller.
QString GetModelName(const dao::Variant& modelId);
// The same answer, leaving WorkRs alone.
QString GetModelNameById(const dao::Variant& modelId);

// Highest tissue-loading bar value of the model: 5 for the current models, else 0.
uint8_t GetModelClass(const dao::Variant& modelId);
// True for the models that read tank pressure from a transmitter (6866, 6979).
bool IsAirIntegrated(const dao::Variant& modelId);
// 2 for the model whose tank-pressure and air-time displays differ (6866), else 0.
uint8_t GetO2Class(const dao::Variant& modelId);
// 3 for the models with tank-transmitter settings (6866, 6979), else 0.
int16_t GetTankCount(const dao::Variant& modelId);
// True for the models listed in string resources 102 and 1001 onward: those
// whose firmware can be updated.
bool IsSupportedModel(const dao::Variant& modelId);
// Command-set generation of the model's protocol: 3 for every model.
uint8_t GetProtocolGeneration(const dao::Variant& modelId);
// Allocates DeviceImage and ReplyBuffer afresh, DeviceImageSize bytes each,
// all 0. The id changes nothing; the result is always false.
bool InitImageBuffers(const dao::Variant& modelId);

// Fills all sixteen values of ModelGraphParams for the model. 6776 clears
// them; an id the table does not know (a manual dive's 0 included) leaves
// them describing the model they were last filled for.
void InitModelGraphParams(const dao::Variant& modelId);
// Sets only ModelGraphParams[AscentBarSegments]: 3 for the current models,
// 0 for any other id.
void InitModelFlag(const dao::Variant& modelId);

} // namespace Global_Functions
