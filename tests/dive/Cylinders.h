#pragma once
// Cylinders for the Dive view's tank pages: an entry of the open log's
// catalogue, and where a tank's list offers it.
#include "common/logstate/LogState.h"

#include <QComboBox>
#include <QStringList>

namespace divetest {

// Adds a cylinder to the catalogue of the open log; its key.
inline long long AddCylinder(const char* description, double size, double wp, int units)
{
    LogDatabase->execute(
        QStringLiteral("Insert into CYLINDER_SOURCES (DESCRIPTION, SIZE, WORKINGPSI, UNITS) values (?, ?, ?, ?)"),
        {description, size, wp, units});
    return LogDatabase->lastInsertRowId();
}

// The index at which a tank's cylinder list offers the cylinder; -1 when it
// does not.
inline int Entry(QComboBox* list, long long id)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->itemData(i).toStringList().value(0).toLongLong() == id)
            return i;
    return -1;
}

} // namespace divetest
