#pragma once
// The line that names the maker and the program at the foot of every printed
// page, the logbook page and the reports alike.
#include <QString>

inline const QString kProductLine = QStringLiteral("Korvane Keelbook dive log");
