#pragma once
// A picture box: a widget showing a drawing that survives repainting. Its
// Surface draws on an image of the widget's size (96 dots per inch, 15 twips
// a pixel); the widget repaints from that image whenever it changes. Keys and
// mouse presses are handed on as signals, the press with its position in the
// surface's scale of the moment.
#include "platform/printer/Printer.h"

#include <QPointF>
#include <QWidget>

namespace printer {
class ImageBackend;
}

namespace profile {

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);
    ~PictureBox() override;

    printer::Surface& surface() { return surface_; }
    // The drawing so far.
    const QImage& image();
    // Gives the drawing the widget's size now; a hidden widget gets no resize
    // event, and a picture box is drawn on before it is first shown.
    void fitDrawing();

signals:
    void keyPressed(int key);
    void mousePressed(Qt::MouseButton button, const QPointF& scaled);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    printer::Surface surface_;
    printer::ImageBackend* backend_;
};

} // namespace profile
