/*
 * Table-driven checks of StatementText's two conversions between the stored statement form, whose
 * breaks are CR LF, and the text an editor holds. toEditorText turns every break form into one LF,
 * and fromEditorText turns the editor's paragraph separator, line separator and LF each into CR
 * LF, passing every other character through. The second test feeds its result back through
 * toEditorText to show a round trip keeps the lines.
 */
#include "editor/StatementText.h"

#include <QTest>

using namespace deckwright;

class TestStatementText : public QObject
{
    Q_OBJECT

private slots:
    void toEditorText_data();
    void toEditorText();
    void fromEditorText_data();
    void fromEditorText();
};

void TestStatementText::toEditorText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("editor");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("one line") << QStringLiteral("Pricing") << QStringLiteral("Pricing");
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("a\nb");
    QTest::newRow("lone CR") << QStringLiteral("a\rb") << QStringLiteral("a\nb");
    QTest::newRow("lone LF") << QStringLiteral("a\nb") << QStringLiteral("a\nb");
    // LF then CR is not read as one break: each stands alone, which leaves an empty line between a
    // and b.
    QTest::newRow("LF CR is two breaks") << QStringLiteral("a\n\rb") << QStringLiteral("a\n\nb");
    // The first CR has no LF after it, so it is one break, and the CR LF that follows is a second.
    QTest::newRow("CR CR LF") << QStringLiteral("a\r\r\nb") << QStringLiteral("a\n\nb");
    QTest::newRow("trailing CR LF keeps an empty last line")
        << QStringLiteral("a\r\n") << QStringLiteral("a\n");
    QTest::newRow("trailing lone CR") << QStringLiteral("a\r") << QStringLiteral("a\n");
    QTest::newRow("empty lines") << QStringLiteral("\r\n\r\n") << QStringLiteral("\n\n");
    QTest::newRow("spaces only") << QStringLiteral("   ") << QStringLiteral("   ");
    QTest::newRow("tabs and quotes") << QStringLiteral("\t- it\u2019s\u00a0ok")
                                     << QStringLiteral("\t- it\u2019s\u00a0ok");
}

void TestStatementText::toEditorText()
{
    QFETCH(QString, stored);
    QFETCH(QString, editor);
    QCOMPARE(StatementText::toEditorText(stored), editor);
}

void TestStatementText::fromEditorText_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("stored");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("paragraphs") << QStringLiteral("a\u2029b\u2029c") << QStringLiteral("a\r\nb\r\nc");
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("a\r\nb");
    QTest::newRow("plain LF") << QStringLiteral("a\nb") << QStringLiteral("a\r\nb");
    QTest::newRow("empty last paragraph") << QStringLiteral("a\u2029") << QStringLiteral("a\r\n");
    QTest::newRow("leading and trailing spaces kept")
        << QStringLiteral("  a  \u2029  ") << QStringLiteral("  a  \r\n  ");
    QTest::newRow("no-break space kept") << QStringLiteral("a\u00a0b") << QStringLiteral("a\u00a0b");
    // One code point held as two UTF-16 units; the pair must come through whole.
    QTest::newRow("surrogate pair kept") << QStringLiteral("\U0001F600") << QStringLiteral("\U0001F600");
}

void TestStatementText::fromEditorText()
{
    QFETCH(QString, raw);
    QFETCH(QString, stored);
    QCOMPARE(StatementText::fromEditorText(raw), stored);
    // Whatever the editor holds, showing the stored form again gives the same lines.
    QString asEditorText = raw;
    asEditorText.replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
        .replace(QChar::LineSeparator, QLatin1Char('\n'));
    QCOMPARE(StatementText::toEditorText(stored), asEditorText);
}

QTEST_APPLESS_MAIN(TestStatementText)
#include "TestStatementText.moc"
