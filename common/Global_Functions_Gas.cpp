#include "common/Global_Functions_Gas.h"

namespace Global_Functions {

namespace {

constexpr double kNitroxFrom = 21;

} // namespace

DiveGas diveGas(const dao::Variant& fo2, const dao::Variant& fo2Gas2, const dao::Variant& fo2Gas3)
{
    bool any = false;
    for (const dao::Variant* gas : {&fo2, &fo2Gas2, &fo2Gas3}) {
        if (gas->isNull() || !gas->isNumber())
            continue;
        if (gas->toDouble() >= kNitroxFrom)
            return DiveGas::Nitrox;
        any = true;
    }
    return any ? DiveGas::Air : DiveGas::Unknown;
}

// SQL's Null comparisons give Null, which a Where clause reads as false: a
// missing gas neither makes a dive Nitrox nor keeps it from being air.
QString nitroxCondition()
{
    return QStringLiteral("(FO2 >= 21 Or FO2GAS2 >= 21 Or FO2GAS3 >= 21)");
}

QString airCondition()
{
    return QStringLiteral("((FO2 Is Not Null Or FO2GAS2 Is Not Null Or FO2GAS3 Is Not Null) And "
                          "(FO2 Is Null Or FO2 < 21) And (FO2GAS2 Is Null Or FO2GAS2 < 21) And "
                          "(FO2GAS3 Is Null Or FO2GAS3 < 21))");
}

} // namespace Global_Functions
