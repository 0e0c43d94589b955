#include "support/AccessibilityBus.h"

#include "support/DesktopSession.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDebug>
#include <QStandardPaths>
#include <QThread>

namespace deckwright::e2e {
namespace {

const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

constexpr int kCallTimeoutMs = 5000;
// Starting a service on first use takes longer on a busy machine.
constexpr int kStartTimeoutMs = 20000;
// AT-SPI's state set is a bit field over two words; SELECTED is bit 23 of the first.
constexpr uint kSelectedBit = 1u << 23;
// Deep enough for any window of ours; a tree that claims more is cut rather than walked forever.
constexpr int kMaxDepth = 16;

// The start time of a living process, field 22 of /proc/<pid>/stat: with the pid it names one
// process for good, where a pid alone may be given to another process once the first has ended.
// Empty for a process that has ended, also for one that has not yet been reaped.
QByteArray startTime(qint64 pid)
{
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 19 && fields.at(0) != "Z" ? fields.at(19) : QByteArray();
}

} // namespace

QList<const AccessibleNode*> AccessibleNode::findAll(const QString& wanted) const
{
    QList<const AccessibleNode*> found;
    for (const AccessibleNode& child : children) {
        if (child.role == wanted) {
            found.append(&child);
        }
        found.append(child.findAll(wanted));
    }
    return found;
}

AccessibilityBus::AccessibilityBus()
    : m_sessionName(QStringLiteral("deckwright-test-session-%1").arg(quintptr(this))),
      m_a11yName(QStringLiteral("deckwright-test-a11y-%1").arg(quintptr(this)))
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        m_problem = QStringLiteral("dbus-daemon is not installed");
        return;
    }
    if (!m_dir.isValid()) {
        m_problem = QStringLiteral("no private folder for the bus: ") + m_dir.errorString();
        return;
    }
    // The bus passes its environment to the services it starts. The accessibility bus launcher
    // puts its socket under XDG_RUNTIME_DIR, here a folder of the test's own; without a display
    // it leaves every X server alone, and the program finds the bus by asking this session.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"}) {
        environment.remove(QLatin1String(name));
    }
    m_daemon.setProcessEnvironment(environment);
    // Should the test die without cleaning up, its bus goes with it, and the services with the bus.
    endWithTest(m_daemon);
    m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                            QStringLiteral("--print-address=1"),
                            QStringLiteral("--address=unix:path=") + m_dir.filePath(QStringLiteral("bus"))});
    m_daemon.waitForStarted(kStartTimeoutMs);
    const QByteArray address = firstLineOf(m_daemon, kStartTimeoutMs);
    QDBusConnection session = QDBusConnection::connectToBus(QString::fromUtf8(address), m_sessionName);
    if (!session.isConnected()) {
        m_problem = QStringLiteral("the session bus did not start: ") +
                    QString::fromLocal8Bit(m_daemon.readAllStandardError()).trimmed();
        return;
    }

    // What a screen reader and Qt both ask first; the session starts the bus launcher for it.
    const QDBusMessage reply = session.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, kStartTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        m_problem = QStringLiteral("no accessibility bus (at-spi2-core): ") + reply.errorMessage();
        return;
    }
    noteHelper(session, QStringLiteral("org.a11y.Bus"));
    QDBusConnection a11y =
        QDBusConnection::connectToBus(reply.arguments().constFirst().toString(), m_a11yName);
    if (!a11y.isConnected()) {
        m_problem = QStringLiteral("cannot reach the accessibility bus: ") + a11y.lastError().message();
        return;
    }
    noteHelper(a11y, QStringLiteral("org.freedesktop.DBus"));
    // The first question starts the registry, where programs show themselves to readers.
    const QDBusMessage registry = a11y.call(
        QDBusMessage::createMethodCall(kRegistry, kRootPath, kAccessible, QStringLiteral("GetChildren")),
        QDBus::Block, kStartTimeoutMs);
    if (registry.type() != QDBusMessage::ReplyMessage) {
        m_problem = QStringLiteral("no accessibility registry: ") + registry.errorMessage();
        return;
    }
    noteHelper(a11y, kRegistry);
}

