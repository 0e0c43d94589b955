#include "support/PptxReader.h"

#include <QMap>
#include <QProcess>
#include <QXmlStreamReader>
#include <stdexcept>

namespace deckwright::test {
namespace {

QByteArray slideXml(const QString& pptxPath, int slide, const QString& part = QString())
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), pptxPath, part.isEmpty() ? QStringLiteral("ppt/slides/slide%1.xml").arg(slide) : part});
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
        if (name == QLatin1String("t")) {
            paragraph.text += xml.readElementText(); // consumes the end element too
            continue;
        }
        ++depth;
        if (name == QLatin1String("buNone")) {
            paragraph.bullet = QStringLiteral("none");
        } else if (name == QLatin1String("buChar")) {
            paragraph.bullet = xml.attributes().value(QLatin1String("char")).toString();
        } else if (name == QLatin1String("rPr")) {
            paragraph.sizes.append(xml.attributes().value(QLatin1String("sz")).toInt());
        }
    }
    return paragraph;
}

} // namespace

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

QList<SavedParagraph> savedOdpParagraphs(const QString& odpPath, int slide, const QString& shapeName)
{
    QXmlStreamReader xml(slideXml(odpPath, slide, QStringLiteral("content.xml")));
    QMap<QString, QString> bullets; // list style: its first level's bullet, or "none"
    QMap<QString, int> sizes;       // text style: its size
    QString style;
    QString list;
    int page = 0;
    bool inShape = false;
    QList<SavedParagraph> paragraphs;
    while (!xml.atEnd()) {
        xml.readNext();
        const auto name = xml.name();
        const auto attribute = [&xml](const char* qualified) {
            return xml.attributes().value(QLatin1String(qualified)).toString();
        };
        if (xml.isEndElement() && (name == QLatin1String("custom-shape") || name == QLatin1String("frame"))) {
            inShape = false;
        } else if (xml.isEndElement() && name == QLatin1String("list")) {
            list.clear();
        }
        if (xml.isCharacters() && inShape && !paragraphs.isEmpty()) {
            paragraphs.last().text += xml.text();
        }
        if (!xml.isStartElement()) {
            continue;
        }
        if (name == QLatin1String("style") || name == QLatin1String("list-style")) {
            style = attribute("style:name");
        } else if (name == QLatin1String("text-properties") && attribute("fo:font-size").endsWith(QLatin1String("pt"))) {
            sizes[style] = qRound(attribute("fo:font-size").chopped(2).toDouble() * 100);
        } else if (attribute("text:level") == QLatin1String("1")) {
            bullets[style] = attribute("text:bullet-char").isEmpty() ? QStringLiteral("none") : attribute("text:bullet-char");
        } else if (name == QLatin1String("page")) {
            ++page;
        } else if (name == QLatin1String("custom-shape") || name == QLatin1String("frame")) {
            inShape = page == slide && attribute("draw:name") == shapeName;
        } else if (inShape && name == QLatin1String("list")) {
            list = attribute("text:style-name");
        } else if (inShape && name == QLatin1String("p")) {
            paragraphs.append({QString(), bullets.value(list), {}});
        } else if (inShape && name == QLatin1String("span") && !paragraphs.isEmpty()) {
            paragraphs.last().sizes.append(sizes.value(attribute("text:style-name")));
        } else if (inShape && name == QLatin1String("tab") && !paragraphs.isEmpty()) {
            paragraphs.last().text += QLatin1Char('\t');
        } else if (inShape && name == QLatin1String("s") && !paragraphs.isEmpty()) {
            paragraphs.last().text += QString(qMax(1, attribute("text:c").toInt()), QLatin1Char(' '));
        }
    }
    return paragraphs;
}

} // namespace deckwright::test
