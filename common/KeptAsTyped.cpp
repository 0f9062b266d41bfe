#include "common/KeptAsTyped.h"

#include "common/base/Global_Functions_Units.h"

#include <cmath>
#include <functional>

namespace keptAsTyped {

namespace {

constexpr double kMetresPerFoot = 0.3048;
constexpr double kBarPerPsi = 0.06895;

// The stored step (1 / perUnit) nearest to `exact` that `shows` as typed,
// trying the nearest first and then the steps around it; the nearest when
// none does. Steps are whole counts divided once, so 70.4 is stored as the
// double nearest 70.4 and reads back as "70.4".
double nearestShownAsTyped(double exact, double perUnit, const std::function<bool(double)>& shows)
{
    const double n = std::round(exact * perUnit);
    if (shows(n / perUnit))
        return n / perUnit;
    for (int k = 1; k <= 3; ++k) {
        for (const double m : {n + k, n - k}) {
            if (shows(m / perUnit))
                return m / perUnit;
        }
    }
    return n / perUnit;
}

// The typed figure at the precision the display shows it, which truncates
// toward zero on either side of it.
float shownAt(double typed, double precision)
{
    // A figure read as a single (21.3 as 21.29999, -1.2 as -1.19999) is
    // still the one typed: the nudge goes away from zero, on the figure's
    // own side of it.
    const double steps = typed / precision;
    return float(std::trunc(steps + std::copysign(1e-4, steps)) * precision);
}

} // namespace

double depthFeet(double typed, int unitSystem)
{
    if (unitSystem == 1)
        return typed;
    const float wanted = shownAt(typed, 0.01);
    return nearestShownAsTyped(typed / kMetresPerFoot, 100, [wanted](double feet) {
        // The column holds single precision: what the display reads is that.
        return Global_Functions::FeetToMeters(double(float(feet))) == wanted;
    });
}

double maxDepthFeet(double typed, int unitSystem)
{
    const double exact = unitSystem == 1 ? typed : typed / kMetresPerFoot;
    if (unitSystem == 1) {
        const float wanted = shownAt(typed, 0.1);
        return nearestShownAsTyped(exact, 16, [wanted](double feet) {
            return float(std::trunc(feet * 10 + 1e-6) / 10) == wanted;
        });
    }
    const float wanted = shownAt(typed, 0.1);
    return nearestShownAsTyped(exact, 16, [wanted](double feet) {
        // Metres in single precision (19.9 as 19.899999): a hair below the
        // tenth is still that tenth.
        const float metres = Global_Functions::FeetToMeters(feet);
        return float(std::trunc(double(metres) * 10 + 1e-4) / 10) == wanted;
    });
}

double pressurePsi(double typed, int unitSystem)
{
    if (unitSystem == 1)
        return typed;
    const float wanted = shownAt(typed, 0.1);
    return nearestShownAsTyped(typed / kBarPerPsi, 1,
                               [wanted](double psi) { return Global_Functions::PsiToBar(psi) == wanted; });
}

double temperatureF(double typed, int unitSystem)
{
    if (unitSystem == 1)
        return typed;
    const float wanted = shownAt(typed, 0.1);
    return nearestShownAsTyped(typed * 9 / 5 + 32, 10, [wanted](double f) {
        // The temperature columns hold double precision, and every view and
        // printout reads them so: what they show is this.
        return Global_Functions::FahrenheitToCelsius(f) == wanted;
    });
}

} // namespace keptAsTyped
