/*
 * Reads back parts of a saved .pptx file for tests and can rewrite one part in place. Slide,
 * relationship, chart and notes parts are pulled out by running unzip with -p, which writes the
 * part to standard output. The slide readers walk that XML once with QXmlStreamReader, tracking
 * the current shape by the name on its cNvPr element and handing paragraphs and transforms to
 * depth-counting sub-readers. Chart and notes parts are found through the slide's relationships
 * part by regular expression, and rewriting goes through libzip instead of unzip.
 */
#include "support/PptxReader.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <stdexcept>
#include <zip.h>

namespace deckwright::test {
namespace {

// Unlike slideXml, a failed run or a nonzero exit gives an empty array rather than an exception,
// which the chart and notes lookups treat as none.
QByteArray partXml(const QString& pptxPath, const QString& part)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), pptxPath, part});
    return unzip.waitForFinished(30000) && unzip.exitCode() == 0 ? unzip.readAllStandardOutput()
                                                                 : QByteArray();
}

QByteArray slideXml(const QString& pptxPath, int slide)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), pptxPath, QStringLiteral("ppt/slides/slide%1.xml").arg(slide)});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0) {
        throw std::runtime_error(
            QStringLiteral("cannot read slide %1 of %2").arg(slide).arg(pptxPath).toStdString());
    }
    return unzip.readAllStandardOutput();
}

// Reads one <a:p> element; the reader stands on its start and ends on its end.
SavedParagraph readParagraph(QXmlStreamReader& xml)
{
    SavedParagraph paragraph;
    // depth counts open elements, starting at 1 for the <a:p> itself, and reaching 0 on its end
    // element leaves the reader where the caller's loop expects it.
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        xml.readNext();
        if (xml.isEndElement()) {
            --depth;
            continue;
        }
        if (!xml.isStartElement()) {
            continue;
        }
        const auto name = xml.name();
        // readElementText moves past the end of <a:t>, so depth is not raised for it. Text met
        // before any <a:r> joins only the paragraph text, not a run.
        if (name == QLatin1String("t")) {
            const QString text = xml.readElementText(); // consumes the end element too
            paragraph.text += text;
            if (!paragraph.runs.isEmpty()) {
                paragraph.runs.last() += text;
            }
            continue;
        }
        ++depth;
        if (name == QLatin1String("r")) {
            paragraph.runs.append(QString());
        } else if (name == QLatin1String("pPr")) {
            paragraph.alignment = xml.attributes().value(QLatin1String("algn")).toString();
        } else if (name == QLatin1String("buNone")) {
            paragraph.bullet = QStringLiteral("none");
        } else if (name == QLatin1String("buChar")) {
            paragraph.bullet = xml.attributes().value(QLatin1String("char")).toString();
        } else if (name == QLatin1String("buAutoNum")) {
            paragraph.bullet = xml.attributes().value(QLatin1String("type")).toString();
        } else if (name == QLatin1String("rPr")) {
            // A boolean attribute counts as set when written 1 or true; anything else, or no
            // attribute, is false.
            const auto flag = [&](const char* attribute) {
                const auto value = xml.attributes().value(QLatin1String(attribute));
                return value == QLatin1String("1") || value == QLatin1String("true");
            };
            // One entry per <a:rPr> met, and a missing sz becomes 0 through toInt; sz="1800" is 18
            // points.
            paragraph.sizes.append(xml.attributes().value(QLatin1String("sz")).toInt());
            paragraph.looks.append(QString(flag("b") ? "b" : "") + (flag("i") ? "i" : ""));
        }
    }
    return paragraph;
}

} // namespace

// Each <p:sp> start clears the flag and a matching cNvPr sets it, so only <a:p> elements between
// the matching name and the next sp or cNvPr are read.
QList<SavedParagraph> savedParagraphs(const QString& pptxPath, int slide, const QString& shapeName)
{
    QXmlStreamReader xml(slideXml(pptxPath, slide));
    bool inWantedShape = false;
    bool found = false;
    QList<SavedParagraph> paragraphs;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("sp")) {
            inWantedShape = false;
        } else if (xml.isStartElement() && xml.name() == QLatin1String("cNvPr")) {
            inWantedShape = xml.attributes().value(QLatin1String("name")) == shapeName;
            // found stays true once set, so a matching shape with no paragraphs returns an empty
            // list instead of throwing, and two shapes of the same name have their paragraphs
            // joined.
            found = found || inWantedShape;
        } else if (inWantedShape && xml.isStartElement() && xml.name() == QLatin1String("p")) {
            paragraphs.append(readParagraph(xml));
        }
    }
    if (!found) {
        throw std::runtime_error(QStringLiteral("slide %1 of %2 has no shape %3")
                                     .arg(slide)
                                     .arg(pptxPath, shapeName)
                                     .toStdString());
    }
    return paragraphs;
}

