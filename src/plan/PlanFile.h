#pragma once

#include "plan/Plan.h"

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace deckwright {

// A plan file that cannot be read: the line (counted from 1) and what is wrong there.
class PlanFileError : public std::runtime_error
{
public:
    PlanFileError(int line, const QString& reason);
    int line() const { return m_line; }
    QString reason() const { return m_reason; }

private:
    int m_line;
    QString m_reason;
};

// The plan as a Markdown file a person can read and write by hand: a title line, the product
// name and plan title as two labelled lines, then one "## Caption" heading per stored section
// with the statement's lines below it. docs/plan-format.md describes it for users.
namespace PlanFile {

// UTF-8, LF line ends. Reading the result gives back the same plan, entry for entry.
QByteArray write(const Plan& plan);

// Accepts LF and CR LF line ends; statement lines are joined with CR LF, as the editor stores
// them. Throws PlanFileError for a file that is not a plan, so nothing half-read is ever used.
Plan read(const QByteArray& contents);

} // namespace PlanFile
} // namespace deckwright
