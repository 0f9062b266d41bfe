#pragma once
// Texts of the small codes dive computers record: a sample's ascent-rate
// segment, status bits and air-time code, the profile's sample interval and
// the settings of a dive computer. The profile view, the dive editor, the
// printouts and the export all show these.
//
// Arguments are values that may be Null; a Null never matches a code, and a
// code no row knows gives the empty text. Numbers shown use the regional
// decimal separator.
//
// Shared values read: CurrentDive.CurrentModelID, IsFreeDive and IsGaugeDive,
// UnitSystem, and the tissue-bar zones of ModelGraphParams. SampleByDepth is
// written by IntervalText and SettingText.
#include "platform/dao/Dao.h"

#include <QString>
#include <cstdint>

namespace Global_Functions {

// True when an ascent-rate segment is at the top of the bar: 5 and above on a
// five-segment bar (segmentCount 5), 3 and above on any other.
bool IsOverLimit(const dao::Variant& segmentCount, const dao::Variant& segment);

// The ascent-rate band of a segment, by the sample's depth (deeper than 60 ft
// or not), the bar's segment count (5 or other) and the unit flag (1 feet per
// minute, else metres per minute).
QString AscentRateText(const dao::Variant& segmentCount, const dao::Variant& segment,
                       const dao::Variant& unitFlag, const dao::Variant& depthFt);

// The status text of a sample's status bits for the screen and the export
// (the lowest set bit decides); unitFlag 1 gives the feet texts.
QString O2Text(const dao::Variant& status, const dao::Variant& unitFlag);
// The same for a sample of a dive of the given model, whatever dive is
// current: the export writes dives other than the one on screen.
QString O2Text(const dao::Variant& status, const dao::Variant& unitFlag, const dao::Variant& modelId);

// The status text of a sample for the sample-table printout, by the model
// group of the current dive; the units follow UnitSystem.
QString GasLabel(uint8_t status);

// The air-time band of an air-time code in minutes ("0", "1 - 5" ... ">= 60").
QString RangeText(const dao::Variant& code);

// The zone of a tissue-loading bar segment.
QString GraphScaleText(const dao::Variant& segment, const dao::Variant& modelId);

// The sample interval of the current dive's model; clears SampleByDepth.
QString IntervalText(const dao::Variant& code);

// The sample interval for a given model, including the depth steps of older
// models (then SampleByDepth becomes true).
QString SettingText(const dao::Variant& code, const dao::Variant& modelId);

// The sample interval of a dive imported from a DAN DL7 file, from its kind
// letter, unit letter and number. Letters are compared exactly.
QString DurationText(const dao::Variant& kindLetter, const dao::Variant& unitLetter,
                     const dao::Variant& number);

// The text of one dive-computer setting by its column name (compared exactly)
// and value. The unit code is accepted for the callers' convenience and not
// consulted: safety depths are always given in feet.
QString DCSettingText(const QString& name, const dao::Variant& value, const dao::Variant& unitCode);

} // namespace Global_Functions
