#include "support/PptxReader.h"

#include <QProcess>
#include <QXmlStreamReader>
#include <stdexcept>

namespace deckwright::test {
namespace {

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

} // namespace deckwright::test
