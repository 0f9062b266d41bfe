// The two backends that put ink on a device through QPainter: a printer (or
// PDF file) and an image. The painter works in device pixels; the Surface has
// already converted every position.
#include "platform/printer/Backends.h"

#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QPen>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace printer {

namespace {

QColor toQColor(Color c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QFont makeFont(const Font& font)
{
    QFont f(font.name);
    f.setPointSizeF(font.size > 0 ? font.size : 1);
    f.setWeight(QFont::Weight(std::clamp(font.weight, 1, 1000)));
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikethrough);
    // Widths add up character by character: text flowed one character at a
    // time lands where the same text printed at once would, and "fi" stays
    // two letters that search and copy find.
    f.setKerning(false);
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// The font of a text operation. A device-level height in pixels replaces the
// point size: negative is the em height, positive the whole cell, so the
// pixel size is scaled until ascent plus descent fill the cell.
QFont makeTextFont(const Op& op, const QPaintDevice* device)
{
    QFont f = makeFont(op.font);
    const int h = op.cellHeightPx;
    if (h < 0) {
        f.setPixelSize(-h);
    } else if (h > 0) {
        f.setPixelSize(h);
        const QFontMetricsF fm(f, device);
        const double cell = fm.ascent() + fm.descent();
        if (cell > 0)
            f.setPixelSize(std::max(1, int(std::lround(double(h) * h / cell))));
    }
    return f;
}

QPen makePen(const Op& op)
{
    QPen pen(toQColor(op.color));
    pen.setWidthF(std::max(1, op.drawWidth));
    switch (op.drawStyle) {
    case Dash:
        pen.setStyle(Qt::DashLine);
        pen.setCapStyle(Qt::FlatCap);
        break;
    case Dot:
        pen.setStyle(Qt::DotLine);
        pen.setCapStyle(Qt::FlatCap);
        break;
    default:
        pen.setStyle(Qt::SolidLine);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        break;
    }
    return pen;
}

} // namespace

class FontCache {
public:
    struct Entry {
        Entry(const Font& f, const QPaintDevice* device)
            : font(f),
              qfont(makeFont(f)),
              metrics(qfont, device),
              ascent(metrics.ascent()),
              lineSpacing(metrics.lineSpacing())
        {
        }
        Font font;
        QFont qfont;
        QFontMetricsF metrics;
        double ascent;
        double lineSpacing;
        QHash<QString, double> widths;
    };

    Entry& get(const Font& font, const QPaintDevice* device)
    {
        for (const auto& e : entries_)
            if (same(e->font, font))
                return *e;
        // A printout uses a handful of fonts; a runaway list starts over.
        if (entries_.size() >= 64)
            clear();
        entries_.push_back(std::make_unique<Entry>(font, device));
        return *entries_.back();
    }

    double width(const Font& font, const QString& text, const QPaintDevice* device)
    {
        Entry& e = get(font, device);
        const auto found = e.widths.constFind(text);
        if (found != e.widths.constEnd())
            return *found;
        if (e.widths.size() >= 4096)
            e.widths.clear();
        const double w = e.metrics.horizontalAdvance(text);
        e.widths.insert(text, w);
        return w;
    }

    void clear()
    {
        entries_.clear();
        painterFont = nullptr;
    }

