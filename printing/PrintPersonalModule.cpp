#include "printing/PrintPersonalModule.h"

namespace PrintPersonalModule {

void PrintPersonal()
{
}

} // namespace PrintPersonalModule