AccessibilityBus::~AccessibilityBus()
{
    QDBusConnection::disconnectFromBus(m_a11yName);
    QDBusConnection::disconnectFromBus(m_sessionName);
    stopStarted(m_daemon);
    // The launcher leaves when its session goes, and takes its bus and the registry along. One
    // that stays anyway is ended, when it is still the very process that the bus started.
    for (const Helper& helper : std::as_const(m_helpers)) {
        if (!waitUntil([&] { return startTime(helper.pid) != helper.started; }, 5000, 50)) {
            qWarning() << "an accessibility service outlived its bus, ending it:" << helper.pid;
            endProcess(helper.pid);
        }
    }
}

void AccessibilityBus::noteHelper(QDBusConnection& bus, const QString& service)
{
    const QDBusReply<uint> pid = bus.interface()->servicePid(service);
    if (pid.isValid() && pid.value() > 0 && qint64(pid.value()) != QCoreApplication::applicationPid()) {
        const QByteArray started = startTime(pid.value());
        if (!started.isEmpty()) {
            m_helpers.append({pid.value(), started});
        }
    }
}

void AccessibilityBus::addTo(QProcessEnvironment& environment) const
{
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("bus")));
    // One inherited from the desktop of the person running the tests would lead the program to
    // their own screen reader's bus.
    environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    // Qt shows a program to screen readers only once one has asked the session to turn
    // accessibility on; this says so for the program alone.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
}

std::optional<AccessibleNode> AccessibilityBus::application(qint64 pid, int timeoutMs)
{
    QDBusConnection a11y(m_a11yName);
    QDeadlineTimer deadline(timeoutMs);
    do {
        // A program shows itself by embedding its root in the registry's; until then it is absent.
        for (const auto& [service, path] : children(kRegistry, kRootPath)) {
            const QDBusReply<uint> owner = a11y.interface()->servicePid(service);
            if (owner.isValid() && qint64(owner.value()) == pid) {
                return node(service, path, 0);
            }
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

QList<std::pair<QString, QString>> AccessibilityBus::children(const QString& service,
                                                              const QString& path) const
{
    QList<std::pair<QString, QString>> found;
    const QDBusMessage reply =
        QDBusConnection(m_a11yName)
            .call(QDBusMessage::createMethodCall(service, path, kAccessible, QStringLiteral("GetChildren")),
                  QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return found;
    }
    // An array of (bus name, object path) pairs.
    const QDBusArgument array = reply.arguments().constFirst().value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        QString childService;
        QDBusObjectPath childPath;
        array.beginStructure();
        array >> childService >> childPath;
        array.endStructure();
        found.append({childService, childPath.path()});
    }
    array.endArray();
    return found;
}

AccessibleNode AccessibilityBus::node(const QString& service, const QString& path, int depth) const
{
    const QDBusConnection a11y(m_a11yName);
    const auto ask = [&](const QString& interface, const QString& method,
                         const QVariantList& arguments = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
        call.setArguments(arguments);
        const QDBusMessage reply = a11y.call(call, QDBus::Block, kCallTimeoutMs);
        return reply.arguments().isEmpty() ? QVariant() : reply.arguments().constFirst();
    };
    AccessibleNode node;
    node.role = ask(kAccessible, QStringLiteral("GetRoleName")).toString();
    node.name = ask(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                    {kAccessible, QStringLiteral("Name")})
                    .value<QDBusVariant>()
                    .variant()
                    .toString();
    const auto states = qdbus_cast<QList<uint>>(ask(kAccessible, QStringLiteral("GetState")));
    node.selected = !states.isEmpty() && (states.constFirst() & kSelectedBit) != 0;
    if (depth < kMaxDepth) {
        for (const auto& [childService, childPath] : children(service, path)) {
            node.children.append(this->node(childService, childPath, depth + 1));
        }
    }
    return node;
}

} // namespace deckwright::e2e
