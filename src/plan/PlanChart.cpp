/*
 * Parses a "chart:" line into a ChartRequest (a kind, plus a title after the first '|') and turns
 * a table's header and rows into ChartData, or into a message saying why it can't. A timeline
 * takes its rows as labels without reading numbers. Every other kind takes each numeric column as
 * a series. A pie must also have exactly one series, no negative values and a positive sum. kKinds
 * serves both for parsing kind names and for naming a kind in messages.
 */
#include "plan/PlanChart.h"

#include "plan/PlanNumber.h"

namespace deckwright::PlanCharts {
namespace {

// Matched case-insensitively after the line is trimmed.
const QLatin1String kPrefix("chart:");

struct KnownKind
{
    const char* name;
    ChartKind kind;
};

constexpr KnownKind kKinds[] = {{"pie", ChartKind::Pie},
                                {"bar", ChartKind::Bar},
                                {"column", ChartKind::Column},
                                {"line", ChartKind::Line},
                                {"timeline", ChartKind::Timeline}};

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// header.value gives an empty string past the header's end, so both a missing and a blank name
// fall back to the 1-based "column N". For example, column index 2 becomes "column 3".
QString cellName(const QStringList& header, int column)
{
    const QString name = header.value(column);
    return name.isEmpty() ? QStringLiteral("column %1").arg(column + 1) : quoted(name);
}

// The row {"Q1", "Launch", "Ads"} gives category "Q1" and label "Launch - Ads". A one-cell row
// gives an empty label.
ChartData timeline(const ChartRequest& request, const QStringList& header, const QList<QStringList>& rows)
{
    ChartData data;
    data.kind = request.kind;
    data.title = request.title;
    data.categoryHeader = header.value(0);
    for (const QStringList& row : rows) {
        data.categories.append(row.value(0));
        // Every column after the first says what happens then; most timelines have just one.
        data.labels.append(row.mid(1).join(QLatin1String(" - ")).trimmed());
    }
    return data;
}

} // namespace

bool isChartLine(const QString& line)
{
    return line.trimmed().startsWith(kPrefix, Qt::CaseInsensitive);
}

// `problem` may be null, and it is written only when the result is empty.
std::optional<ChartRequest> request(const QString& line, QString* problem)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(kPrefix, Qt::CaseInsensitive)) {
        if (problem) {
            *problem = QStringLiteral("%1 is not a chart line").arg(quoted(trimmed));
        }
        return std::nullopt;
    }
    const QString rest = trimmed.mid(kPrefix.size());
    // "Chart: Bar | Sales" gives Bar with title "Sales". Without a '|' the title is empty. A bare
    // "chart:" leaves the kind empty, which matches no known kind.
    const qsizetype bar = rest.indexOf(u'|');
    const QString kind = (bar < 0 ? rest : rest.left(bar)).trimmed();
    for (const KnownKind& known : kKinds) {
        if (kind.compare(QLatin1String(known.name), Qt::CaseInsensitive) == 0) {
            return ChartRequest{known.kind, bar < 0 ? QString() : rest.mid(bar + 1).trimmed()};
        }
    }
    if (problem) {
        *problem = QStringLiteral("the chart kind %1 is not known (pie, bar, column, line or timeline)")
                       .arg(quoted(kind));
    }
    return std::nullopt;
}

QString kindName(ChartKind kind)
{
    for (const KnownKind& known : kKinds) {
        if (known.kind == kind) {
            return QLatin1String(known.name);
        }
    }
    // Empty for a kind that kKinds does not list.
    return QString();
}

std::variant<ChartData, QString> read(const ChartRequest& request, const QStringList& header,
                                      const QList<QStringList>& rows)
{
    // Empty rows are rejected first. Timelines and other charts then have separate row limits.
    if (rows.isEmpty()) {
        return QStringLiteral("the table has no rows to show as a %1").arg(kindName(request.kind));
    }
    if (request.kind == ChartKind::Timeline) {
        if (rows.size() > kMostTimelineRows) {
            return QStringLiteral("a timeline shows at most %1 rows; the table has %2")
                .arg(kMostTimelineRows)
                .arg(rows.size());
        }
        return timeline(request, header, rows);
    }
    if (rows.size() > kMostCategories) {
        return QStringLiteral("a chart shows at most %1 rows; the table has %2")
            .arg(kMostCategories)
            .arg(rows.size());
    }

    ChartData data;
    data.kind = request.kind;
    data.title = request.title;
    data.categoryHeader = header.value(0);
    for (const QStringList& row : rows) {
        data.categories.append(row.value(0));
    }
    bool formatTaken = false;
    QList<int> seriesColumns;
    // Only columns within the header are read, and short rows read as empty cells. A column with
    // no number at all is skipped as text. Once any cell in a column is a number, every cell in it
    // must be one.
    for (int column = 1; column < header.size(); ++column) {
        QList<std::optional<PlanNumber>> numbers;
        bool anyNumber = false;
        for (const QStringList& row : rows) {
            numbers.append(PlanNumbers::read(row.value(column)));
            anyNumber = anyNumber || numbers.last().has_value();
        }
        if (!anyNumber) {
            continue;
        }
        ChartSeries series;
        // Unnamed series are numbered by the series taken so far, so skipped text columns don't
        // count.
        series.name = header.at(column).isEmpty() ? QStringLiteral("Series %1").arg(data.series.size() + 1)
                                                  : header.at(column);
        for (int row = 0; row < numbers.size(); ++row) {
            if (!numbers.at(row)) {
                return QStringLiteral("row %1, cell %2: %3 is not a number")
                    .arg(row + 1)
                    .arg(cellName(header, column), quoted(rows.at(row).value(column)));
            }
            // Percent and currency come only from the first number read. Decimals is the largest
            // over all cells.
            if (!formatTaken) {
                data.percent = numbers.at(row)->percent;
                data.currency = numbers.at(row)->currency;
                formatTaken = true;
            }
            data.decimals = std::max(data.decimals, numbers.at(row)->decimals);
            series.values.append(numbers.at(row)->value);
        }
        data.series.append(series);
        seriesColumns.append(column);
    }
    if (data.series.isEmpty()) {
        return QStringLiteral("no column after the first holds numbers to show as a %1")
            .arg(kindName(request.kind));
    }
    // Other kinds accept any number of series and any signs. Only a pie is checked further.
    if (request.kind != ChartKind::Pie) {
        return data;
    }
    if (data.series.size() > 1) {
        return QStringLiteral("a pie shows one column of numbers; the table has %1").arg(data.series.size());
    }
    double sum = 0;
    const QList<double>& values = data.series.first().values;
    for (int row = 0; row < values.size(); ++row) {
        if (values.at(row) < 0) {
            // seriesColumns maps the single series back to its table column for the message.
            const int column = seriesColumns.first();
            return QStringLiteral("row %1, cell %2: %3 is negative, and a pie has no negative slices")
                .arg(row + 1)
                .arg(cellName(header, column), quoted(rows.at(row).value(column)));
        }
        sum += values.at(row);
    }
    // The negated comparison rejects a sum of zero (for example, slices 0 and 0), and also a NaN
    // sum.
    if (!(sum > 0)) {
        return QStringLiteral("the slices of the pie add up to nothing");
    }
    return data;
}

} // namespace deckwright::PlanCharts
