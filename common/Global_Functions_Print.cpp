#include "common/Global_Functions_Print.h"

#include "platform/printer/Printer.h"

#include <algorithm>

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

QString OneLine(const QString& text)
{
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

qsizetype FittingLength(const QString& text, double width, const QString& suffix)
{
    const printer::Surface& p = printer::Printer();
    const auto fits = [&](qsizetype n) { return p.textWidth(text.left(n) + suffix) <= width; };
    // Heads twice as long each time until one does not fit, so that only
    // about twice what fits is ever measured; then halving between the two.
    qsizetype fit = 0;
    qsizetype beyond = -1;
    for (qsizetype step = 1; beyond < 0;) {
        const qsizetype n = std::min(text.size(), fit + step);
        if (!fits(n))
            beyond = n;
        else if (n == text.size())
            return n;
        else
            fit = n;
        step *= 2;
    }
    while (beyond - fit > 1) {
        const qsizetype mid = fit + (beyond - fit) / 2;
        if (fits(mid))
            fit = mid;
        else
            beyond = mid;
    }
    if (fit > 0 && fit < text.size() && text.at(fit - 1).isHighSurrogate() && text.at(fit).isLowSurrogate())
        --fit;
    return fit;
}

float PrintWrapped(const QString& value, double left, double right, double top)
{
    const QString text = OneLine(value);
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

void printFitted(double x, double y, const QString& text, double right, Shrink shrink)
{
    // Smaller than this a printed value can no longer be read.
    constexpr double kSmallest = 5;
    // Each size tried after the first is at least this much smaller, so the
    // search ends within (size - 5) / kStep measurements whatever the font.
    constexpr double kStep = 0.1;
    const QChar ellipsis(0x2026);
    printer::Surface& p = printer::Printer();
    const double size = p.font().size;
    // A font already at 5 points or less is not made larger to be cut.
    const double smallest = std::min(kSmallest, size);
    const double lineHeight = p.textHeight();
    const double room = right - x;
    QString shown = OneLine(text);
    double top = y;
    double width = p.textWidth(shown);
    if (width > room) {
        if (shrink == Shrink::ToFit) {
            // The width measured says what size would fit, were widths in
            // proportion to sizes. They are not quite: sizes are rounded to
            // the device and glyphs hinted, so a value can stay a little too
            // wide there. It is measured again at each size and made smaller
            // until it truly fits; only at the smallest size is it cut.
            double next = size * room / width;
            for (;;) {
                p.setFontSize(std::max(smallest, next));
                width = p.textWidth(shown);
                if (width <= room || p.font().size <= smallest)
                    break;
                next = std::min(p.font().size * room / width, p.font().size - kStep);
            }
        } else {
            while (p.textWidth(shown) > room && p.font().size > smallest)
                p.setFontSize(std::max(smallest, p.font().size - 0.5));
        }
        if (p.textWidth(shown) > room) {
            shown.truncate(FittingLength(shown, room, QString(ellipsis)));
            // The ellipsis follows the last word cut, not a blank.
            while (shown.endsWith(QLatin1Char(' ')))
                shown.chop(1);
            shown += ellipsis;
        }
        // Lowered by the smaller font's lesser ascent (about four fifths of
        // its line), so that it stands on the line's baseline, beside its
        // label, rather than above it.
        top = y + 0.8 * (lineHeight - p.textHeight());
    }
    p.setCurrentX(x);
    p.setCurrentY(top);
    p.print(shown, true);
    p.setFontSize(size);
    p.setCurrentY(y + lineHeight);
}

} // namespace Global_Functions
