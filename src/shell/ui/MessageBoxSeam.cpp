#include "shell/ui/MessageBoxSeam.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace deckwright {

MessageAnswer MessageBoxSeam::show(const Message& message)
{
    // A copy of every message goes to the standard error stream as well, where a terminal, the
    // session's journal or a test that started the program can read it after the box is gone.
    QString logged = message.text;
    logged.replace(QLatin1String("\r\n"), QLatin1String(" / ")).replace(QLatin1Char('\r'), QLatin1Char(' '));
    logged.replace(QLatin1Char('\n'), QLatin1String(" / "));
    if (message.icon == MessageIcon::Warning || message.icon == MessageIcon::Critical) {
        qWarning("Deckwright message \"%s\": %s", qUtf8Printable(message.title), qUtf8Printable(logged));
    } else {
        qInfo("Deckwright message \"%s\": %s", qUtf8Printable(message.title), qUtf8Printable(logged));
    }

    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(message.title);
    // QMessageBox draws a lone CR as nothing; every CR, alone or before LF, ends a line here.
    QString text = message.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    // Without a minimum width QMessageBox wraps the error report's location line in the middle,
    // which makes "at line" and its number hard to read together.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(460, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(),
                      0, 1, grid->columnCount());
    }
    switch (message.icon) {
    case MessageIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MessageIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    if (message.buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MessageAnswer::Ok;
}

} // namespace deckwright
