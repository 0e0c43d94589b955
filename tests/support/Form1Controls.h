#pragma once

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace deckwright {
class PictureBox;
class TabStrip;
} // namespace deckwright

// The main window's controls, found by the object names the window gives them, as a user's
// assistive tool finds them. A control that is not there fails the calling test with its name.
namespace deckwright::test {

QPushButton* PushButton1(const QWidget& form);
QGroupBox* Frame1(const QWidget& form);
QGroupBox* Frame2(const QWidget& form);
QLineEdit* txtProductName(const QWidget& form);
QLineEdit* txtMktPlan(const QWidget& form);
TabStrip* SSTab1(const QWidget& form);
TabStrip* SSTab3(const QWidget& form);
PictureBox* Picture1(const QWidget& form);
PictureBox* Picture2(const QWidget& form);
QPlainTextEdit* txtFirstStatement(const QWidget& form);
QPlainTextEdit* txtSecondStatement(const QWidget& form);

} // namespace deckwright::test
