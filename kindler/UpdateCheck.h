#pragma once
// What Kindler decides without a window: its command line, the language
// column and code, the product tables, the release description, the version
// rule, the question and the local file names. The window calls these and
// tests call them directly.
#include <QString>
#include <QStringList>

namespace UpdateCheck {

// The caller's command line, field by field.
struct Command {
    bool usable = false;       // text present and at least six fields
    QString ProductCode;
    QString InstalledVersion;
    double Mode = 0;
    qint32 LanguageId = 0;
    double Kind = 0;
    QString CallerTitle;       // "+" as blanks
    QString OwnerEMail;        // trimmed; "" when absent
};
// The arguments joined by single blanks, then split at every blank; empty
// fields count, fields beyond the seventh are ignored.
Command parseCommand(const QString& commandText);

// The number at the start of a text ("12abc" 12, "" 0), as the run time's Val.
double leadingNumber(const QString& text);

// The text column of a language id: (id - 5000) \ 1000 + 1, and column 1 for
// an id whose column would fall outside the eight languages.
int languageIndex(qint32 languageId);
// "EN" … "CH" for 5000 … 12000, "" for any other id.
QString ToLanguage(qint32 languageId);

// The product row of a code: resource 101-113 (software) or 501-538
// (firmware); 0 when the code is not in the table. A trailing "beta" in
// lower case is dropped for the look-up, which ignores case.
int productRow(const QString& productCode, bool firmware);

// Addresses of the release description and of the firmware agreement.
QString releaseIniUrl(const QString& productCode, bool firmware, qint32 languageId);
QString readmeUrl(const QString& productCode, qint32 languageId);

// Whether the release is newer: dot-separated parts compared in turn,
// all-digit parts as numbers, others by character codes; a list that is a
// prefix of the other sorts first.
bool isNewer(const QString& installed, const QString& release);

// A release description: fields split at "|", blanks around the version
// dropped.
struct Release {
    QStringList fields;
    bool usable = false;       // four fields or more, and a version fit for a file name
    QString version() const { return fields.value(0); }
    QString date() const { return fields.value(1); }
    QString folder() const { return fields.value(2); }
};
Release parseRelease(const QString& text);
// A version that can't become part of a file name: "/", "\", ".." or a
// control character.
bool isUnsafeVersion(const QString& version);

// Received bytes of a description as text: UTF-8 when they are whole UTF-8
// (a leading byte-order mark dropped), else Windows-1252.
QString decodeDescription(const QByteArray& bytes);

// The release notes, every LF, CR LF or lone CR as CR LF: fields 3 and 5
// for a program, field 4 for firmware; what is missing counts as empty.
QString releaseNotes(const Release& release, bool firmware);
// The size in bytes from field 4 (kilobytes), or -1 when there are fewer
// than five fields.
qint64 expectedBytes(const Release& release);
// The fewest bytes a program release of the described size can hold:
// (field 4 - 1) x 1,000, rounded up, since publishers count kilobytes of
// 1,000 or of 1,024 bytes and round either way. 0, checking nothing, for
// firmware (its field 4 is its notes), for fewer than five fields and for
// no positive size.
qint64 leastBytes(const Release& release, bool firmware);

// Local files, in the folder given.
QString notesPath(const QString& folder, const QString& productName, const QString& version);
QString downloadPath(const QString& folder, const QString& productName, const QString& version, bool firmware);
QString downloadUrl(const QString& productCode, const Release& release, bool firmware);

// The question of the background mode about a newer release.
struct Question {
    QString title;
    QString text;
};
Question newerReleaseQuestion(qint32 languageId, bool firmware, const QString& productName);

} // namespace UpdateCheck
