#include "generator/libreoffice/CursorMoves.h"

#include <QTest>

using deckwright::libreoffice::CursorMove;
using deckwright::libreoffice::CursorState;
using deckwright::libreoffice::kMaxCursorStep;
using deckwright::libreoffice::OfficeSpan;
using deckwright::libreoffice::planCursorMoves;

Q_DECLARE_METATYPE(OfficeSpan)
Q_DECLARE_METATYPE(CursorState)

namespace {

// A text cursor as the office keeps one: an anchor and a moving point. A move without expand
// collapses the selection onto the point; moves past either end of the text fail.
struct SimulatedCursor
{
    int anchor = 0;
    int point = 0;

    bool apply(const CursorMove& move, int textLength)
    {
        switch (move.kind) {
        case CursorMove::Kind::ToStart:
            point = 0;
            break;
        case CursorMove::Kind::ToEnd:
            point = textLength;
            break;
        case CursorMove::Kind::Left:
        case CursorMove::Kind::Right:
            if (move.count < 1 || move.count > kMaxCursorStep) {
                return false;
            }
            point += move.kind == CursorMove::Kind::Left ? -move.count : move.count;
            if (point < 0 || point > textLength) {
                return false;
            }
            break;
        }
        if (!move.expand) {
            anchor = point;
        }
        return true;
    }

    OfficeSpan selection() const { return {std::min(anchor, point), std::max(anchor, point)}; }
};

CursorState collapsedAt(int offset)
{
    return CursorState{OfficeSpan{offset, offset}};
}

} // namespace

class TestCursorMoves : public QObject
{
    Q_OBJECT

private slots:
    void selectsTheTarget_data();
    void selectsTheTarget();
};

void TestCursorMoves::selectsTheTarget_data()
{
    QTest::addColumn<OfficeSpan>("target");
    QTest::addColumn<int>("textLength");
    QTest::addColumn<CursorState>("from");
    // The cursor starts wherever `from` says, or somewhere unknown (here: selecting all).
    QTest::addColumn<OfficeSpan>("actualStart");
    QTest::addColumn<int>("maximumMoves");

    const OfficeSpan all{0, 40};
    QTest::newRow("end of the text, cursor unknown") << OfficeSpan{40, 40} << 40 << CursorState{} << all << 1;
    QTest::newRow("start of the text, cursor unknown") << OfficeSpan{0, 0} << 40 << CursorState{} << all << 1;
    QTest::newRow("whole text") << OfficeSpan{0, 40} << 40 << CursorState{} << OfficeSpan{3, 9} << 2;
    QTest::newRow("empty text") << OfficeSpan{0, 0} << 0 << CursorState{} << OfficeSpan{0, 0} << 1;
    QTest::newRow("already there") << OfficeSpan{40, 40} << 40 << collapsedAt(40) << OfficeSpan{40, 40} << 0;
    QTest::newRow("same selection") << OfficeSpan{5, 9} << 40 << CursorState{OfficeSpan{5, 9}}
                                    << OfficeSpan{5, 9} << 0;
    // Right after a line was written at the end: its characters lie just before the final break.
    QTest::newRow("last line, from the end")
        << OfficeSpan{30, 39} << 40 << collapsedAt(40) << OfficeSpan{40, 40} << 2;
    QTest::newRow("last line, cursor unknown") << OfficeSpan{30, 39} << 40 << CursorState{} << all << 3;
    QTest::newRow("middle, near the start") << OfficeSpan{2, 5} << 40 << CursorState{} << all << 3;
    QTest::newRow("middle, from a known place")
        << OfficeSpan{20, 25} << 40 << collapsedAt(22) << OfficeSpan{22, 22} << 2;
    // A known selection that is not collapsed says nothing about where the next move starts.
    QTest::newRow("known selection elsewhere")
        << OfficeSpan{12, 14} << 40 << CursorState{OfficeSpan{10, 20}} << OfficeSpan{10, 20} << 3;
    QTest::newRow("long text, split moves")
        << OfficeSpan{70000, 100000} << 200000 << CursorState{} << OfficeSpan{0, 200000} << 6;
    QTest::newRow("long text, whole")
        << OfficeSpan{0, 200000} << 200000 << CursorState{} << OfficeSpan{0, 5} << 2;
}

void TestCursorMoves::selectsTheTarget()
{
    QFETCH(OfficeSpan, target);
    QFETCH(int, textLength);
    QFETCH(CursorState, from);
    QFETCH(OfficeSpan, actualStart);
    QFETCH(int, maximumMoves);

    const std::vector<CursorMove> moves = planCursorMoves(target, textLength, from);
    QVERIFY2(int(moves.size()) <= maximumMoves, qPrintable(QStringLiteral("%1 moves").arg(moves.size())));

    // A remembered collapsed position is trusted; a remembered selection has its point on the
    // side the body last stretched towards, which the plan must not rely on: try both.
    for (const bool pointAtEnd : {true, false}) {
        SimulatedCursor cursor{pointAtEnd ? actualStart.begin : actualStart.end,
                               pointAtEnd ? actualStart.end : actualStart.begin};
        for (const CursorMove& move : moves) {
            QVERIFY(cursor.apply(move, textLength));
        }
        QCOMPARE(cursor.selection().begin, target.begin);
        QCOMPARE(cursor.selection().end, target.end);
    }
}

QTEST_APPLESS_MAIN(TestCursorMoves)
#include "test_cursor_moves.moc"
