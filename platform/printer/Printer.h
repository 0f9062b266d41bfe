#pragma once
// The drawing object the printouts and the profile view draw on: the system
// printer, a PDF file, an on-screen picture, or a recorder for layout tests.
//
// One Surface keeps, across calls and pages, everything the classic drawing
// model keeps: orientation and copies, a scale (twips, pixels, inches, or a
// user scale of any width and height over the drawable area, origin top left,
// y down), the current position, the font, the fore colour and the pen
// (width in device pixels, solid/dash/dot). Where the ink goes is a Backend's
// business; the Surface does all the arithmetic, so every backend lays text
// out the same way.
//
// Rules callers rely on:
// - print() puts the top of the text cell (not the baseline) at
//   (currentX, currentY). Without a line end currentX advances by the text's
//   width; with one currentX returns to the left edge (scaleLeft, 0 with the
//   usual top-left origin) and currentY grows by textHeight(). A line break
//   inside the text ("\r\n", "\r" or "\n") starts a new line the same way.
// - line() in any shape leaves the position at its end point (x2, y2).
// - The first drawing operation opens a document; newPage() starts a page and
//   returns the position to the top-left corner, keeping font, pen and scale;
//   endDoc() ends the document once (a second call does nothing) and later
//   drawing opens a new one. EndDocGuard ends an open document on every path
//   out of a printout, failures included.
// - Failures (a printer that cannot start, a value out of range) throw
//   PrinterError; the Surface's state stays consistent, so a guard can still
//   end the document.
#include <QImage>
#include <QPointF>
#include <QPolygonF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace printer {

// Colour values as the program stores them: &HBBGGRR (red in the low byte).
using Color = uint32_t;
constexpr Color rgb(int r, int g, int b)
{
    return Color(r & 0xFF) | (Color(g & 0xFF) << 8) | (Color(b & 0xFF) << 16);
}

enum ScaleMode { User = 0, Twips = 1, Pixels = 3, Inches = 5 };
enum DrawStyle { Solid = 0, Dash = 1, Dot = 2 };
enum Orientation { Portrait = 1, Landscape = 2 };

// Error numbers follow the run time the printouts were written for:
// 380 invalid property value, 482 printer error, 91 no device set.
class PrinterError : public std::runtime_error {
public:
    PrinterError(int number, const QString& description);
    int number() const { return number_; }
private:
    int number_;
};

struct Font {
    QString name = QStringLiteral("Arial");
    double size = 10;  // points
    int weight = 400;  // 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    bool bold() const { return weight >= 600; }
};

// The font record that device-level text drawing takes (the shape of the
// platform's logical font). height < 0 is the character (em) height in device
// pixels, height > 0 the height of the whole character cell, 0 a default
// size. Escapement is the angle of the baseline in tenths of a degree,
// counter-clockwise. The face name holds at most 31 characters.
struct LogFont {
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QString faceName;
};

// One operation as the Surface hands it to a backend, in user units (as the
// caller gave them) and in device pixels (where it lands).
struct Op {
    enum class Kind { StartDoc, NewPage, EndDoc, KillDoc, Text, Line, Box, FilledBox, Picture, Clear, Polygon, Polyline };
    Kind kind = Kind::Text;
    QString text;
    QPointF at;      // text cell's top-left corner, line start, box corner, picture top-left
    QPointF to;      // line end, opposite box corner, picture bottom-right
    QPointF atPx;
    QPointF toPx;
    Font font;               // Text
    int32_t cellHeightPx = 0;  // Text drawn with a LogFont: its height; 0 for printed text
    double angle = 0;        // Text: degrees, counter-clockwise about the cell's top-left corner
    Color color = 0;         // Text, lines, boxes; the back colour for Clear
    int drawWidth = 1;       // device pixels
    int drawStyle = Solid;
    int orientation = Portrait;  // StartDoc, NewPage
    int copies = 1;              // StartDoc
    QImage image;                // Picture
    QPolygonF points;            // Polygon and Polyline, in user units
    QPolygonF pointsPx;          // Polygon and Polyline, in device pixels
};

// Where the ink goes. Sizes and metrics are in device pixels.
class Backend {
public:
    virtual ~Backend();
    // The drawable area (a printer's printable area) for the current orientation.
    virtual QSizeF area() const = 0;
    virtual double dpiX() const = 0;
    virtual double dpiY() const = 0;
    // Printers have documents and pages; pictures have neither.
    virtual bool hasDocuments() const = 0;
    virtual void setOrientation(int orientation) = 0;
    virtual void setCopies(int copies) = 0;
    virtual double textWidth(const QString& text, const Font& font) const = 0;
    virtual double textHeight(const Font& font) const = 0;
    // Throws PrinterError when the device fails.
    virtual void perform(const Op& op) = 0;
};

class Surface {
public:
    explicit Surface(std::unique_ptr<Backend> backend);
    ~Surface();  // ends an open document (failures ignored)
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Ends an open document on the old backend, then draws on the new one;
    // the Surface's settings carry over.
    void setBackend(std::unique_ptr<Backend> backend);
    Backend& backend() { return *backend_; }
    template <class B> B* backendAs() { return dynamic_cast<B*>(backend_.get()); }
    // Settings back to their defaults: portrait, one copy, twips, position
    // 0,0, Arial 10 pt, black on white, pen 1 solid. An open document stays open.
    void reset();