// The first normAutofit after the named shape's cNvPr decides the result, and a missing fontScale
// means 100000, which is 100%. fontScale="62500" returns 62500. The result is 0 when no such shape
// or autofit is met.
int savedFontScale(const QString& pptxPath, int slide, const QString& shapeName)
{
    QXmlStreamReader xml(slideXml(pptxPath, slide));
    bool inWantedShape = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == QLatin1String("cNvPr")) {
            inWantedShape = xml.attributes().value(QLatin1String("name")) == shapeName;
        } else if (inWantedShape && xml.name() == QLatin1String("normAutofit")) {
            const auto scale = xml.attributes().value(QLatin1String("fontScale"));
            return scale.isEmpty() ? 100000 : scale.toInt();
        }
    }
    return 0;
}

namespace {

// 914400 EMU per inch over 72 points per inch gives 12700 per point, so an x of 1270000 is 100
// points.
constexpr double kEmuPerPoint = 12700.0;

// Reads an <a:xfrm> or <p:xfrm>; the reader stands on its start and ends on its end.
SavedRectangle readTransform(QXmlStreamReader& xml)
{
    SavedRectangle rectangle;
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        xml.readNext();
        if (xml.isEndElement()) {
            --depth;
        } else if (xml.isStartElement()) {
            ++depth;
            const auto attributes = xml.attributes();
            if (xml.name() == QLatin1String("off")) {
                rectangle.left = attributes.value(QLatin1String("x")).toDouble() / kEmuPerPoint;
                rectangle.top = attributes.value(QLatin1String("y")).toDouble() / kEmuPerPoint;
            } else if (xml.name() == QLatin1String("ext")) {
                rectangle.width = attributes.value(QLatin1String("cx")).toDouble() / kEmuPerPoint;
                rectangle.height = attributes.value(QLatin1String("cy")).toDouble() / kEmuPerPoint;
            }
        }
    }
    return rectangle;
}

} // namespace

// Each graphicFrame start clears the remembered frame, its xfrm fills it, and the tbl that follows
// takes it. Inside a table, tr adds a row to both rows and aligned, and tc adds a cell to each.
// Every paragraph after a cell's first is preceded by LF, so paragraphs "a" and "b" give "a\nb".
QList<SavedTable> savedTables(const QString& pptxPath, int slide)
{
    QXmlStreamReader xml(slideXml(pptxPath, slide));
    QList<SavedTable> tables;
    SavedRectangle frame;
    bool firstParagraph = false;
    // Text after a table's end (the points below it) belongs to other shapes.
    bool inTable = false;
    while (!xml.atEnd()) {
        xml.readNext();
        // The tbl end is checked before the start-element filter below, which would otherwise skip
        // it.
        if (xml.isEndElement() && xml.name() == QLatin1String("tbl")) {
            inTable = false;
        }
        if (!xml.isStartElement()) {
            continue;
        }
        const auto name = xml.name();
        if (name == QLatin1String("graphicFrame")) {
            frame = SavedRectangle{};
        } else if (name == QLatin1String("xfrm")) {
            frame = readTransform(xml);
        } else if (name == QLatin1String("tbl")) {
            tables.append(SavedTable{});
            tables.last().rectangle = frame;
            inTable = true;
        } else if (!inTable) {
            continue;
        } else if (name == QLatin1String("tblPr")) {
            const auto first = xml.attributes().value(QLatin1String("firstRow"));
            tables.last().firstRow = first == QLatin1String("1") || first == QLatin1String("true");
        } else if (name == QLatin1String("gridCol")) {
            ++tables.last().gridColumns;
        } else if (name == QLatin1String("tr")) {
            tables.last().rows.append(QStringList());
            tables.last().aligned.append(QStringList());
        } else if (name == QLatin1String("tc")) {
            tables.last().rows.last().append(QString());
            tables.last().aligned.last().append(QString());
            firstParagraph = true;
        } else if (name == QLatin1String("p") && !tables.last().rows.isEmpty()) {
            if (!firstParagraph) {
                tables.last().rows.last().last() += QLatin1Char('\n');
            }
            firstParagraph = false;
        } else if (name == QLatin1String("pPr") && !tables.last().rows.isEmpty() &&
                   tables.last().rows.last().last().isEmpty()) {
            tables.last().aligned.last().last() = xml.attributes().value(QLatin1String("algn")).toString();
        } else if (name == QLatin1String("t") && !tables.last().rows.isEmpty()) {
            tables.last().rows.last().last() += xml.readElementText();
        }
    }
    return tables;
}

