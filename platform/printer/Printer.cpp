/*
 * Keeps the drawing state of one device (scale, current position, font, colors and pen) and turns
 * each drawing call into an Op carrying its positions both in the caller's units and in device
 * pixels, which a Backend then performs. Every drawing call except cls first calls ensureDocument,
 * which sends StartDoc once on backends that have documents. endDoc or killDoc closes the document
 * and returns the position to the scale's origin. Units come from four scale modes, and
 * pxPerUnitX/Y convert between them. Bad property values throw PrinterError 380. Printer() hands
 * out one process-wide Surface on the system printer.
 */
#include "platform/printer/Printer.h"

#include "platform/printer/Backends.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace printer {

namespace {

// Always throws, so it never returns; callers still write a return after it.
void invalidValue(const char* what)
{
    throw PrinterError(380, QStringLiteral("Invalid property value: %1").arg(QLatin1String(what)));
}

// Lets text without a break skip splitting entirely.
bool hasLineBreak(const QString& text)
{
    for (const QChar c : text)
        if (c == u'\r' || c == u'\n')
            return true;
    return false;
}

// A CR LF pair, a lone CR and a lone LF each end a line.
QStringList splitLines(const QString& text)
{
    // Trace: "a\r\nb\n" gives "a", "b", "" because a trailing break leaves a final empty line, and
    // empty text gives one empty line; textHeight counts these lines.
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(current);
            current.clear();
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            current.append(c);
        }
    }
    lines.append(current);
    return lines;
}

} // namespace

// The number is the code callers test: 380 for a bad property value, 482 for a device failure.
PrinterError::PrinterError(int number, const QString& description)
    : std::runtime_error(description.toStdString()), number_(number)
{
}

Backend::~Backend() = default;

// The backend starts from the surface's orientation and copies, so a QPrinter made later by
// PrinterBackend matches them.
Surface::Surface(std::unique_ptr<Backend> backend) : backend_(std::move(backend))
{
    backend_->setOrientation(orientation_);
    backend_->setCopies(copies_);
}

Surface::~Surface()
{
    if (docOpen_) {
        // An exception escaping a destructor would terminate the program, so a failing end is
        // dropped.
        try {
            endDoc();
        } catch (...) {
        }
    }
}

void Surface::setBackend(std::unique_ptr<Backend> backend)
{
    // The old backend's document is ended before the swap, and any failure is dropped; the new
    // backend starts with no document open but with the surface's orientation and copies.
    if (docOpen_) {
        try {
            endDoc();
        } catch (...) {
        }
    }
    docOpen_ = false;
    backend_ = std::move(backend);
    backend_->setOrientation(orientation_);
    backend_->setCopies(copies_);
}

// Leaves an open document open; only the drawing state returns to its defaults.
void Surface::reset()
{
    orientation_ = Portrait;
    copies_ = 1;
    mode_ = Twips;
    left_ = top_ = 0;
    width_ = height_ = 1;
    x_ = y_ = 0;
    font_ = Font();
    fore_ = 0;
    back_ = 0xFFFFFF;
    drawWidth_ = 1;
    drawStyle_ = Solid;
    backend_->setOrientation(orientation_);
    backend_->setCopies(copies_);
}

void Surface::setOrientation(int orientation)
{
    if (orientation != Portrait && orientation != Landscape)
        invalidValue("Orientation");
    orientation_ = orientation;
    backend_->setOrientation(orientation);
}

void Surface::setCopies(int copies)
{
    // Copies below 1 become 1 instead of raising an error: 0 and -3 both give 1.
    copies_ = copies < 1 ? 1 : copies;
    backend_->setCopies(copies_);
}

// Device pixels per unit. At 600 dpi a twip is 600/1440 ≈ 0.417 px, so 1440 twips make one inch.
// In User mode a 5100 px page with width_ 100 gives 51 px per unit. A width_ of 0 yields 0, and
// every caller checks for 0 before dividing.
double Surface::pxPerUnitX(int mode) const
{
    switch (mode) {
    case User: return width_ == 0 ? 0 : backend_->area().width() / width_;
    case Twips: return backend_->dpiX() / 1440.0;
    case Pixels: return 1;
    case Inches: return backend_->dpiX();
    }
    invalidValue("ScaleMode");
    return 0;
}

double Surface::pxPerUnitY(int mode) const
{
    switch (mode) {
    case User: return height_ == 0 ? 0 : backend_->area().height() / height_;
    case Twips: return backend_->dpiY() / 1440.0;
    case Pixels: return 1;
    case Inches: return backend_->dpiY();
    }
    invalidValue("ScaleMode");
    return 0;
}

