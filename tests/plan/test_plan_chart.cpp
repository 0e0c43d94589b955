/*
 * Tests the reading of plan tables into charts. PlanNumbers::read turns cell text into a value
 * with percent and currency marks. PlanCharts::isChartLine and PlanCharts::request parse "Chart:"
 * lines into a kind and title. PlanCharts::read turns a header row and data rows into ChartData,
 * or into a message saying why it cannot. Every test is data-driven: each row gives the input and
 * either the expected result or the start of the expected message.
 */
#include "plan/PlanChart.h"
#include "plan/PlanNumber.h"

#include <QTest>

using namespace deckwright;

class TestPlanChart : public QObject
{
    Q_OBJECT

private slots:
    void numbers_data();
    void numbers();
    void chartLines_data();
    void chartLines();
    void tables_data();
    void tables();
};

void TestPlanChart::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("read");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<QString>("currency");

    // Accepted forms: surrounding spaces, a leading point, "+", "-" or U+2212, comma thousands
    // groups, a trailing "%" even after a space, and one currency sign on either side with the
    // sign before or after it.
    QTest::newRow("plain") << "42" << true << 42.0 << false << "";
    QTest::newRow("spaces around") << "  7 " << true << 7.0 << false << "";
    QTest::newRow("decimals") << "-3.25" << true << -3.25 << false << "";
    QTest::newRow("leading point") << ".5" << true << 0.5 << false << "";
    QTest::newRow("plus") << "+8" << true << 8.0 << false << "";
    QTest::newRow("minus sign") << QString(QChar(0x2212)) + QLatin1String("4") << true << -4.0 << false << "";
    QTest::newRow("thousands") << "1,234,567.5" << true << 1234567.5 << false << "";
    QTest::newRow("percent") << "12.5%" << true << 12.5 << true << "";
    QTest::newRow("percent after space") << "40 %" << true << 40.0 << true << "";
    QTest::newRow("currency before") << "$1,200" << true << 1200.0 << false << "$";
    QTest::newRow("currency after") << "30 €" << true << 30.0 << false << "€";
    QTest::newRow("sign before currency") << "-£5" << true << -5.0 << false << "£";
    QTest::newRow("sign after currency") << "¥ -5" << true << -5.0 << false << "¥";
    QTest::newRow("negative zero") << "-0" << true << 0.0 << false << "";
    // Rejected forms: doubled signs, exponents, decimal commas, spaces or misplaced commas in
    // digits, a point with no digits after it, a percent together with a currency, two currencies,
    // words, infinity, and empty text.
    QTest::newRow("two signs") << "--5" << false << 0.0 << false << "";
    QTest::newRow("sign on both sides of currency") << "-$-5" << false << 0.0 << false << "";
    QTest::newRow("exponent") << "1e309" << false << 0.0 << false << "";
    // Four hundred nines is beyond the range of a double, so it must be refused rather than read
    // as infinity.
    QTest::newRow("too large") << QString(400, u'9') << false << 0.0 << false << "";
    QTest::newRow("decimal comma") << "12,5%" << false << 0.0 << false << "";
    QTest::newRow("space between digits") << "1 000" << false << 0.0 << false << "";
    QTest::newRow("point before comma") << "1.000,5" << false << 0.0 << false << "";
    // Thousands groups after the first need exactly three digits; "1,00" and "1234,567" both break
    // that.
    QTest::newRow("short last group") << "1,00" << false << 0.0 << false << "";
    QTest::newRow("long first group") << "1234,567" << false << 0.0 << false << "";
    QTest::newRow("leading comma") << ",500" << false << 0.0 << false << "";
    QTest::newRow("point alone") << "." << false << 0.0 << false << "";
    QTest::newRow("no digits after point") << "5." << false << 0.0 << false << "";
    QTest::newRow("currency and percent") << "$5%" << false << 0.0 << false << "";
    QTest::newRow("two currencies") << "$5€" << false << 0.0 << false << "";
    QTest::newRow("word") << "n/a" << false << 0.0 << false << "";
    QTest::newRow("empty") << "" << false << 0.0 << false << "";
    QTest::newRow("infinity") << "inf" << false << 0.0 << false << "";
}

void TestPlanChart::numbers()
{
    QFETCH(QString, text);
    QFETCH(bool, read);
    const std::optional<PlanNumber> number = PlanNumbers::read(text);
    QCOMPARE(number.has_value(), read);
    if (read) {
        QTEST(number->value, "value");
        // Together with the "-0" row, this checks that negative zero comes back as plain zero,
        // without its sign bit.
        QVERIFY(!std::signbit(number->value) || number->value != 0);
        QTEST(number->percent, "percent");
        QTEST(number->currency, "currency");
    }
}

void TestPlanChart::chartLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");

    // The word after "Chart:" picks the kind regardless of case or spaces. Text after the first
    // "|" is the title, with any further "|" kept; a trailing "|" gives an empty title.
    QTest::newRow("pie") << "Chart: pie" << true << int(ChartKind::Pie) << "";
    QTest::newRow("any case, spaces") << "  chart:  TimeLine  " << true << int(ChartKind::Timeline) << "";
    QTest::newRow("title") << "Chart: bar | Share of sales | by channel" << true << int(ChartKind::Bar)
                           << "Share of sales | by channel";
    QTest::newRow("column") << "CHART:column|" << true << int(ChartKind::Column) << "";
    QTest::newRow("unknown kind") << "Chart: donut" << false << 0 << "";
    QTest::newRow("no kind") << "Chart:" << false << 0 << "";
}

