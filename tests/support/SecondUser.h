#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

// A second local user of this machine, made for one test and removed again when the test ends,
// whether it passes or fails. Only root can make one; skipReason() says why there is none.
// Users left behind by a test run that was killed are removed by the next one.
class SecondUser
{
public:
    SecondUser()
    {
        if (::geteuid() != 0) {
            m_skipReason = QStringLiteral("a second user can only be made by root");
            return;
        }
        removeLeftovers();
        m_name = QStringLiteral("dwtest_%1").arg(::getpid());
        if (run(QStringLiteral("useradd"), {QStringLiteral("--no-create-home"), QStringLiteral("--shell"),
                                            QStringLiteral("/usr/sbin/nologin"), m_name}) != 0) {
            m_skipReason = QStringLiteral("useradd could not make the user %1").arg(m_name);
            m_name.clear();
            return;
        }
        if (const passwd* entry = ::getpwnam(QFile::encodeName(m_name).constData())) {
            m_uid = entry->pw_uid;
            m_gid = entry->pw_gid;
        }
    }
    ~SecondUser()
    {
        if (!m_name.isEmpty()) {
            remove(m_name);
        }
    }
    SecondUser(const SecondUser&) = delete;
    SecondUser& operator=(const SecondUser&) = delete;

    bool available() const { return m_skipReason.isEmpty(); }
    QString skipReason() const { return m_skipReason; }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }

    // Makes the entry at path this user's, as if they had made it; a link itself, not its target.
    bool give(const QString& path) const
    {
        return ::lchown(QFile::encodeName(path).constData(), m_uid, m_gid) == 0;
    }

    // In a child process that has become this user: runs body and ends with its result. The
    // caller waits for or ends the child by the id returned; -1 when no child could be made.
    template <class Body> pid_t runAs(Body body) const
    {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(m_gid) != 0 || ::setuid(m_uid) != 0) {
                ::_exit(125);
            }
            ::_exit(body());
        }
        return child;
    }

private:
    // The tools' notes about a home folder that a user made without one lacks are no news.
    static int run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
                   ? process.exitCode()
                   : -1;
    }

    static void remove(const QString& name)
    {
        run(QStringLiteral("userdel"), {QStringLiteral("--remove"), name});
        if (::getpwnam(QFile::encodeName(name).constData())) {
            run(QStringLiteral("userdel"), {QStringLiteral("--force"), name});
        }
        // userdel keeps the user's group while a test has given it other members.
        if (::getgrnam(QFile::encodeName(name).constData())) {
            run(QStringLiteral("groupdel"), {name});
        }
    }

    // A test killed on its time limit cannot remove its user; its process id is in the name.
    static void removeLeftovers()
    {
        QFile users(QStringLiteral("/etc/passwd"));
        QFile groups(QStringLiteral("/etc/group"));
        if (!users.open(QIODevice::ReadOnly) || !groups.open(QIODevice::ReadOnly)) {
            return;
        }
        for (const QByteArray& line : (users.readAll() + groups.readAll()).split('\n')) {
            const QByteArray name = line.left(line.indexOf(':'));
            if (!name.startsWith("dwtest_")) {
                continue;
            }
            bool isNumber = false;
            const pid_t owner = name.mid(7).toInt(&isNumber);
            if (isNumber && owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH) {
                remove(QString::fromLatin1(name));
            }
        }
    }

    QString m_name;
    QString m_skipReason;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};
