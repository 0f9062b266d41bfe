#pragma once
// Opens a document or a web address with the program the desktop associates
// with it; an HTML page on disk (the help) opens in the program's own help
// window instead. When that can't be done, the diver is told why in the File
// Access Error box; the caller goes on either way.
#include <QString>

class QWidget;

class cURL {
public:
    // The owner is the window the box belongs to (may be null).
    void fOpen(QWidget* owner, const QString& target);

    // What opening reports: above 32 is success; the numbers below 33 that
    // the box knows are the failures it names.
    static int openTarget(const QString& target);
    // The short text of a failure number; "" for a number the box doesn't show.
    static QString errorText(int value);
};
