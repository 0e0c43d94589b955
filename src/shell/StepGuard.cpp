#include "shell/StepGuard.h"

#include "shell/ErrorReport.h"

#include <exception>
#include <optional>
#include <utility>

namespace deckwright {

StepGuard::StepGuard(QString location) : m_location(std::move(location)) {}

// The report is shown after the catch block has ended: the message box runs an event loop of
// its own, which should not run while an exception is still being handled.

void StepGuard::step(int line, const std::function<void()>& body)
{
    std::optional<QString> failure;
    try {
        body();
    } catch (...) {
        failure = describeCurrentException();
    }
    if (failure) {
        ReportApplicationError(m_location, line, *failure);
    }
}

bool StepGuard::test(int line, const std::function<bool()>& condition)
{
    std::optional<QString> failure;
    try {
        return condition();
    } catch (...) {
        failure = describeCurrentException();
    }
    ReportApplicationError(m_location, line, *failure);
    return true;
}

QString StepGuard::describeCurrentException()
{
    try {
        throw;
    } catch (const std::exception& error) {
        // Office errors, store errors and our own all carry UTF-8 text in what().
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("An unexpected error occurred.");
    }
}

} // namespace deckwright
