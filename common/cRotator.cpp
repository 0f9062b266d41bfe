#include "common/cRotator.h"

#include "platform/basic/ClampedWhole.h"

#include <cmath>

void cRotator::Angle(int16_t degrees)
{
    angle_ = degrees;
}

int16_t cRotator::Angle() const
{
    return angle_;
}

void cRotator::Device(printer::Surface& device)
{
    device_ = &device;
    const int mode = device.scaleMode();
    const double left = device.scaleLeft();
    const double top = device.scaleTop();
    const double width = device.scaleWidth();
    const double height = device.scaleHeight();

    device.setScaleMode(printer::Pixels);
    const double pixelWidth = device.scaleWidth();
    const double pixelHeight = device.scaleHeight();

    // The device gets its own scale back. A user scale is set again value by
    // value, so it comes back exactly, not as right - left.
    if (mode != printer::User) {
        device.setScaleMode(mode);
    } else {
        device.setScaleLeft(left);
        device.setScaleTop(top);
        device.setScaleWidth(width);
        device.setScaleHeight(height);
    }

    scaleLeft_ = float(left);
    scaleTop_ = float(top);
    // A device without area gives no factor; everything then lands on its origin.
    pixelsPerUnitX_ = width == 0 ? 0.f : float(pixelWidth / width);
    pixelsPerUnitY_ = height == 0 ? 0.f : float(pixelHeight / height);
}

// std::nearbyint rounds halves to the even neighbour. A point far off the
// device (placed by a stored value beyond any dive) is held at the edge of
// the 32-bit range.
int32_t cRotator::ToPixelX(double x) const
{
    return basic::clampedWhole<int32_t>(std::nearbyint((x - scaleLeft_) * double(pixelsPerUnitX_)));
}

int32_t cRotator::ToPixelY(double y) const
{
    return basic::clampedWhole<int32_t>(std::nearbyint((y - scaleTop_) * double(pixelsPerUnitY_)));
}

void cRotator::PrintText(const QString& text)
{
    if (!device_)
        throw printer::PrinterError(91, QStringLiteral("No device is set for rotated text."));
    printer::Surface& device = *device_;
    const printer::Font& current = device.font();

    // The face name field holds 31 characters and its end mark.
    font_.faceName = current.name.left(31);
    // The height of the whole character cell in device pixels.
    font_.height = int32_t(std::nearbyint(device.pixelsPerInchY() * current.size)) / 72;
    font_.italic = current.italic;
    font_.underline = current.underline;
    font_.strikeOut = current.strikethrough;
    font_.weight = current.weight;
    font_.escapement = angle_ * 10;
    font_.orientation = angle_ * 10;

    device.textOut(ToPixelX(device.currentX()), ToPixelY(device.currentY()), text, font_);
}
