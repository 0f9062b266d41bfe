#include "common/Global_Functions_Print.h"

#include "platform/printer/Printer.h"

namespace Global_Functions {

void PrintAligned(double x, double y, const QString& text, int32_t alignment)
{
    printer::Surface& p = printer::Printer();
    p.setCurrentY(y);
    switch (alignment) {
    case 0:
        p.setCurrentX(x);
        break;
    case 1:
        p.setCurrentX(x - p.textWidth(text));
        break;
    case 2:
        p.setCurrentX((x - p.textWidth(text)) / 2);
        break;
    default:
        break;
    }
    p.print(text, true);
}

float PrintWrapped(const QString& text, double left, double right, double top)
{
    printer::Surface& p = printer::Printer();
    p.setCurrentX(left);
    p.setCurrentY(top);
    const double margin = right - 0.15;
    for (qsizetype i = 0; i < text.size();) {
        // One character, a surrogate pair kept whole.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString c = text.mid(i, n);
        i += n;
        if (p.currentX() < margin) {
            p.print(c, false);
            continue;
        }
        if (c != QLatin1String(" "))
            p.print(QStringLiteral("-"), false);
        p.print(QString(), true);
        p.setCurrentX(left);
        p.print(QLatin1Char(' ') + c, false);
    }
    p.print(QString(), true);
    return float(p.currentY());
}

} // namespace Global_Functions
