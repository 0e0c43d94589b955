/*
 * Test lookup of the main window's controls by object name. Each accessor passes one fixed name
 * and widget type to the shared control template. That template searches the form's descendants
 * with findChild and throws std::logic_error naming the control when nothing of that type and name
 * is found.
 */
#include "support/Form1Controls.h"

#include "editor/ui/PictureBox.h"
#include "editor/ui/TabStrip.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <stdexcept>

namespace deckwright::test {
namespace {

// Qt Test fails the running test function on an exception, with its text.
template <class T> T* control(const QWidget& form, const char* name)
{
    // findChild searches the whole tree and needs both the class and the name to match, so a
    // control that was renamed, or that has the right name but another class, counts as missing.
    T* found = form.findChild<T*>(QString::fromLatin1(name));
    if (!found) {
        throw std::logic_error(std::string("The window has no control named ") + name + ".");
    }
    return found;
}

} // namespace

QPushButton* PushButton1(const QWidget& form)
{
    return control<QPushButton>(form, "PushButton1");
}
QGroupBox* Frame1(const QWidget& form)
{
    return control<QGroupBox>(form, "Frame1");
}
QGroupBox* Frame2(const QWidget& form)
{
    return control<QGroupBox>(form, "Frame2");
}
QLineEdit* txtProductName(const QWidget& form)
{
    return control<QLineEdit>(form, "txtProductName");
}
QLineEdit* txtMktPlan(const QWidget& form)
{
    return control<QLineEdit>(form, "txtMktPlan");
}
TabStrip* SSTab1(const QWidget& form)
{
    return control<TabStrip>(form, "SSTab1");
}
TabStrip* SSTab3(const QWidget& form)
{
    return control<TabStrip>(form, "SSTab3");
}
PictureBox* Picture1(const QWidget& form)
{
    return control<PictureBox>(form, "Picture1");
}
PictureBox* Picture2(const QWidget& form)
{
    return control<PictureBox>(form, "Picture2");
}
QPlainTextEdit* txtFirstStatement(const QWidget& form)
{
    return control<QPlainTextEdit>(form, "txtFirstStatement");
}
QPlainTextEdit* txtSecondStatement(const QWidget& form)
{
    return control<QPlainTextEdit>(form, "txtSecondStatement");
}

} // namespace deckwright::test
