/*
 * Builds the about dialog. The logo is painted in code. Beside it stand the product and version
 * labels, and below them a word-wrapped note and a right-aligned OK button. The dialog is centred
 * on the primary screen. The caller's bool, held by reference as showing_, is set true as
 * construction begins and cleared both in done() and in the destructor, so it ends false however
 * the box goes. Picture routes a left-button release on the logo to Image1_Click, which opens
 * WebAddress() through cURL.
 */
#include "shell/frmAbout.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/cURL.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using Global_Functions::GetText;

namespace {

// The maker's logo, drawn here: a blue disc with a white wave and a "K".
QPixmap drawLogo(int size)
{
    // A new QPixmap's pixels are undefined, so the area outside the disc must be cleared to
    // transparent before painting.
    QPixmap logo(size, size);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0B, 0x4F, 0x8A));
    // The disc is inset by 2 pixels so its antialiased rim is not clipped at the pixmap's edge; at
    // size 72 it spans 2 to 70.
    p.drawEllipse(QRectF(2, 2, size - 4, size - 4));
    QPainterPath wave;
    wave.moveTo(size * 0.15, size * 0.68);
    // All points are fractions of size, so the drawing scales. At 72 the wave runs from (10.8,
    // 48.96) to (61.2, 47.52).
    wave.cubicTo(size * 0.35, size * 0.55, size * 0.55, size * 0.82, size * 0.85, size * 0.66);
    // The pen width is size/18, which is 4 pixels at size 72.
    p.setPen(QPen(Qt::white, size / 18.0, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(size / 2);
    p.setFont(font);
    // The letter's pixel size is size/2 and it is centred in a band from 8% to 58% of the height:
    // at size 72, 36-pixel text between y 5.76 and 41.76.
    p.drawText(QRectF(0, size * 0.08, size, size * 0.5), Qt::AlignCenter, QStringLiteral("K"));
    return logo;
}

// A picture that answers a click.
class Picture : public QLabel {
public:
    Picture(frmAbout* box, QWidget* parent) : QLabel(parent), box_(box) { setCursor(Qt::PointingHandCursor); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Only a left-button release opens the site; other buttons do nothing.
        if (event->button() == Qt::LeftButton)
            box_->Image1_Click();
    }

private:
    // Picture is created as a child of the dialog, so Qt deletes it with the dialog and this
    // pointer never outlives the box.
    frmAbout* box_;
};

} // namespace

// showing_ is a reference that the destructor still writes, so the caller's bool must live longer
// than the dialog.
frmAbout::frmAbout(bool& flag, QWidget* parent) : QDialog(parent), showing_(flag)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(GetText(622));
    showing_ = true;

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* picture = new Picture(this, this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(drawLogo(72));
    // The tooltip shows the same address the click opens.
    picture->setToolTip(WebAddress());
    top->addWidget(picture, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    auto* product = new QLabel(QStringLiteral("Korvane Keelbook for DRAVONE II, PAVO, SELL IX"), this);
    product->setObjectName(QStringLiteral("ProductLbl"));
    QFont bold = product->font();
    bold.setBold(true);
    product->setFont(bold);
    auto* version = new QLabel(QStringLiteral("Version ") + QStringLiteral("1.0.9") + QStringLiteral(".beta - Built ") +
                                   QStringLiteral("01.24.14"),
                               this);
    version->setObjectName(QStringLiteral("VersionLbl"));
    lines->addWidget(product);
    lines->addWidget(version);
    lines->addStretch();
    // Stretch factor 1 gives the text column all extra width, so the logo keeps its size.
    top->addLayout(lines, 1);
    layout->addLayout(top);

    auto* note = new QLabel(GetText(574), this);
    note->setObjectName(QStringLiteral("NoteLbl"));
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* ok = new QPushButton(GetText(440), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);

    // The layout must be sized before width() and height() are read for centring.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move((area.width() - width()) / 2, (area.height() - height()) / 2);
    }
}

frmAbout::~frmAbout()
{
    // This also covers a dialog that is deleted without done() having run.
    showing_ = false;
}

QString frmAbout::WebAddress()
{
    return QStringLiteral("https://www.korvane.example/");
}

void frmAbout::cmdOK_Click()
{
    accept();
}

void frmAbout::Image1_Click()
{
    // A temporary cURL opens the address, with the dialog as its parent widget.
    cURL().fOpen(this, WebAddress());
}

void frmAbout::done(int result)
{
    // OK, Esc and the close box all end here.
    showing_ = false;
    // The base class hides the dialog and records the result after the flag is cleared.
    QDialog::done(result);
}
