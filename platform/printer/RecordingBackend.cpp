#include "platform/printer/Backends.h"

#include <QStringList>

namespace printer {

RecordingBackend::RecordingBackend() = default;

RecordingBackend::RecordingBackend(const Device& device)
    : device_(device), metrics_(device.fontMetrics ? std::make_unique<FontMetricsAt>(device.dpi) : nullptr)
{
}

QSizeF RecordingBackend::area() const
{
    const QSizeF inches = orientation_ == Landscape ? device_.inches.transposed() : device_.inches;
    return inches * device_.dpi;
}

double RecordingBackend::textWidth(const QString& text, const Font& font) const
{
    if (metrics_)
        return metrics_->width(text, font);
    return text.size() * AdvancePerPoint * font.size * device_.dpi / 72.0;
}

double RecordingBackend::textHeight(const Font& font) const
{
    if (metrics_)
        return metrics_->lineHeight(font);
    return LineHeightPerPoint * font.size * device_.dpi / 72.0;
}

void RecordingBackend::failAt(Op::Kind kind, int nth)
{
    failArmed_ = nth > 0;
    failKind_ = kind;
    failCountdown_ = nth;
}

void RecordingBackend::perform(const Op& op)
{
    if (failArmed_ && op.kind == failKind_ && --failCountdown_ == 0) {
        failArmed_ = false;
        throw PrinterError(482, QStringLiteral("Printer error"));
    }
    ops_.push_back(op);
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
