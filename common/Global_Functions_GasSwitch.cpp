/*
 * Tells which dive-computer models keep the gas switch inverted, and flips a stored switch for
 * them; the flip undoes itself, so reading and writing share it.
 */
#include "common/Global_Functions_GasSwitch.h"

#include "platform/basic/ClampedWhole.h"

#include <cmath>
#include <cstdint>
#include <exception>

namespace Global_Functions {

bool GasSwitchInverted(double modelId)
{
    return modelId == 6978 || modelId == 6979;
}

dao::Variant GasSwitchAsUsual(double modelId, const dao::Variant& stored)
{
    if (!GasSwitchInverted(modelId) || stored.isNull())
        return stored;
    double value = 0;
    try {
        value = stored.toDouble();
    } catch (const std::exception&) {
        return stored;
    }
    if (!std::isfinite(value))
        return stored;
    // Clamps to a whole number and flips its lowest bit: 0 becomes 1, 1 becomes 0, 2 becomes 3.
    return dao::Variant(static_cast<long long>(basic::clampedWhole<int64_t>(value) ^ 1));
}

} // namespace Global_Functions
