#pragma once
// Kindler's compiled-in string resources, by number: 100 and 500 the
// addresses of the program and firmware release descriptions, 101-113 the
// application codes and 501-538 the firmware codes with their names 1000
// higher, 15000 and 15001 the download addresses, 20000 the launch token
// Flashwright checks, 20001 the language file's password. Every address is
// on the update server over TLS.
#include <QString>

namespace KindlerResources {

// "" for a number without a resource.
QString LoadResString(int id);

} // namespace KindlerResources
