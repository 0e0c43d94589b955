#pragma once

#include "plan/Plan.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <stdexcept>

class QIODevice;

namespace deckwright {

// A plan file that cannot be read: the line (counted from 1, or 0 for the file as a whole) and
// what is wrong there.
class PlanFileError : public std::runtime_error
{
public:
    PlanFileError(int line, const QString& reason);
    int line() const { return m_line; }
    QString reason() const { return m_reason; }
    // "source:line: reason", the way compilers point at a line; without the line when the fault
    // is the file's as a whole.
    QString message(const QString& source) const;

private:
    int m_line;
    QString m_reason;
};

// A line that is read, but probably not as its writer meant: the line (counted from 1) and why.
struct PlanFileWarning
{
    int line = 0;
    QString reason;
    // "source:line: warning: reason".
    QString message(const QString& source) const;
};

// The plan as a Markdown file a person can read and write by hand: a title line, the product
// name and plan title as two labelled lines, then one "## Caption" heading per stored section
// with the statement's lines below it. docs/plan-format.md describes it for users.
namespace PlanFile {

// UTF-8, LF line ends. Reading the result gives back the same plan, entry for entry.
QByteArray write(const Plan& plan);

// The largest file read. A plan is text typed by people; even the longest plans are a few
// megabytes, while a file of hundreds of megabytes would take gigabytes of memory to read.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

// Accepts LF and CR LF line ends; statement lines are joined with CR LF, as the editor stores
// them. Throws PlanFileError for a file that is not a plan, so nothing half-read is ever used:
// also for a file that names no section, which would otherwise empty the whole plan.
// A line of a statement that looks like another section's heading ("##Schedule", "# Schedule",
// "### schedule") stays text of its statement, and is named in `warnings` when given.
Plan read(const QByteArray& contents, QList<PlanFileWarning>* warnings = nullptr);

// Reads the device to its end, refusing it once it holds more than kMaxFileSize bytes.
// Throws PlanFileError, with line 0 when the device cannot be read or is too large.
Plan read(QIODevice& device, QList<PlanFileWarning>* warnings = nullptr);

} // namespace PlanFile
} // namespace deckwright
