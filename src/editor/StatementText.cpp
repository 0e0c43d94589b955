/*
 * Converts a statement's line breaks between the stored CR LF form and an editor's text, one
 * character at a time, leaving every other character as it is.
 */
#include "editor/StatementText.h"

namespace deckwright::StatementText {

QString toEditorText(const QString& stored)
{
    QString text;
    text.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored.at(i);
        if (c == u'\r') {
            text.append(u'\n');
            // "a\r\nb\rc" becomes "a\nb\nc": the LF after a CR is skipped, so a CR LF pair gives
            // one break.
            if (i + 1 < stored.size() && stored.at(i + 1) == u'\n') {
                ++i;
            }
        } else {
            text.append(c);
        }
    }
    return text;
}

QString fromEditorText(const QString& raw)
{
    QString stored;
    // The spare sixteenth is room for the added CRs; more breaks than that only make the string
    // grow.
    stored.reserve(raw.size() + raw.size() / 16);
    for (const QChar c : raw) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n') {
            stored.append(QLatin1String("\r\n"));
        } else {
            stored.append(c);
        }
    }
    return stored;
}

} // namespace deckwright::StatementText
