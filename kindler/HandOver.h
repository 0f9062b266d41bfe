#pragma once
// The download list's cells and the hand-over of a downloaded release,
// without a window: the file is checked and kept, the caller is asked to
// close, and the line Flashwright is started with is built.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cstdint>

namespace http { class Download; }

namespace HandOver {

// Colours of the size cell, as the program stores them (&HBBGGRR).
inline constexpr uint32_t Red = 255;
inline constexpr uint32_t Yellow = 65535;
inline constexpr uint32_t Green = 65280;

// The percentage cell after a progress event: received / expected x 100
// with up to 15 significant digits, never above 100 (the expected size is
// a figure the description rounds), or the current text when either is 0.
QString percentText(qint64 received, qint64 expected, const QString& current);
// The size cell's colour for a percentage text: yellow above 33 and below
// 65, green above 66, otherwise unchanged.
uint32_t colourFor(const QString& percent, uint32_t current);
// Expected bytes \ 1024 with thousands separators and " KB".
QString sizeText(qint64 expectedBytes);

// Firmware files are whole records of this many bytes.
inline constexpr int FirmwareRecord = 131;

// Why a received release was not kept.
enum class Refusal {
    None,            // kept
    NotTrusted,      // it came over plain HTTP from another machine
    LengthMismatch,  // the server announced a length the bytes don't match
    Unproven,        // nothing marked where the body ends (no length announced, not chunked)
    Empty,           // it holds no bytes
    NotWholeRecords, // a firmware file not made of whole records
    Shorter,         // a program release shorter than its description's size can mean
    NotWritten,      // it could not be written whole
    NotReadBack,     // it doesn't read back at its size
    NotExecutable,   // kept whole where no program may run (a noexec disk): the file stays
};
// The refusal in words, for a log or a test's message; "" for None.
QString describe(Refusal refusal);

// Checks a release the download completed into its temporary file and
// gives it the path (what the download was sent to); an installer is made
// executable by its owner. Refused, with no file left behind and an older
// file at the path as it was, when it came over plain HTTP from another
// machine, when nothing marked where the body ends (no length announced, not
// chunked: a connection dropped midway would have looked like its end), when
// it is empty, a firmware file not made of whole records, or fewer bytes
// than leastBytes (a server in front of another can frame a body cut behind
// it as whole; 0 checks nothing), or when it can't be written whole or read
// back. A longer file than described is kept: publishers round the size.
// An installer kept whole that can't be made executable where it is stays,
// refused as NotExecutable.
Refusal keepRelease(http::Download& download, const QString& path, bool firmware, qint64 leastBytes);
// The same checks for a release held in memory, with the length the server
// announced (-1: none; the framing is then taken as proven), written whole
// or not at all. "" when it was kept; otherwise describe() of the refusal.
QString keepRelease(const QByteArray& bytes, qint64 contentLength, const QUrl& source, const QString& path,
                    bool firmware, qint64 leastBytes = 0);

// Whether a file can be created at the path, and the system's reason when
// not (a name too long, a folder in the way); nothing is left there.
bool canCreate(const QString& path, QString* why);

// Writes a text file whole or not at all (an older file stays until the new
// one is complete). False when it could not be written.
bool writeWhole(const QString& path, const QByteArray& bytes);

// The window title the caller listens under: "+" and "_" as blanks.
QString callerWindowTitle(const QString& callerTitle);

// Flashwright's line: path | token | title | language id | e-mail.
QString flashwrightLine(const QString& path, const QString& token, const QString& title, qint32 languageId,
                        const QString& email);

} // namespace HandOver
