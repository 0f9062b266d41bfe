#pragma once
// The owner's personal page with the certification cards.
namespace PrintPersonalModule {
void PrintPersonal();
}
