#pragma once
// Finds the text numbers the code asks GetText for, and where: literal calls,
// the branches of a conditional inside the call, and numbers held in tables
// the call reads (arrays of numbers, rows of a struct or pair read by member
// or structured binding), in locals the call reads and in the arguments of
// the small helpers and lambdas that pass their number on to GetText.
//
// It reads the sources as text, so it knows the shapes this code base uses;
// a call it cannot follow is listed in `unresolved`, so a new shape shows up.
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace textuses {

struct Uses {
    // Text number -> places ("folder/File.cpp:line").
    QMap<int, QStringList> places;
    // Calls whose number could not be followed ("folder/File.cpp:line: argument").
    QStringList unresolved;
};

// Walks the source folders of Keelbook under `root`.
Uses scanKeelbook(const QString& root);

} // namespace textuses