    // The entry whose font the painter holds; nullptr when that is not known
    // (a painter just begun). Turned and device-level texts set their font
    // inside a saved state, so the painter's font stays this one.
    const Entry* painterFont = nullptr;

private:
    static bool same(const Font& a, const Font& b)
    {
        return a.size == b.size && a.weight == b.weight && a.italic == b.italic && a.underline == b.underline
            && a.strikethrough == b.strikethrough && a.name == b.name;
    }
    std::vector<std::unique_ptr<Entry>> entries_;
};

namespace {

// With fonts, a text in a font the cache holds is drawn without building
// the font or saving the painter's state: the painter keeps the font and pen
// for the next text, and every other operation sets its own pen.
void paint(QPainter& painter, const QPaintDevice* device, const Op& op, FontCache* fonts)
{
    switch (op.kind) {
    case Op::Kind::Text: {
        if (fonts && op.cellHeightPx == 0 && op.angle == 0) {
            const FontCache::Entry& e = fonts->get(op.font, device);
            if (fonts->painterFont != &e) {
                painter.setFont(e.qfont);
                fonts->painterFont = &e;
            }
            painter.setPen(toQColor(op.color));
            // The same transform the turned text gets, without the state
            // it saves: the text lands on the same points.
            painter.setWorldTransform(QTransform::fromTranslate(op.atPx.x(), op.atPx.y()));
            painter.drawText(QPointF(0, e.ascent), op.text);
            painter.resetTransform();
            break;
        }
        const QFont f = makeTextFont(op, device);
        const QFontMetricsF fm(f, device);
        painter.save();
        painter.translate(op.atPx);
        if (op.angle != 0)
            painter.rotate(-op.angle);  // the painter turns clockwise with y down
        painter.setFont(f);
        painter.setPen(toQColor(op.color));
        painter.drawText(QPointF(0, fm.ascent()), op.text);
        painter.restore();
        break;
    }
    case Op::Kind::Line:
        painter.setPen(makePen(op));
        painter.drawLine(op.atPx, op.toPx);
        break;
    case Op::Kind::Box:
        painter.setPen(makePen(op));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(op.atPx, op.toPx).normalized());
        break;
    case Op::Kind::FilledBox:
        painter.setPen(makePen(op));
        painter.setBrush(toQColor(op.color));
        painter.drawRect(QRectF(op.atPx, op.toPx).normalized());
        painter.setBrush(Qt::NoBrush);
        break;
    case Op::Kind::Polygon:
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQColor(op.color));
        painter.drawPolygon(op.pointsPx, Qt::WindingFill);
        painter.setBrush(Qt::NoBrush);
        break;
    case Op::Kind::Polyline:
        painter.setPen(makePen(op));
        painter.drawPolyline(op.pointsPx);
        break;
    case Op::Kind::Picture:
        painter.drawImage(QRectF(op.atPx, op.toPx).normalized(), op.image);
        break;
    default:
        break;
    }
}

QPageLayout::Orientation qtOrientation(int orientation)
{
    return orientation == Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

} // namespace

// ---- PrinterBackend ---------------------------------------------------------

PrinterBackend::PrinterBackend() = default;

PrinterBackend::PrinterBackend(const QString& pdfPath, const QPageSize& pageSize)
    : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(pdfPath);
    printer_->setResolution(600);
    printer_->setPageSize(pageSize);
    printer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

PrinterBackend::~PrinterBackend()
{
    if (painter_.isActive())
        painter_.end();
}

QPrinter& PrinterBackend::qprinter() const
{
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setPageOrientation(qtOrientation(orientation_));
        printer_->setCopyCount(copies_);
    }
    return *printer_;
}

// The printer's paint engine outlives a document. It keeps the transform
// (and pen and brush) it last drew with, and a painter begun anew hands it
// only what changes after that, nothing it believes is at its default: the
// first lines of a document landed where the last text of the one before
// stood, a profile frame dropped to the foot of the page. The whole state is
// set again, so the engine has it before anything is drawn.
void PrinterBackend::forgetLastDocument()
{
    painter_.setPen(Qt::NoPen);
    painter_.setPen(QPen());
    painter_.setBrush(Qt::SolidPattern);
    painter_.setBrush(Qt::NoBrush);
    painter_.setWorldTransform(QTransform::fromTranslate(1, 1));
    painter_.resetTransform();
}

void PrinterBackend::readPage()
{
    area_ = printer_->pageRect(QPrinter::DevicePixel).size();
    dpiX_ = printer_->logicalDpiX();
    dpiY_ = printer_->logicalDpiY();
}

// Every position the surface converts asks for these: inside a document
// they are read once a page.
QSizeF PrinterBackend::area() const
{
    if (painter_.isActive() && dpiX_ > 0)
        return area_;
    return qprinter().pageRect(QPrinter::DevicePixel).size();
}

double PrinterBackend::dpiX() const
{
    return painter_.isActive() && dpiX_ > 0 ? dpiX_ : qprinter().logicalDpiX();
}

double PrinterBackend::dpiY() const
{
    return painter_.isActive() && dpiY_ > 0 ? dpiY_ : qprinter().logicalDpiY();
}

void PrinterBackend::setOrientation(int orientation)
{
    orientation_ = orientation;
    // While a page is being drawn the new orientation waits for the next page.
    if (printer_ && !painter_.isActive())
        printer_->setPageOrientation(qtOrientation(orientation));
}

void PrinterBackend::setCopies(int copies)
{
    copies_ = copies;
    if (printer_)
        printer_->setCopyCount(copies);
}

double PrinterBackend::textWidth(const QString& text, const Font& font) const
{
    if (painter_.isActive() && fonts_)
        return fonts_->width(font, text, printer_.get());
    return QFontMetricsF(makeFont(font), &qprinter()).horizontalAdvance(text);
}

double PrinterBackend::textHeight(const Font& font) const
{
    if (painter_.isActive() && fonts_)
        return fonts_->get(font, printer_.get()).lineSpacing;
    return QFontMetricsF(makeFont(font), &qprinter()).lineSpacing();
}

