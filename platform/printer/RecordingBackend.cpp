/*
 * Records every Op a Surface hands over, either as a stand-alone device described by a Device
 * record or passing each call through to another backend given at construction. With a through
 * backend, resolution, area, metrics and document support all come from it. Without one they come
 * from the Device, and text is measured by FontMetricsAt when the device asks for font metrics,
 * else by fixed per-point factors. failAt arms a single PrinterError for tests, and ops, count and
 * texts read the record back in the order performed.
 */
#include "platform/printer/Backends.h"

#include <QStringList>

namespace printer {

RecordingBackend::RecordingBackend() = default;

RecordingBackend::RecordingBackend(const Device& device)
    : device_(device), metrics_(device.fontMetrics ? std::make_unique<FontMetricsAt>(device.dpi) : nullptr)
{
}

RecordingBackend::RecordingBackend(std::unique_ptr<Backend> through) : through_(std::move(through))
{
}

RecordingBackend::~RecordingBackend() = default;

double RecordingBackend::dpiX() const
{
    return through_ ? through_->dpiX() : device_.dpi;
}
double RecordingBackend::dpiY() const
{
    return through_ ? through_->dpiY() : device_.dpi;
}
bool RecordingBackend::hasDocuments() const
{
    return through_ ? through_->hasDocuments() : device_.documents;
}

void RecordingBackend::setOrientation(int orientation)
{
    orientation_ = orientation;
    if (through_)
        through_->setOrientation(orientation);
}

void RecordingBackend::setCopies(int copies)
{
    copies_ = copies;
    if (through_)
        through_->setCopies(copies);
}

QSizeF RecordingBackend::area() const
{
    if (through_)
        return through_->area();
    // Landscape swaps the Device's inches before scaling, so 8.5 x 11 inches at 100 dpi gives 850
    // x 1100 pixels portrait and 1100 x 850 landscape.
    const QSizeF inches = orientation_ == Landscape ? device_.inches.transposed() : device_.inches;
    return inches * device_.dpi;
}

double RecordingBackend::textWidth(const QString& text, const Font& font) const
{
    if (through_)
        return through_->textWidth(text, font);
    if (metrics_)
        return metrics_->width(text, font);
    // Without metrics every character is equally wide, so the width grows linearly with the
    // character count and the font size, converted from points to pixels at the device's dpi.
    return text.size() * AdvancePerPoint * font.size * device_.dpi / 72.0;
}

double RecordingBackend::textHeight(const Font& font) const
{
    if (through_)
        return through_->textHeight(font);
    if (metrics_)
        return metrics_->lineHeight(font);
    return LineHeightPerPoint * font.size * device_.dpi / 72.0;
}

void RecordingBackend::failAt(Op::Kind kind, int nth)
{
    // An nth of 0 or below disarms; failKind_ and failCountdown_ are still overwritten.
    failArmed_ = nth > 0;
    failKind_ = kind;
    failCountdown_ = nth;
}

void RecordingBackend::perform(const Op& op)
{
    // The check runs before recording, so the failing op is neither recorded nor passed through.
    // Only ops of the armed kind count down: failAt(Text, 2) records the first Text op and throws
    // on the second, once.
    if (failArmed_ && op.kind == failKind_ && --failCountdown_ == 0) {
        failArmed_ = false;
        throw PrinterError(482, QStringLiteral("Printer error"));
    }
    // Recorded before passing through, so an op the through backend throws on still appears in the
    // record.
    ops_.push_back(op);
    if (through_)
        through_->perform(op);
}

std::vector<Op> RecordingBackend::ops(Op::Kind kind) const
{
    std::vector<Op> found;
    for (const Op& op : ops_)
        if (op.kind == kind)
            found.push_back(op);
    return found;
}

int RecordingBackend::count(Op::Kind kind) const
{
    int n = 0;
    for (const Op& op : ops_)
        n += op.kind == kind ? 1 : 0;
    return n;
}

QStringList RecordingBackend::texts() const
{
    QStringList found;
    for (const Op& op : ops_)
        if (op.kind == Op::Kind::Text)
            found.append(op.text);
    return found;
}

} // namespace printer
