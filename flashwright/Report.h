#pragma once
// The update report's code and the registered-address look-up's reply.
#include <QByteArray>
#include <QString>

namespace Report {

// The 26 hexadecimal digits of the scrambled 13-byte report.
QString Code(int modelId, long serial, const QString& oldVersionText, const QByteArray& fwRevision, int fwVersion);
// The registered address in a look-up reply (second "="-separated part of
// its text, trimmed), "" when the reply has fewer than three parts.
QString RegisteredAddress(const QByteArray& reply);

} // namespace Report
