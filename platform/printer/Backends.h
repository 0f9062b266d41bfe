#pragma once
// The backends a Surface draws on:
// - PrinterBackend: QPainter on a QPrinter, the system printer chosen in the
//   printer dialog or a PDF file;
// - ImageBackend: QPainter on a QImage, the persistent drawing of an
//   on-screen form or picture box;
// - RecordingBackend: logs every operation in user units, with fixed text
//   metrics, so layouts can be checked exactly.
#include "platform/printer/Printer.h"

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QSize>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QPrinter;

namespace printer {

// Fonts of one device with their metrics and the widths already measured
// (PaintBackends.cpp): a page of thousands of characters sets up each font
// once, not once per character.
class FontCache;

class PrinterBackend : public Backend {
public:
    // The system's default printer; its QPrinter is made on first use, so
    // nothing is asked of the print system until something is printed.
    PrinterBackend();
    // A PDF file at 600 dots per inch whose printable area is the whole page.
    explicit PrinterBackend(const QString& pdfPath, const QPageSize& pageSize = QPageSize(QPageSize::Letter));
    ~PrinterBackend() override;

    // The QPrinter behind the backend, for the printer dialog.
    QPrinter& qprinter() const;

    QSizeF area() const override;
    double dpiX() const override;
    double dpiY() const override;
    bool hasDocuments() const override { return true; }
    void setOrientation(int orientation) override;
    void setCopies(int copies) override;
    double textWidth(const QString& text, const Font& font) const override;
    double textHeight(const Font& font) const override;
    void perform(const Op& op) override;

private:
    // The page's area and resolution, read from the printer once a document
    // is open (they stay fixed until the next page); 0 when not read.
    void readPage();
    // Makes the painter hand its whole state to the printer's engine.
    void forgetLastDocument();
    mutable std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    int orientation_ = Portrait;
    int copies_ = 1;
    QSizeF area_;
    double dpiX_ = 0, dpiY_ = 0;
    // Filled while a document is open; the printer dialog may change the
    // resolution between documents.
    std::unique_ptr<FontCache> fonts_;
};

class ImageBackend : public Backend {
public:
    // A white picture of the given size in pixels; 96 dots per inch is the
    // screen's, 15 twips to the pixel.
    explicit ImageBackend(const QSize& pixels, double dpi = 96);
    ~ImageBackend() override;

    // The drawing so far.
    const QImage& image();
    // New size; what was drawn stays at the top left, new area is white.
    void resize(const QSize& pixels);
    // Called after every operation that changed the drawing (a widget
    // showing the picture repaints).
    void setChangedHandler(std::function<void()> handler) { changed_ = std::move(handler); }

    QSizeF area() const override;
    double dpiX() const override { return dpi_; }
    double dpiY() const override { return dpi_; }
    bool hasDocuments() const override { return false; }
    void setOrientation(int) override {}
    void setCopies(int) override {}
    double textWidth(const QString& text, const Font& font) const override;
    double textHeight(const Font& font) const override;
    void perform(const Op& op) override;

private:
    void flush();
    QImage image_;
    QPainter painter_;
    double dpi_;
    std::unique_ptr<FontCache> fonts_;
    std::function<void()> changed_;
};

// Text metrics of the named fonts on a device of the given resolution,
// measured as the QPainter backends measure them.
class FontMetricsAt {
public:
    explicit FontMetricsAt(double dpi);
    ~FontMetricsAt();
    double width(const QString& text, const Font& font) const;
    double lineHeight(const Font& font) const;

private:
    QImage device_;
    std::unique_ptr<FontCache> fonts_;
};

class RecordingBackend : public Backend {
public:
    // Text metrics of the recorder: every character advances half its point
    // size, a line is one and a half times the point size.
    static constexpr double AdvancePerPoint = 0.5;
    static constexpr double LineHeightPerPoint = 1.5;

    struct Device {
        QSizeF inches{8.5, 11};  // portrait; landscape swaps them
        double dpi = 600;
        bool documents = true;   // false: records as a form or picture box
        // Measure texts with the named fonts, as a printer of this
        // resolution does, in place of the fixed metrics above: the layout
        // lands where it lands on paper, for checks of what overlaps.
        bool fontMetrics = false;
    };
    RecordingBackend();
    explicit RecordingBackend(const Device& device);
    // Records every operation and hands it on to another backend (a printer
    // as its dialog left it), whose page, resolution and text metrics the
    // recording then has: what lands on that device can be checked exactly.
    explicit RecordingBackend(std::unique_ptr<Backend> through);
    ~RecordingBackend() override;

    const std::vector<Op>& ops() const { return ops_; }
    std::vector<Op> ops(Op::Kind kind) const;
    int count(Op::Kind kind) const;
    // The texts of the Text operations, in order.
    QStringList texts() const;
    void clear() { ops_.clear(); }
    int copies() const { return copies_; }

    // The nth operation of this kind from now on (1 = the next one) throws
    // PrinterError 482 instead of being recorded, as a failing printer would.
    void failAt(Op::Kind kind, int nth = 1);

    QSizeF area() const override;
    double dpiX() const override;
    double dpiY() const override;
    bool hasDocuments() const override;
    void setOrientation(int orientation) override;
    void setCopies(int copies) override;
    double textWidth(const QString& text, const Font& font) const override;
    double textHeight(const Font& font) const override;
    void perform(const Op& op) override;

private:
    std::unique_ptr<Backend> through_;
    Device device_;
    std::unique_ptr<FontMetricsAt> metrics_;
    int orientation_ = Portrait;
    int copies_ = 1;
    std::vector<Op> ops_;
    bool failArmed_ = false;
    Op::Kind failKind_ = Op::Kind::Text;
    int failCountdown_ = 0;
};

} // namespace printer
