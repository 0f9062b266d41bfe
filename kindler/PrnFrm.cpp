/*
 * Prints the hidden form's Text1 on a surface measured in inches. Each paragraph is split into
 * lines that fit the box's width, and a new page starts when the next line would pass the box's
 * bottom.
 */
#include "kindler/PrnFrm.h"

#include "platform/printer/Printer.h"

#include "ui_PrnFrm.h"

namespace {
// The text box of the page, in inches (720 twips from the top and left,
// 10815 by 14055 twips).
constexpr double BoxLeft = 0.5;
constexpr double BoxTop = 0.5;
// 10815 / 1440 is about 7.51 inches, since 1440 twips make an inch.
constexpr double BoxWidth = 10815.0 / 1440.0;
// 14055 / 1440 is about 9.76 inches, so lines stop near 10.26 inches from the top.
constexpr double BoxHeight = 14055.0 / 1440.0;

// The line's words up to the box's width; a word wider than the box stands alone.
QStringList wrap(const QString& line, printer::Surface& s)
{
    QStringList out;
    QString current;
    for (const QString& word : line.split(QLatin1Char(' '))) {
        const QString trial = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        // A line breaks only when it already holds a word. A word wider than the box on an empty
        // line is taken whole.
        if (!current.isEmpty() && s.textWidth(trial) > BoxWidth) {
            out << current;
            current = word;
        } else {
            current = trial;
        }
    }
    // An empty paragraph still yields one empty line, so blank lines keep their height on the
    // page.
    out << current;
    return out;
}
} // namespace

PrnFrm::PrnFrm(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::PrnFrm>())
{
    ui->setupUi(this);
    hide();
}

PrnFrm::~PrnFrm() = default;

void PrnFrm::PrintMe(printer::Surface& s)
{
    ui->Text1->setFont(font());
    printer::EndDocGuard guard(s);
    s.setScaleMode(printer::Inches);
    printer::Font f;
    f.name = font().family();
    // A font sized in pixels reports a point size of -1, and 10 points is used then.
    f.size = font().pointSizeF() > 0 ? font().pointSizeF() : 10;
    s.setFont(f);
    s.setForeColor(0);
    s.setCurrentY(BoxTop);
    QString text = ui->Text1->toPlainText();
    // CR LF and a lone CR both become LF before the split, so each ends exactly one paragraph.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        for (const QString& line : wrap(paragraph, s)) {
            // The room is checked before each line is printed, so a line never starts below the
            // box.
            if (s.currentY() + s.textHeight() > BoxTop + BoxHeight) {
                s.newPage();
                s.setCurrentY(BoxTop);
            }
            s.setCurrentX(BoxLeft);
            s.print(line);
        }
    }
    s.endDoc();
}
