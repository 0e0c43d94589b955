#pragma once

#include <QString>
#include <functional>

namespace deckwright {

// Runs the numbered steps of a procedure that must never stop half-way: a step that fails is
// abandoned, reported to the user with its number and the procedure's location text, and the
// procedure goes on with its next step. Nothing of the failure reaches the caller.
class StepGuard
{
public:
    explicit StepGuard(QString location);

    // Runs the step's body. If it throws, the rest of the body is skipped and the failure is
    // reported; step then returns normally.
    void step(int line, const std::function<void()>& body);

    // Evaluates a condition as a numbered step. A condition that fails to evaluate is reported
    // and counts as true, so the procedure carries on into the branch the condition guards.
    bool test(int line, const std::function<bool()>& condition);

    // The text that describes the exception being handled: its own message (taken as UTF-8), or
    // a fixed text for failures that carry none. Only valid inside a catch block.
    static QString describeCurrentException();

private:
    QString m_location;
};

} // namespace deckwright