// The origin offsets count only in User mode; other modes start at the page's top left.
double Surface::scaleLeft() const { return mode_ == User ? left_ : 0; }
double Surface::scaleTop() const { return mode_ == User ? top_ : 0; }

// Outside User mode this is the area measured in the mode's units: 5100 px at 600 dpi is 8.5 in
// Inches.
double Surface::scaleWidth() const
{
    if (mode_ == User)
        return width_;
    const double k = pxPerUnitX(mode_);
    return k == 0 ? 0 : backend_->area().width() / k;
}

double Surface::scaleHeight() const
{
    if (mode_ == User)
        return height_;
    const double k = pxPerUnitY(mode_);
    return k == 0 ? 0 : backend_->area().height() / k;
}

// The scale as it stands becomes the user scale.
void Surface::freezeScale()
{
    // Keeps the unit size: Twips on a 5100 px page at 600 dpi becomes width_ 12240, so later
    // drawing lands on the same pixels as before.
    if (mode_ == User)
        return;
    width_ = scaleWidth();
    height_ = scaleHeight();
    left_ = top_ = 0;
    mode_ = User;
}

void Surface::setScaleMode(int mode)
{
    if (mode != User && mode != Twips && mode != Pixels && mode != Inches)
        invalidValue("ScaleMode");
    // Choosing User freezes the current scale rather than bringing back earlier user values.
    if (mode == User)
        freezeScale();
    else
        mode_ = mode;
}

void Surface::setScaleLeft(double v)
{
    // Freezing first lets the other three values keep the scale now in force.
    freezeScale();
    left_ = v;
}

void Surface::setScaleTop(double v)
{
    freezeScale();
    top_ = v;
}

void Surface::setScaleWidth(double v)
{
    // Zero would make the unit size 0. A negative width is allowed and makes x run right to left.
    if (v == 0)
        invalidValue("ScaleWidth");
    freezeScale();
    width_ = v;
}

void Surface::setScaleHeight(double v)
{
    if (v == 0)
        invalidValue("ScaleHeight");
    freezeScale();
    height_ = v;
}

void Surface::scale(double x1, double y1, double x2, double y2)
{
    // Example: scale(0, 100, 100, 0) gives height_ -100, so y=100 maps to the top pixel row and
    // y=0 to the bottom, and y grows upward.
    if (x1 == x2 || y1 == y2)
        invalidValue("Scale");
    mode_ = User;
    left_ = x1;
    top_ = y1;
    width_ = x2 - x1;
    height_ = y2 - y1;
}

void Surface::scale()
{
    mode_ = Twips;
}

double Surface::scaleX(double value, int fromMode, int toMode) const
{
    // Converts through pixels: 1 inch to twips is 1 × dpi / (dpi/1440) = 1440.
    const double to = pxPerUnitX(toMode);
    return to == 0 ? 0 : value * pxPerUnitX(fromMode) / to;
}

double Surface::scaleY(double value, int fromMode, int toMode) const
{
    const double to = pxPerUnitY(toMode);
    return to == 0 ? 0 : value * pxPerUnitY(fromMode) / to;
}

// Example: User left_ 10 and 51 px per unit put x=12 at 102 px.
double Surface::toPixelX(double x) const { return (x - scaleLeft()) * pxPerUnitX(mode_); }
double Surface::toPixelY(double y) const { return (y - scaleTop()) * pxPerUnitY(mode_); }

double Surface::fromPixelX(double px) const
{
    const double k = pxPerUnitX(mode_);
    return (k == 0 ? 0 : px / k) + scaleLeft();
}

double Surface::fromPixelY(double py) const
{
    const double k = pxPerUnitY(mode_);
    return (k == 0 ? 0 : py / k) + scaleTop();
}

void Surface::setFont(const Font& font) { font_ = font; }
void Surface::setFontName(const QString& name) { font_.name = name; }

void Surface::setFontSize(double points)
{
    // Written as a negation so NaN is rejected too.
    if (!(points > 0))
        invalidValue("FontSize");
    font_.size = points;
}

void Surface::setFontBold(bool on) { font_.weight = on ? 700 : 400; }

void Surface::setFontWeight(int weight)
{
    if (weight < 0 || weight > 1000)
        invalidValue("Weight");
    font_.weight = weight;
}

void Surface::setFontItalic(bool on) { font_.italic = on; }
void Surface::setFontUnderline(bool on) { font_.underline = on; }
void Surface::setFontStrikethrough(bool on) { font_.strikethrough = on; }