    // Page set-up. Copies below 1 count as 1.
    int orientation() const { return orientation_; }
    void setOrientation(int orientation);
    int copies() const { return copies_; }
    void setCopies(int copies);

    // Scale. Setting left, top, width or height switches to the user scale,
    // keeping the other values as they stood; setting a non-user mode resets
    // left and top to 0 and measures the area in that unit; setting mode 0
    // keeps the current values as a user scale.
    int scaleMode() const { return mode_; }
    void setScaleMode(int mode);
    double scaleLeft() const;
    double scaleTop() const;
    double scaleWidth() const;
    double scaleHeight() const;
    void setScaleLeft(double v);
    void setScaleTop(double v);
    void setScaleWidth(double v);
    void setScaleHeight(double v);
    void scale(double x1, double y1, double x2, double y2);  // user scale from (x1, y1) to (x2, y2)
    void scale();                                            // back to twips
    // A width or height converted between scale modes (0 = the user scale).
    double scaleX(double value, int fromMode, int toMode) const;
    double scaleY(double value, int fromMode, int toMode) const;
    // Positions between the current scale and device pixels.
    double toPixelX(double x) const;
    double toPixelY(double y) const;
    double fromPixelX(double px) const;
    double fromPixelY(double py) const;
    double pixelsPerInchX() const { return backend_->dpiX(); }
    double pixelsPerInchY() const { return backend_->dpiY(); }

    double currentX() const { return x_; }
    double currentY() const { return y_; }
    void setCurrentX(double x) { x_ = x; }
    void setCurrentY(double y) { y_ = y; }

    const Font& font() const { return font_; }
    void setFont(const Font& font);
    void setFontName(const QString& name);
    void setFontSize(double points);
    void setFontBold(bool on);            // weight 700 or 400
    void setFontWeight(int weight);
    void setFontItalic(bool on);
    void setFontUnderline(bool on);
    void setFontStrikethrough(bool on);

    Color foreColor() const { return fore_; }
    void setForeColor(Color c) { fore_ = c; }
    Color backColor() const { return back_; }
    void setBackColor(Color c) { back_ = c; }
    int drawWidth() const { return drawWidth_; }
    void setDrawWidth(int pixels);        // 1 or more
    int drawStyle() const { return drawStyle_; }
    void setDrawStyle(int style);         // Solid, Dash or Dot

    // Text in the current font and fore colour; see the rules above.
    void print(const QString& text = QString(), bool endLine = true);
    // Widest line of the text; height of one line per line of the text (at least one).
    double textWidth(const QString& text) const;
    double textHeight(const QString& text = QString()) const;

    enum class Shape { Line, Box, FilledBox };
    // A line, an outlined box or a filled box from (x1, y1) to (x2, y2), in
    // the fore colour or the colour given, with the current pen.
    void line(double x1, double y1, double x2, double y2, Shape shape = Shape::Line);
    void line(double x1, double y1, double x2, double y2, Color color, Shape shape = Shape::Line);

    // A polygon through the points, filled in the colour given, without an
    // outline; the position moves to the last point. Filling one shape costs
    // what one line does, where filling it line by line costs thousands.
    void polygon(const QPolygonF& points, Color color);
    // Lines from point to point in the colour given, with the current pen, as
    // one stroke; the position moves to the last point.
    void polyline(const QPolygonF& points, Color color);

    // An image at its own size (by its resolution) or stretched to width x height.
    void paintPicture(const QImage& image, double x, double y);
    void paintPicture(const QImage& image, double x, double y, double width, double height);
    // Fills the drawing with the back colour and returns the position to the
    // top-left corner (pictures; a printer page cannot be wiped).
    void cls();

    // Device-level text: draws text with the given font at a device pixel
    // position, turned by the font's escapement about the cell's top-left
    // corner, in the fore colour. The current position does not move.
    void textOut(int xPx, int yPx, const QString& text, const LogFont& font);

    void newPage();
    void endDoc();
    void killDoc();  // abandons the open document; nothing of it is printed
    bool documentOpen() const { return docOpen_; }

private:
    double pxPerUnitX(int mode) const;
    double pxPerUnitY(int mode) const;
    void freezeScale();
    void ensureDocument();
    void submit(Op& op);
    void drawTextSegment(const QString& text);
    void shape(Op::Kind kind, const QPolygonF& points, Color color);

    std::unique_ptr<Backend> backend_;
    int orientation_ = Portrait;
    int copies_ = 1;
    int mode_ = Twips;
    double left_ = 0, top_ = 0, width_ = 1, height_ = 1;  // the user scale
    double x_ = 0, y_ = 0;
    Font font_;
    Color fore_ = 0;
    Color back_ = 0xFFFFFF;
    int drawWidth_ = 1;
    int drawStyle_ = Solid;
    bool docOpen_ = false;
};

// Ends the surface's document when it goes out of scope, unless it was
// ended already: a printout holds one so that no path, a failure included,
// leaves a document open.
class EndDocGuard {
public:
    explicit EndDocGuard(Surface& surface) : surface_(surface) {}
    ~EndDocGuard();
    EndDocGuard(const EndDocGuard&) = delete;
    EndDocGuard& operator=(const EndDocGuard&) = delete;
private:
    Surface& surface_;
};

// The system printer the printouts draw on. On first use it prints on the
// system's default printer (see PrinterBackend); the print command shows the
// printer dialog on that backend's QPrinter, tests install a PDF or a
// recording backend with setBackend().
Surface& Printer();

} // namespace printer
