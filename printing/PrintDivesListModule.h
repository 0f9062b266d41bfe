#pragma once
// The dives list in its current order.
namespace PrintDivesListModule {
void PrintDivesList();
}
