/*
 * Keeps the drawing on an off-screen image whose every change schedules a repaint, copies that
 * image onto the widget when painting, and hands key and mouse presses on as signals, with the
 * press position converted into the surface's scale.
 */
#include "profile/PictureBox.h"

#include "platform/printer/Backends.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace profile {

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent), surface_(std::make_unique<printer::ImageBackend>(QSize(1, 1)))
{
    backend_ = surface_.backendAs<printer::ImageBackend>();
    backend_->setChangedHandler([this] { update(); });
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

PictureBox::~PictureBox()
{
    // The handler captures this, so it is dropped before the surface and its backend are destroyed
    // after this body.
    backend_->setChangedHandler(nullptr);
}

const QImage& PictureBox::image()
{
    return backend_->image();
}

void PictureBox::fitDrawing()
{
    // Resizes only when the size really differs, so repeated calls leave the image alone.
    if (backend_->area().toSize() != size())
        backend_->resize(size());
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, backend_->image());
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    fitDrawing();
    QWidget::resizeEvent(event);
}

void PictureBox::keyPressEvent(QKeyEvent* event)
{
    emit keyPressed(event->key());
    event->accept();
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    emit mousePressed(event->button(), QPointF(surface_.fromPixelX(pos.x()), surface_.fromPixelY(pos.y())));
    event->accept();
}

} // namespace profile
