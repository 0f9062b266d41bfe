#pragma once
// Flashwright's compiled-in string resources, by number: 10000 the launch
// token, 10001 the language database's password, 102 and 103 the update
// report's and the address look-up's addresses, 2000-2008 and 3000-3008 the
// callers' window titles and program names, 20000-20031 the model table with
// its profile values at 30001-30031 and 40001-40031.
#include <QString>

namespace FwResources {

// "" for a number without a resource.
QString LoadResString(int id);

// Model ids whose instructions take variant A or C.
bool isVariantA(int modelId);
bool isVariantC(int modelId);

} // namespace FwResources