// Takes the first xfrm after the named shape's cNvPr and throws when the name never appears or no
// xfrm comes before the next cNvPr.
SavedRectangle savedRectangle(const QString& pptxPath, int slide, const QString& shapeName)
{
    QXmlStreamReader xml(slideXml(pptxPath, slide));
    bool inWantedShape = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == QLatin1String("cNvPr")) {
            inWantedShape = xml.attributes().value(QLatin1String("name")) == shapeName;
        } else if (inWantedShape && xml.name() == QLatin1String("xfrm")) {
            return readTransform(xml);
        }
    }
    throw std::runtime_error(QStringLiteral("slide %1 of %2 has no placed shape %3")
                                 .arg(slide)
                                 .arg(pptxPath, shapeName)
                                 .toStdString());
}

QString savedChartPart(const QString& pptxPath, int slide)
{
    // Takes the first Target into ../charts/ in the slide's relationships part;
    // Target="../charts/chart2.xml" then reads ppt/charts/chart2.xml.
    static const QRegularExpression target(QStringLiteral("Target=\"\\.\\./charts/([^\"]+)\""));
    const QString rels =
        QString::fromUtf8(partXml(pptxPath, QStringLiteral("ppt/slides/_rels/slide%1.xml.rels").arg(slide)));
    const QString name = target.match(rels).captured(1);
    return name.isEmpty() ? QString()
                          : QString::fromUtf8(partXml(pptxPath, QStringLiteral("ppt/charts/") + name));
}

QString savedNotesPart(const QString& pptxPath, int slide)
{
    static const QRegularExpression target(QStringLiteral("Target=\"\\.\\./notesSlides/([^\"]+)\""));
    const QString rels =
        QString::fromUtf8(partXml(pptxPath, QStringLiteral("ppt/slides/_rels/slide%1.xml.rels").arg(slide)));
    const QString name = target.match(rels).captured(1);
    return name.isEmpty() ? QString()
                          : QString::fromUtf8(partXml(pptxPath, QStringLiteral("ppt/notesSlides/") + name));
}

// The non-greedy pattern is built per call, so only the first element of that name is searched,
// and its c:v values come out in document order. <c:val> holding c:v 3 then 5 gives "3", "5"; an
// absent element gives an empty list.
QStringList cachedChartValues(const QString& chartXml, const QString& element)
{
    const QRegularExpression within(QStringLiteral("<%1>(.*?)</%1>").arg(element),
                                    QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression value(QStringLiteral("<c:v>([^<]*)</c:v>"));
    QStringList values;
    for (auto match = value.globalMatch(within.match(chartXml).captured(1)); match.hasNext();) {
        values << match.next().captured(1);
    }
    return values;
}

// The part's current bytes are read if it exists, the new content is built, and it is added back
// with ZIP_FL_OVERWRITE. True needs the close and the add to succeed and the content to differ, so
// a pattern that matches nothing returns false.
bool replaceInPart(const QString& pptxPath, const QString& part, const QString& pattern, const QString& to)
{
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(pptxPath).constData(), 0, &code);
    const QByteArray name = part.toUtf8();
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (!zip) {
        return false;
    }
    QByteArray content;
    if (zip_stat(zip, name.constData(), 0, &stat) == 0) {
        // stat.size is the uncompressed size, so the buffer is sized for the whole part before
        // zip_fread fills it.
        content.resize(qsizetype(stat.size));
        zip_file_t* file = zip_fopen(zip, name.constData(), 0);
        zip_fread(file, content.data(), stat.size);
        zip_fclose(file);
    } else if (!pattern.isEmpty()) {
        zip_discard(zip);
        return false;
    }
    // QString::replace with a QRegularExpression expands \1 and the like in `to` to the captured
    // groups.
    const QByteArray changed =
        pattern.isEmpty() ? to.toUtf8()
                          : QString::fromUtf8(content).replace(QRegularExpression(pattern), to).toUtf8();
    // libzip reads the buffer when the archive is closed.
    zip_source_t* source = zip_source_buffer(zip, changed.constData(), zip_uint64_t(changed.size()), 0);
    const bool added = zip_file_add(zip, name.constData(), source, ZIP_FL_OVERWRITE) >= 0;
    // zip_close runs first in this expression, so the archive is written while changed is still
    // alive and is freed whatever the other checks give.
    return zip_close(zip) == 0 && added && changed != content;
}

} // namespace deckwright::test
