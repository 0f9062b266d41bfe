#include "printing/PrintDetailsModule.h"

namespace PrintDetailsModule {

void PrintDetails()
{
}

} // namespace PrintDetailsModule
