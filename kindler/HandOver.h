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
// with up to 15 significant digits, or the current text when either is 0.
QString percentText(qint64 received, qint64 expected, const QString& current);
// The size cell's colour for a percentage text: yellow above 33 and below
// 65, green above 66, otherwise unchanged.
uint32_t colourFor(const QString& percent, uint32_t current);
// Expected bytes \ 1024 with thousands separators and " KB".
QString sizeText(qint64 expectedBytes);

// Firmware files are whole records of this many bytes.
inline constexpr int FirmwareRecord = 131;

// Checks a received release and keeps it at path. "" when it was kept;
// otherwise why not (the file is then left as it was):
// - it came over plain HTTP from another machine;
// - the server announced a length (contentLength >= 0) the bytes don't match;
// - it is empty, or a firmware file not made of whole records;
// - it could not be written whole, or doesn't read back at its size.
// An installer is made executable by its owner.
QString keepRelease(const QByteArray& bytes, qint64 contentLength, const QUrl& source, const QString& path,
                    bool firmware);
// The same for a release the download completed into its temporary file:
// checked as above, and refused with UnprovenSize when nothing marked where
// the body ends (no size described, none announced, not chunked), so a
// connection dropped midway would have looked like its end; then given the
// path (what the download was sent to). A refused release leaves no file
// behind.
QString keepRelease(http::Download& download, const QString& path, bool firmware);
inline const QString UnprovenSize = QStringLiteral("size given by nobody");
// The refusals of a file that arrived as the server holds it but is no
// release at all (empty, or a firmware file not made of whole records):
// another try would bring the same file.
bool isUnusableFile(const QString& refusal);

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