void Surface::setDrawWidth(int pixels)
{
    if (pixels < 1)
        invalidValue("DrawWidth");
    drawWidth_ = pixels;
}

void Surface::setDrawStyle(int style)
{
    if (style != Solid && style != Dash && style != Dot)
        invalidValue("DrawStyle");
    drawStyle_ = style;
}

void Surface::ensureDocument()
{
    // Image backends never open documents.
    if (docOpen_ || !backend_->hasDocuments())
        return;
    Op op;
    op.kind = Op::Kind::StartDoc;
    op.orientation = orientation_;
    op.copies = copies_;
    backend_->perform(op);  // a printer that cannot start leaves no document open
    // Set only after perform returns. If StartDoc throws, no document is marked open and the next
    // drawing call tries again.
    docOpen_ = true;
}

void Surface::submit(Op& op)
{
    // Every op is stamped with the pen, including text and pictures that do not draw with it.
    op.drawWidth = drawWidth_;
    op.drawStyle = drawStyle_;
    backend_->perform(op);
}

void Surface::drawTextSegment(const QString& text)
{
    if (text.isEmpty())
        return;
    Op op;
    op.kind = Op::Kind::Text;
    op.text = text;
    op.at = QPointF(x_, y_);
    op.atPx = QPointF(toPixelX(x_), toPixelY(y_));
    op.font = font_;
    op.color = fore_;
    submit(op);
}

void Surface::print(const QString& text, bool endLine)
{
    ensureDocument();
    // Measured once, so every line of this call advances by the same height.
    const double lineHeight = textHeight();
    auto printLine = [&](const QString& line, bool last) {
        drawTextSegment(line);
        // Trace: print("ab\ncd", false) draws "ab", returns to the left edge one line lower, then
        // draws "cd" and leaves x just after it. An empty line draws nothing but still moves the
        // position.
        if (!last || endLine) {
            x_ = scaleLeft();
            y_ += lineHeight;
        } else {
            x_ += textWidth(line);
        }
    };
    // Text flowed a character at a time is printed a character a call.
    if (!hasLineBreak(text)) {
        printLine(text, true);
        return;
    }
    const QStringList lines = splitLines(text);
    for (qsizetype i = 0; i < lines.size(); ++i)
        printLine(lines.at(i), i + 1 == lines.size());
}

double Surface::textWidth(const QString& text) const
{
    const double k = pxPerUnitX(mode_);
    if (k == 0)
        return 0;
    if (!hasLineBreak(text))
        return backend_->textWidth(text, font_) / k;
    // The widest line is found in device pixels, then converted once.
    double widest = 0;
    for (const QString& line : splitLines(text))
        widest = std::max(widest, backend_->textWidth(line, font_));
    return widest / k;
}

double Surface::textHeight(const QString& text) const
{
    const double k = pxPerUnitY(mode_);
    if (k == 0)
        return 0;
    // "a\n" counts two lines, following splitLines.
    const qsizetype lines = hasLineBreak(text) ? splitLines(text).size() : 1;
    return lines * backend_->textHeight(font_) / k;
}

void Surface::line(double x1, double y1, double x2, double y2, Shape shape)
{
    line(x1, y1, x2, y2, fore_, shape);
}

void Surface::line(double x1, double y1, double x2, double y2, Color color, Shape shape)
{
    ensureDocument();
    Op op;
    // Every shape moves the current position to (x2, y2), boxes included.
    op.kind = shape == Shape::Box ? Op::Kind::Box : shape == Shape::FilledBox ? Op::Kind::FilledBox : Op::Kind::Line;
    op.at = QPointF(x1, y1);
    op.to = QPointF(x2, y2);
    op.atPx = QPointF(toPixelX(x1), toPixelY(y1));
    op.toPx = QPointF(toPixelX(x2), toPixelY(y2));
    op.color = color;
    submit(op);
    x_ = x2;
    y_ = y2;
}

void Surface::polygon(const QPolygonF& points, Color color)
{
    shape(Op::Kind::Polygon, points, color);
}

void Surface::polyline(const QPolygonF& points, Color color)
{
    shape(Op::Kind::Polyline, points, color);
}

