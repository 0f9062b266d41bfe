#pragma once
// The gas switch among a dive computer's settings (FO2 of DC_SETTINGS and
// DIVE_DC_SETTINGS). Models 6978 and 6979 keep it the other way round from
// the other models. Every reader that shows, prints or edits the switch asks
// here, so a dive reads the same on the screen, on paper and in the editor.
#include "platform/dao/Dao.h"

namespace Global_Functions {

// True for the models that keep the switch the other way round.
bool GasSwitchInverted(double modelId);

// The switch of a settings row of the model, as the other models keep it;
// the same flip takes it back, so it also gives the stored value from the
// usual one. Null, and a value that is no number, come back as they are.
dao::Variant GasSwitchAsUsual(double modelId, const dao::Variant& stored);

} // namespace Global_Functions
