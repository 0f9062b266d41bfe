#pragma once
// What the diver types in display units, turned into the stored imperial
// value that the display turns back into what was typed. The display
// truncates (metres to 0.01, bar and degrees Celsius to 0.1), so the exact
// conversion of a round metric figure can land a hair below it and show one
// step less (11 m as 10.99, 200 bar as 199.9); each function takes the stored
// value nearest to the exact one that shows as typed, or the nearest stored
// step when none does. In imperial display the typed figure is the stored one.
// "Shows" is read as the column holds the value and as every view and
// printout reads it back (a temperature as a double, an average depth as a
// single), so a figure typed in one view shows alike in all of them.
namespace keptAsTyped {

// Feet for a typed average depth (a floating column; steps of 0.01 ft).
double depthFeet(double typed, int unitSystem);
// Feet for a typed maximum depth, a whole number of sixteenths of a foot (the
// log keeps whole feet and sixteenths). A metric depth shows as typed to the
// 0.1 m the lists print; 0.01 m is finer than a sixteenth and cannot always
// come back.
double maxDepthFeet(double typed, int unitSystem);
// Psi for a typed pressure, in whole psi for a metric figure (1 psi is finer
// than the 0.1 bar shown).
double pressurePsi(double typed, int unitSystem);
// Degrees Fahrenheit for a typed temperature (steps of 0.1 F in metric).
double temperatureF(double typed, int unitSystem);

} // namespace keptAsTyped
