#pragma once
// The sample table of the current dive, PrintCopies copies.
namespace PrintDetailsModule {
void PrintDetails();
}