void Surface::shape(Op::Kind kind, const QPolygonF& points, Color color)
{
    ensureDocument();
    // The document is already open by now, so an empty point list opens one yet draws nothing and
    // leaves the position unchanged.
    if (points.isEmpty())
        return;
    Op op;
    op.kind = kind;
    op.points = points;
    op.pointsPx.reserve(points.size());
    for (const QPointF& p : points)
        op.pointsPx.append(QPointF(toPixelX(p.x()), toPixelY(p.y())));
    op.at = points.first();
    op.atPx = op.pointsPx.first();
    op.to = points.last();
    op.toPx = op.pointsPx.last();
    op.color = color;
    submit(op);
    x_ = points.last().x();
    y_ = points.last().y();
}

void Surface::paintPicture(const QImage& image, double x, double y)
{
    // An image without a resolution is taken at the screen's 96 dots per inch.
    const double imageDpiX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 96;
    const double imageDpiY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() * 0.0254 : 96;
    const double kx = pxPerUnitX(mode_);
    const double ky = pxPerUnitY(mode_);
    // Natural size: a 96 px image at 96 dpi on a 600 dpi printer spans 600 px, which is 1440
    // twips, one inch.
    const double w = kx == 0 ? 0 : image.width() * backend_->dpiX() / imageDpiX / kx;
    const double h = ky == 0 ? 0 : image.height() * backend_->dpiY() / imageDpiY / ky;
    paintPicture(image, x, y, w, h);
}

void Surface::paintPicture(const QImage& image, double x, double y, double width, double height)
{
    ensureDocument();
    Op op;
    op.kind = Op::Kind::Picture;
    op.at = QPointF(x, y);
    op.to = QPointF(x + width, y + height);
    op.atPx = QPointF(toPixelX(x), toPixelY(y));
    // A negative width or height is allowed, since the backends normalize the rectangle. The
    // current position does not move.
    op.toPx = QPointF(toPixelX(x + width), toPixelY(y + height));
    op.image = image;
    submit(op);
}

void Surface::cls()
{
    // Opens no document. PrinterBackend ignores Clear, and ImageBackend fills with back_.
    Op op;
    op.kind = Op::Kind::Clear;
    op.color = back_;
    submit(op);
    x_ = scaleLeft();
    y_ = scaleTop();
}

void Surface::textOut(int xPx, int yPx, const QString& text, const LogFont& font)
{
    ensureDocument();
    if (text.isEmpty())
        return;
    Op op;
    op.kind = Op::Kind::Text;
    op.text = text;
    // The pixel position is kept as given and converted back to units only for the record. The
    // current position does not move.
    op.atPx = QPointF(xPx, yPx);
    op.at = QPointF(fromPixelX(xPx), fromPixelY(yPx));
    // Face names are cut to 31 characters.
    op.font.name = font.faceName.left(31);
    op.font.weight = font.weight;
    op.font.italic = font.italic;
    op.font.underline = font.underline;
    op.font.strikethrough = font.strikeOut;
    op.cellHeightPx = font.height;
    // The size in points, for the record; a height of 0 takes the surface's size.
    op.font.size = font.height == 0 ? font_.size : std::abs(font.height) * 72.0 / backend_->dpiY();
    // Escapement is in tenths of a degree: 900 gives 90.
    op.angle = font.escapement / 10.0;
    op.color = fore_;
    submit(op);
}

void Surface::newPage()
{
    // Only document backends get NewPage; an image just resets the position.
    if (backend_->hasDocuments()) {
        ensureDocument();
        Op op;
        op.kind = Op::Kind::NewPage;
        op.orientation = orientation_;
        op.copies = copies_;
        backend_->perform(op);
    }
    x_ = scaleLeft();
    y_ = scaleTop();
}

void Surface::endDoc()
{
    if (!docOpen_)
        return;
    // Closed before the device is asked, so a failing end is never repeated.
    docOpen_ = false;
    x_ = scaleLeft();
    y_ = scaleTop();
    Op op;
    op.kind = Op::Kind::EndDoc;
    backend_->perform(op);
}

void Surface::killDoc()
{
    if (!docOpen_)
        return;
    docOpen_ = false;
    x_ = scaleLeft();
    y_ = scaleTop();
    Op op;
    op.kind = Op::Kind::KillDoc;
    backend_->perform(op);
}

EndDocGuard::~EndDocGuard()
{
    // Ends a document still open when the guard leaves scope.
    if (!surface_.documentOpen())
        return;
    try {
        surface_.endDoc();
    } catch (...) {
        // Already unwinding or finishing; the document is closed either way.
    }
}

Surface& Printer()
{
    // Never destroyed: it holds Qt objects that must not outlive the application.
    static Surface* const systemPrinter = new Surface(std::make_unique<PrinterBackend>());
    return *systemPrinter;
}

} // namespace printer
