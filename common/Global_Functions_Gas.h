#pragma once
// Whether a dive breathed air or Nitrox, from the oxygen fractions of its
// three gases (FO2, FO2GAS2, FO2GAS3). A gas the dive does not have (Null) is
// an unused tank and says nothing of the dive's gas: a dive is Nitrox only
// when a gas it has is 21 % or more, and air when it has a gas and every gas
// it has is below 21 (the editor stores air as 20). The dives drop-down, the
// query results, the dives-list printout and the query's Air and Nitrox
// searches all ask here, so a dive is listed and found alike everywhere.
#include "platform/dao/Dao.h"

#include <QString>

namespace Global_Functions {

enum class DiveGas {
    Unknown, // no gas recorded
    Air,
    Nitrox,
};

DiveGas diveGas(const dao::Variant& fo2, const dao::Variant& fo2Gas2, const dao::Variant& fo2Gas3);

// The same rules as SQL conditions over DIVEDATA's FO2, FO2GAS2 and FO2GAS3,
// each in parentheses.
QString nitroxCondition();
QString airCondition();

} // namespace Global_Functions