FontMetricsAt::FontMetricsAt(double dpi) : device_(1, 1, QImage::Format_RGB32), fonts_(std::make_unique<FontCache>())
{
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    device_.setDotsPerMeterX(dotsPerMeter);
    device_.setDotsPerMeterY(dotsPerMeter);
}

FontMetricsAt::~FontMetricsAt() = default;

double FontMetricsAt::width(const QString& text, const Font& font) const
{
    return fonts_->width(font, text, &device_);
}

double FontMetricsAt::lineHeight(const Font& font) const
{
    return fonts_->get(font, &device_).lineSpacing;
}

void PrinterBackend::perform(const Op& op)
{
    QPrinter& printer = qprinter();
    switch (op.kind) {
    case Op::Kind::StartDoc:
        printer.setPageOrientation(qtOrientation(op.orientation));
        printer.setCopyCount(op.copies);
        if (!painter_.begin(&printer))
            throw PrinterError(482, QStringLiteral("The printer could not start the document."));
        forgetLastDocument();
        // The printer's settings stand until the document ends.
        readPage();
        fonts_ = std::make_unique<FontCache>();
        return;
    case Op::Kind::NewPage:
        // Only a file can change its page shape in mid-document.
        if (printer.outputFormat() == QPrinter::PdfFormat
            && printer.pageLayout().orientation() != qtOrientation(op.orientation))
            printer.setPageOrientation(qtOrientation(op.orientation));
        {
            const bool started = printer.newPage();
            readPage();
            if (!started)
                throw PrinterError(482, QStringLiteral("The printer could not start a new page."));
        }
        return;
    case Op::Kind::EndDoc:
        fonts_.reset();
        dpiX_ = dpiY_ = 0;
        if (painter_.isActive() && !painter_.end())
            throw PrinterError(482, QStringLiteral("The printer could not finish the document."));
        if (printer.outputFormat() == QPrinter::PdfFormat && !QFile::exists(printer.outputFileName()))
            throw PrinterError(482, QStringLiteral("The document could not be written."));
        return;
    case Op::Kind::KillDoc:
        fonts_.reset();
        dpiX_ = dpiY_ = 0;
        printer.abort();
        if (painter_.isActive())
            painter_.end();
        // A file cannot be abandoned half-written: what was written goes.
        if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
            QFile::remove(printer.outputFileName());
        return;
    case Op::Kind::Clear:
        return;
    default:
        break;
    }
    if (!painter_.isActive())
        throw PrinterError(482, QStringLiteral("No document is open on the printer."));
    paint(painter_, &printer, op, fonts_.get());
}

// ---- ImageBackend -----------------------------------------------------------

namespace {

QImage blankImage(const QSize& pixels, double dpi)
{
    QImage image(pixels.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    if (!image.isNull()) {
        image.fill(Qt::white);
        const int dpm = int(std::lround(dpi / 0.0254));
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
    }
    return image;
}

} // namespace

ImageBackend::ImageBackend(const QSize& pixels, double dpi)
    : image_(blankImage(pixels, dpi)),
      dpi_(dpi),
      fonts_(std::make_unique<FontCache>())
{
}

ImageBackend::~ImageBackend()
{
    flush();
}

void ImageBackend::flush()
{
    if (painter_.isActive())
        painter_.end();
}

const QImage& ImageBackend::image()
{
    flush();
    return image_;
}

void ImageBackend::resize(const QSize& pixels)
{
    flush();
    QImage resized = blankImage(pixels, dpi_);
    if (!resized.isNull() && !image_.isNull()) {
        QPainter p(&resized);
        p.drawImage(0, 0, image_);
    }
    image_ = resized;
    // An empty picture has no resolution of its own: its metrics were another's.
    fonts_->clear();
    if (changed_)
        changed_();
}

QSizeF ImageBackend::area() const
{
    return QSizeF(image_.size());
}

double ImageBackend::textWidth(const QString& text, const Font& font) const
{
    return fonts_->width(font, text, &image_);
}

double ImageBackend::textHeight(const Font& font) const
{
    return fonts_->get(font, &image_).lineSpacing;
}

void ImageBackend::perform(const Op& op)
{
    if (image_.isNull())
        return;
    if (!painter_.isActive()) {
        painter_.begin(&image_);
        fonts_->painterFont = nullptr;
    }
    if (op.kind == Op::Kind::Clear)
        painter_.fillRect(image_.rect(), toQColor(op.color));
    else
        paint(painter_, &image_, op, fonts_.get());
    if (changed_)
        changed_();
}

} // namespace printer
