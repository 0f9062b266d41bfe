#pragma once
// Rotated text on a drawing surface (the printer for the logbook page): the
// text is drawn at the surface's current position, turned by the angle about
// the top-left corner of its cell, in the surface's current font and fore
// colour. Set Device, set Angle, move the surface's current position, then
// PrintText; device and angle stay set for further texts. Printing does not
// move the current position.
#include "platform/printer/Printer.h"

#include <QString>
#include <cstdint>

class cRotator {
public:
    void Angle(int16_t degrees);  // counter-clockwise
    int16_t Angle() const;
    void PrintText(const QString& text);
    // Notes the device's scale and its size in pixels; the device keeps its scale.
    void Device(printer::Surface& device);

private:
    int32_t ToPixelX(double x) const;
    int32_t ToPixelY(double y) const;

    printer::Surface* device_ = nullptr;
    float scaleLeft_ = 0;
    float scaleTop_ = 0;
    float pixelsPerUnitX_ = 0;
    float pixelsPerUnitY_ = 0;
    printer::LogFont font_;
    int16_t angle_ = 0;
};
