#include "printing/PrintFrm.h"

void PrintFrm::PrintNORM()
{
}
