#pragma once

#include <QFrame>

namespace deckwright {

// A plain panel that holds other controls, drawn in the system window-background colour.
// It has a class of its own so that a skin can find and recolour panels by their kind
// (style sheet selector "deckwright--PictureBox").
class PictureBox : public QFrame
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace deckwright
