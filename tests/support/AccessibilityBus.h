#pragma once

#include <QDBusConnection>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace deckwright::e2e {

// One object of a program as a screen reader finds it over AT-SPI.
struct AccessibleNode
{
    // AT-SPI's role name: "page tab list", "page tab", "text", "push button", ...
    QString role;
    QString name;
    bool selected = false;
    QList<AccessibleNode> children;

    // Every object below this one with the given role, in the order a reader walks them.
    QList<const AccessibleNode*> findAll(const QString& role) const;
};

// A D-Bus session of one test's own with the accessibility bus that a desktop session gives a
// screen reader. The program started with its environment shows itself on that bus, and the
// test reads what a reader would hear, through the same calls a reader makes.
class AccessibilityBus
{
public:
    AccessibilityBus();
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // Empty when the buses run; otherwise why they do not (a missing package, most likely).
    QString problem() const { return m_problem; }

    // Points a program's environment at this session and turns its accessibility on.
    void addTo(QProcessEnvironment& environment) const;

    // The objects of the program with process id pid, once it has shown itself on the bus;
    // nothing when it has not within timeoutMs.
    std::optional<AccessibleNode> application(qint64 pid, int timeoutMs = 20000);

private:
    struct Helper
    {
        qint64 pid = 0;
        QByteArray started;
    };

    QList<std::pair<QString, QString>> children(const QString& service, const QString& path) const;
    AccessibleNode node(const QString& service, const QString& path, int depth) const;
    void noteHelper(QDBusConnection& bus, const QString& service);

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_problem;
    QString m_sessionName;
    QString m_a11yName;
    // Services that the buses started for us; they leave with their bus, and are ended if not.
    QList<Helper> m_helpers;
};

} // namespace deckwright::e2e
