/*
 * Builds the update report's scrambled code from the model, serial and version values, and
 * extracts the registered address from the look-up reply.
 */
#include "flashwright/Report.h"

#include "flashwright/Functions.h"
#include "flashwright/OSVersion.h"
#include "flashwright/ProfileStore.h"

#include <QStringList>

namespace Report {

QString Code(int modelId, long serial, const QString& oldVersionText, const QByteArray& fwRevision, int fwVersion)
{
    const QString six = ProfileStore::SixDigits(serial);
    int b[13] = {};
    b[0] = modelId / 100;
    b[1] = modelId % 100;
    b[2] = six.mid(0, 2).toInt();
    b[3] = six.mid(2, 2).toInt();
    b[4] = six.mid(4, 2).toInt();
    b[5] = oldVersionText.left(1).toInt();
    // Holds the second character's code, not its digit value: "2B05" gives 66 here and 5 from the
    // last two characters.
    b[6] = oldVersionText.size() > 1 ? oldVersionText.at(1).unicode() : 0;
    b[7] = oldVersionText.right(2).toInt();
    b[8] = QString::fromLatin1(fwRevision.left(1)).toInt();
    b[9] = fwRevision.isEmpty() ? 0 : quint8(fwRevision.back());
    b[10] = fwVersion;
    // The sum covers bytes 0-10 before scrambling. Its two halves become bytes 11 and 12, which
    // then mask bytes 0 and 1.
    int s = 0;
    for (int i = 0; i <= 10; ++i)
        s += b[i];
    b[11] = s / 256;
    b[12] = s % 256;
    const int first = b[0];
    const int second = b[1];
    // Even bytes 2-10 are XORed with the model id's hundreds and odd bytes 3-9 with its last two
    // digits: model 7101 gives 71 and 1.
    for (int i = 2; i <= 10; i += 2)
        b[i] ^= first;
    for (int i = 3; i <= 9; i += 2)
        b[i] ^= second;
    b[0] ^= b[11];
    b[1] ^= b[12];
    QString out;
    for (int v : b)
        out += OSVersion::HexByte(v);
    return out;
}

QString RegisteredAddress(const QByteArray& reply)
{
    // "x= y =z" splits into three parts and gives "y".
    const QStringList parts = Functions::MyStrConv(reply).split(QLatin1Char('='));
    if (parts.size() < 3)
        return QString();
    return parts.at(1).trimmed();
}

} // namespace Report
