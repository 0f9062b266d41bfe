#pragma once
// Surface air consumption (SAC) of a tank, and the smallest and largest of
// three consumptions. Arguments may be Null, numbers or numeric texts (a text
// that is no number is a type mismatch, dao::DaoError 13); results are single
// precision. A SAC of 0 means there is none.
#include "platform/dao/Dao.h"

namespace Global_Functions {

// Cubic feet per minute from pressures in psi, the cylinder's gas capacity
// in cubic feet at its working pressure, minutes and the average depth in
// feet. 0 when an argument is Null, the minutes or the working pressure are
// 0, or the pressure did not drop.
float CalcSAC(const dao::Variant& startPressure, const dao::Variant& endPressure,
              const dao::Variant& workingPressure, const dao::Variant& cylinderSize,
              const dao::Variant& minutes, const dao::Variant& depth);
// Litres per minute from pressures in bar, the cylinder's water capacity in
// litres, minutes and the average depth in metres. The working pressure is
// not needed. 0 when an argument is Null, the minutes or the depth are 0, or
// the pressure did not drop.
float CalcSACMetric(const dao::Variant& startPressure, const dao::Variant& endPressure,
                    const dao::Variant& workingPressure, const dao::Variant& cylinderSize,
                    const dao::Variant& minutes, const dao::Variant& depth);

// Smallest argument that is neither 0 nor Null (9999 counts as absent too);
// 0 when there is none.
float MinOfThree(const dao::Variant& first, const dao::Variant& second, const dao::Variant& third);
// Largest argument, Null counting as 0.
float MaxOfThree(const dao::Variant& first, const dao::Variant& second, const dao::Variant& third);

} // namespace Global_Functions
