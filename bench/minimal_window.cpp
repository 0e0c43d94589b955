// The yardstick for the start-up benchmark: the least a Qt Widgets program can do to show a
// window. Like Deckwright under DECKWRIGHT_EXIT_WHEN_SHOWN, it quits as soon as its event
// loop has run once after showing.

#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(848, 750);
    window.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
