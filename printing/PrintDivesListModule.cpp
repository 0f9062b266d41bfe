#include "printing/PrintDivesListModule.h"

namespace PrintDivesListModule {

void PrintDivesList()
{
}

} // namespace PrintDivesListModule