void TestPlanChart::chartLines()
{
    QFETCH(QString, line);
    QFETCH(bool, known);
    // Even an unknown or missing kind is a chart line; only request refuses it, naming the allowed
    // kinds in problem.
    QVERIFY(PlanCharts::isChartLine(line));
    QString problem;
    const std::optional<ChartRequest> request = PlanCharts::request(line, &problem);
    QCOMPARE(request.has_value(), known);
    if (known) {
        QTEST(int(request->kind), "kind");
        QTEST(request->title, "title");
    } else {
        QVERIFY(problem.contains(QLatin1String("pie, bar, column, line or timeline")));
    }
}

void TestPlanChart::tables_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("table");
    // The series read, as "name:v1,v2;name:..." for charts or the labels joined by "/" for a
    // timeline; else the start of the message.
    QTest::addColumn<QString>("expected");

    const int pie = int(ChartKind::Pie);
    const int column = int(ChartKind::Column);
    const int timeline = int(ChartKind::Timeline);
    // The first column holds the categories. A pie takes exactly one number column whose values
    // are not negative and do not add up to zero; a column chart allows negative values.
    QTest::newRow("distribution pie") << pie << "Channel|Share\nRetail|40%\nOnline|35%\nDirect|15%\nOther|10%"
                                      << "Share:40,35,15,10";
    // A column of text ("Note") is left out. A number column with one bad or empty cell is an
    // error naming the data row, counted from 1, and its header.
    QTest::newRow("text column left out") << column << "Q|Sales|Note|Cost\nQ1|5|good|1\nQ2|7||2"
                                          << "Sales:5,7;Cost:1,2";
    QTest::newRow("n/a cell") << column << "Q|Sales\nQ1|5\nQ2|n/a"
                              << "row 2, cell \"Sales\": \"n/a\" is not a number";
    QTest::newRow("empty cell in a series") << column << "Q|Sales\nQ1|\nQ2|4"
                                            << "row 1, cell \"Sales\": \"\" is not a number";
    QTest::newRow("no numbers") << column << "Q|Note\nQ1|soon"
                                << "no column after the first";
    QTest::newRow("no rows") << pie << "Channel|Share"
                             << "the table has no rows";
    QTest::newRow("pie of two series") << pie << "C|A|B\nx|1|2"
                                       << "a pie shows one column";
    QTest::newRow("negative slice") << pie << "C|Share\nx|5\ny|-1"
                                    << "row 2, cell \"Share\": \"-1\" is negative";
    QTest::newRow("zero-sum pie") << pie << "C|Share\nx|0\ny|0"
                                  << "the slices of the pie add up to nothing";
    QTest::newRow("negative bar") << column << "C|Change\nx|-5\ny|3"
                                  << "Change:-5,3";
    // A timeline's labels come from the second column, one per row.
    QTest::newRow("timeline") << timeline << "When|What\nMonth 1-3|Pilot\nQ2|Launch"
                              << "Pilot/Launch";
    QTest::newRow("one-row timeline") << timeline << "When|What\nMay|Launch"
                                      << "Launch";
    QString many = QStringLiteral("When|What");
    for (int i = 0; i < 60; ++i) {
        many += QStringLiteral("\n%1|step").arg(i);
    }
    QTest::newRow("60-row timeline") << timeline << many
                                     << "a timeline shows at most 24 rows; the table has 60";
    // replace edits many in place after the timeline row has been added, so every cell becomes "1"
    // and the table fails only on its 60 rows.
    QTest::newRow("60-row chart") << column << many.replace(QLatin1String("step"), QLatin1String("1"))
                                  << "a chart shows at most 50 rows";
}

void TestPlanChart::tables()
{
    QFETCH(int, kind);
    QFETCH(QString, table);
    QFETCH(QString, expected);
    // The first line is the header; each later line is one row, with cells cut at "|".
    const QStringList lines = table.split(u'\n');
    QList<QStringList> rows;
    for (const QString& line : lines.mid(1)) {
        rows.append(line.split(u'|'));
    }
    const auto read =
        PlanCharts::read(ChartRequest{ChartKind(kind), QString()}, lines.first().split(u'|'), rows);
    QString got;
    // read returns either ChartData or a message. Data must have one category per row; a message
    // is compared only up to the length of the expected text.
    if (const auto* data = std::get_if<ChartData>(&read)) {
        QCOMPARE(data->categories.size(), rows.size());
        QStringList series;
        for (const ChartSeries& one : data->series) {
            QStringList values;
            for (const double value : one.values) {
                // QString::number writes 40.0 as "40", which lets the expected strings list whole
                // values without decimals.
                values.append(QString::number(value));
            }
            series.append(one.name + u':' + values.join(u','));
        }
        got = ChartKind(kind) == ChartKind::Timeline ? data->labels.join(u'/') : series.join(u';');
    } else {
        got = std::get<QString>(read).left(expected.size());
    }
    QCOMPARE(got, expected);
}

QTEST_APPLESS_MAIN(TestPlanChart)
#include "test_plan_chart.moc"
