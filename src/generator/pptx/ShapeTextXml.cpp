#include "generator/pptx/ShapeTextXml.h"

#include "generator/pptx/TextFit.h"

#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <sstream>

namespace deckwright::pptx {
namespace {

constexpr double kEmuPerPoint = 12700.0;
// DrawingML's insets when a body names none: 0.1 inch left and right, 0.05 inch top and bottom.
constexpr double kDefaultSideInset = 91440.0;
constexpr double kDefaultTopInset = 45720.0;

const char* localName(const pugi::xml_node& node)
{
    const char* name = node.name();
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

bool is(const pugi::xml_node& node, const char* name)
{
    return std::strcmp(localName(node), name) == 0;
}

pugi::xml_node child(const pugi::xml_node& parent, const char* name)
{
    for (pugi::xml_node node = parent.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element && is(node, name)) {
            return node;
        }
    }
    return {};
}

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

const char* const kDrawingNamespace = "http://schemas.openxmlformats.org/drawingml/2006/main";

// "a:", or whatever prefix the slide gives DrawingML, which new elements must share; found on
// the body's properties, else where the namespace is declared. Written must be the new body.
std::string drawingPrefix(const pugi::xml_node& txBody, pugi::xml_node written)
{
    const std::string name = child(txBody, "bodyPr").name();
    if (const std::size_t colon = name.find(':'); colon != std::string::npos) {
        return name.substr(0, colon + 1);
    }
    for (pugi::xml_node node = txBody; node; node = node.parent()) {
        for (pugi::xml_attribute declared : node.attributes()) {
            if (std::strncmp(declared.name(), "xmlns:", 6) == 0 &&
                std::strcmp(declared.value(), kDrawingNamespace) == 0) {
                return std::string(declared.name() + 6) + ':';
            }
        }
    }
    written.append_attribute("xmlns:a") = kDrawingNamespace;
    return "a:";
}

bool isBulletElement(const pugi::xml_node& node)
{
    static const char* const names[] = {"buClrTx", "buClr",  "buSzTx",    "buSzPct", "buSzPts", "buFontTx",
                                        "buFont",  "buNone", "buAutoNum", "buChar",  "buBlip"};
    for (const char* name : names) {
        if (is(node, name)) {
            return true;
        }
    }
    return false;
}

bool hasBulletCharacter(const pugi::xml_node& pPr)
{
    return child(pPr, "buChar") || child(pPr, "buAutoNum") || child(pPr, "buBlip");
}

// A paragraph's bullet elements go before its tab list, default run properties and extensions.
pugi::xml_node insertBullet(pugi::xml_node pPr, const std::string& name)
{
    for (pugi::xml_node node = pPr.first_child(); node; node = node.next_sibling()) {
        if (is(node, "tabLst") || is(node, "defRPr") || is(node, "extLst")) {
            return pPr.insert_child_before(name.c_str(), node);
        }
    }
    return pPr.append_child(name.c_str());
}

void setSize(pugi::xml_node properties, float points)
{
    if (points <= 0) {
        return;
    }
    pugi::xml_attribute sz = properties.attribute("sz");
    if (!sz) {
        sz = properties.append_attribute("sz");
    }
    sz.set_value(int(std::lround(points * 100)));
}

double emu(const pugi::xml_node& node, const char* name, double fallback)
{
    const pugi::xml_attribute value = node.attribute(name);
    return value ? value.as_double() : fallback;
}

// The look every new paragraph of a shape takes: the template's first paragraph, with its
// first run's character properties, as the office gives text written over a whole shape.
struct TemplateLook
{
    pugi::xml_node pPr;
    pugi::xml_node rPr;
    pugi::xml_node endParaRPr;
};

TemplateLook templateLook(const pugi::xml_node& txBody)
{
    TemplateLook look;
    const pugi::xml_node first = child(txBody, "p");
    look.pPr = child(first, "pPr");
    look.endParaRPr = child(first, "endParaRPr");
    for (pugi::xml_node paragraph = first; paragraph && !look.rPr; paragraph = paragraph.next_sibling()) {
        if (is(paragraph, "p")) {
            look.rPr = child(child(paragraph, "r"), "rPr");
        }
    }
    return look;
}

void writeParagraphProperties(pugi::xml_node paragraph, const std::string& a, const TemplateLook& look,
                              const Paragraph& text)
{
    if (!text.bulletChosen) {
        if (look.pPr) {
            paragraph.append_copy(look.pPr);
        }
        return;
    }
    pugi::xml_node pPr =
        look.pPr ? paragraph.append_copy(look.pPr) : paragraph.append_child((a + "pPr").c_str());
    if (text.bulletVisible && text.bulletType == om::BulletType::Numbered) {
        // The numbers are drawn in the text's own font: a symbol font chosen for the template's
        // bullet character has no figures.
        for (const char* name : {"buNone", "buAutoNum", "buBlip", "buChar", "buFont", "buFontTx"}) {
            pPr.remove_child(child(pPr, name));
        }
        insertBullet(pPr, a + "buAutoNum").append_attribute("type") =
            text.bulletStyle == om::BulletStyle::ArabicParenRight ? "arabicParenR" : "arabicPeriod";
        return;
    }
    if (text.bulletVisible) {
        if (child(pPr, "buChar")) {
            return;
        }
        for (const char* name : {"buNone", "buAutoNum", "buBlip"}) {
            pPr.remove_child(child(pPr, name));
        }
        insertBullet(pPr, a + "buChar").append_attribute("char") = "\u2022";
        return;
    }
    // A hidden bullet keeps the template's indents, so a sub-point's leading tab reaches the
    // points' text and its wrapped lines continue under its dash.
    for (pugi::xml_node node = pPr.first_child(); node;) {
        const pugi::xml_node next = node.next_sibling();
        if (isBulletElement(node)) {
            pPr.remove_child(node);
        }
        node = next;
    }
    insertBullet(pPr, a + "buNone");
}

void writeParagraphRuns(pugi::xml_node paragraph, const std::string& a, const TemplateLook& look,
                        const Paragraph& text);

void writeParagraph(pugi::xml_node txBody, const std::string& a, const TemplateLook& look,
                    const Paragraph& text, bool last)
{
    pugi::xml_node paragraph = txBody.append_child((a + "p").c_str());
    Paragraph written = text;
    // The line end after the last line leaves an empty paragraph that is none of the lines; the
    // office shows it without a bullet.
    if (last && text.text.isEmpty() && text.bulletChosen) {
        written.bulletVisible = false;
    }
    // A bullet on an empty paragraph is not drawn, so an empty paragraph of a list is written as
    // the office writes it: a space, which carries the bullet of an empty point. The office
    // writes an empty paragraph without a bullet so too.
    if (text.text.isEmpty() && text.bulletChosen) {
        written.text = QStringLiteral(" ");
        written.sizes = {0};
    }
    writeParagraphProperties(paragraph, a, look, written);
    if (text.alignment) {
        pugi::xml_node pPr = child(paragraph, "pPr");
        if (!pPr) {
            pPr = paragraph.prepend_child((a + "pPr").c_str());
        }
        pugi::xml_attribute algn = pPr.attribute("algn");
        if (!algn) {
            algn = pPr.append_attribute("algn");
        }
        algn.set_value(*text.alignment == om::ParagraphAlignment::Center  ? "ctr"
                       : *text.alignment == om::ParagraphAlignment::Right ? "r"
                                                                          : "l");
    }
    writeParagraphRuns(paragraph, a, look, written);
}

void writeParagraphRuns(pugi::xml_node paragraph, const std::string& a, const TemplateLook& look,
                        const Paragraph& text)
{
    // One run for each stretch of characters of one size and look.
    const auto sameLook = [&text](qsizetype a, qsizetype b) {
        return text.sizes.value(a) == text.sizes.value(b) && text.bold.value(a) == text.bold.value(b) &&
               text.italic.value(a) == text.italic.value(b);
    };
    for (qsizetype from = 0; from < text.text.size();) {
        qsizetype to = from + 1;
        while (to < text.text.size() && sameLook(to, from)) {
            ++to;
        }
        pugi::xml_node run = paragraph.append_child((a + "r").c_str());
        pugi::xml_node rPr = look.rPr ? run.append_copy(look.rPr) : run.append_child((a + "rPr").c_str());
        if (!look.rPr) {
            rPr.append_attribute("lang") = "en-US";
        }
        setSize(rPr, text.sizes.value(from));
        for (const auto& [flag, name] :
             {std::pair{text.bold.value(from), "b"}, std::pair{text.italic.value(from), "i"}}) {
            if (flag) {
                pugi::xml_attribute attribute = rPr.attribute(name);
                (attribute ? attribute : rPr.append_attribute(name)).set_value("1");
            }
        }
        run.append_child((a + "t").c_str())
            .append_child(pugi::node_pcdata)
            .set_value(runText(text.text.mid(from, to - from)).toUtf8().constData());
        from = to;
    }
    if (look.endParaRPr || look.rPr) {
        pugi::xml_node end = paragraph.append_copy(look.endParaRPr ? look.endParaRPr : look.rPr);
        end.set_name((a + "endParaRPr").c_str());
        setSize(end, text.sizes.isEmpty() ? 0 : text.sizes.last());
    }
}

// The paragraphs as the layout sees them, in points.
QList<FitParagraph> fitParagraphs(const pugi::xml_node& txBody)
{
    QList<FitParagraph> result;
    for (pugi::xml_node paragraph = child(txBody, "p"); paragraph; paragraph = paragraph.next_sibling()) {
        if (!is(paragraph, "p")) {
            continue;
        }
        FitParagraph fit;
        // The font of the first run, or of the paragraph's end when it has none; the size of
        // its largest run, which sets the height of its lines.
        pugi::xml_node firstProperties = child(paragraph, "endParaRPr");
        bool firstRun = true;
        double largest = 0;
        for (pugi::xml_node run = child(paragraph, "r"); run; run = run.next_sibling()) {
            if (!is(run, "r")) {
                continue;
            }
            const pugi::xml_node rPr = child(run, "rPr");
            if (firstRun) {
                firstProperties = rPr;
                firstRun = false;
            }
            fit.text += utf8(child(run, "t").text().get());
            largest = std::max(largest, rPr.attribute("sz").as_double() / 100);
        }
        fit.size = largest > 0 ? largest : firstProperties.attribute("sz").as_double(1800) / 100;
        fit.family = utf8(child(firstProperties, "latin").attribute("typeface").as_string("Liberation Sans"));
        fit.bold = firstProperties.attribute("b").as_bool();
        const pugi::xml_node pPr = child(paragraph, "pPr");
        const double marL = emu(pPr, "marL", 0) / kEmuPerPoint;
        const double indent = emu(pPr, "indent", 0) / kEmuPerPoint;
        // A bullet hangs in the indent; the text itself starts at the margin.
        fit.otherLinesStart = marL;
        fit.firstLineStart = hasBulletCharacter(pPr) ? std::max(marL, marL + indent) : marL + indent;
        // A leading tab in a hanging indent goes to the margin, where the wrapped lines start.
        if (fit.text.startsWith(QLatin1Char('\t')) && fit.firstLineStart < marL) {
            fit.text.remove(0, 1);
            fit.firstLineStart = marL;
        }
        const auto spacing = [&](const char* name) {
            const pugi::xml_node space = child(pPr, name);
            if (const pugi::xml_node points = child(space, "spcPts")) {
                return points.attribute("val").as_double() / 100;
            }
            if (const pugi::xml_node percent = child(space, "spcPct")) {
                return percent.attribute("val").as_double() / 100000 * fit.size * 1.2;
            }
            return 0.0;
        };
        fit.spaceBefore = spacing("spcBef");
        fit.spaceAfter = spacing("spcAft");
        if (const pugi::xml_node percent = child(child(pPr, "lnSpc"), "spcPct")) {
            fit.lineSpacing = percent.attribute("val").as_double(100000) / 100000;
        }
        result.append(fit);
    }
    return result;
}

void fitText(const pugi::xml_node& shape, pugi::xml_node txBody)
{
    pugi::xml_node autofit = child(child(txBody, "bodyPr"), "normAutofit");
    if (!autofit) {
        return;
    }
    const pugi::xml_node bodyPr = child(txBody, "bodyPr");
    const pugi::xml_node extent = child(child(child(shape, "spPr"), "xfrm"), "ext");
    if (!extent) {
        return; // placed by its layout: the size is not known here, so no shrink is claimed
    }
    const double width = (emu(extent, "cx", 0) - emu(bodyPr, "lIns", kDefaultSideInset) -
                          emu(bodyPr, "rIns", kDefaultSideInset)) /
                         kEmuPerPoint;
    const double height = (emu(extent, "cy", 0) - emu(bodyPr, "tIns", kDefaultTopInset) -
                           emu(bodyPr, "bIns", kDefaultTopInset)) /
                          kEmuPerPoint;
    const std::optional<Shrink> shrink = shrinkToFit(fitParagraphs(txBody), width, height);
    if (!shrink) {
        return;
    }
    // A shrink the template carried was for its own text.
    autofit.remove_attribute("fontScale");
    autofit.remove_attribute("lnSpcReduction");
    if (!shrink->shrinks()) {
        return;
    }
    autofit.append_attribute("fontScale") = shrink->fontScale;
    // The indents shrink with the type, as the office writes them, so a point's text stays
    // close to its smaller bullet.
    for (pugi::xml_node paragraph = child(txBody, "p"); paragraph; paragraph = paragraph.next_sibling()) {
        const pugi::xml_node pPr = child(paragraph, "pPr");
        for (const char* name : {"marL", "indent"}) {
            if (pugi::xml_attribute length = pPr.attribute(name)) {
                length.set_value(std::lround(length.as_double() * shrink->fontScale / 100000));
            }
        }
    }
}

} // namespace

QList<Paragraph> readParagraphs(const pugi::xml_node& txBody)
{
    QList<Paragraph> paragraphs;
    for (pugi::xml_node node = child(txBody, "p"); node; node = node.next_sibling()) {
        if (!is(node, "p")) {
            continue;
        }
        Paragraph paragraph;
        paragraph.bulletVisible = hasBulletCharacter(child(node, "pPr"));
        for (pugi::xml_node run = node.first_child(); run; run = run.next_sibling()) {
            QString text;
            if (is(run, "r") || is(run, "fld")) {
                text = utf8(child(run, "t").text().get());
            } else if (is(run, "br")) {
                text = QStringLiteral("\v");
            }
            paragraph.text += text;
            paragraph.sizes += QList<float>(text.size(), child(run, "rPr").attribute("sz").as_float() / 100);
        }
        paragraphs.append(paragraph);
    }
    return paragraphs;
}

std::string writeTextBody(const pugi::xml_node& shape, const pugi::xml_node& txBody, const TextBody& body)
{
    pugi::xml_document document;
    pugi::xml_node written = document.append_copy(txBody);
    const TemplateLook look = templateLook(txBody);
    const std::string a = drawingPrefix(txBody, written);
    for (pugi::xml_node node = written.first_child(); node;) {
        const pugi::xml_node next = node.next_sibling();
        if (is(node, "p")) {
            written.remove_child(node);
        }
        node = next;
    }
    const QList<Paragraph>& paragraphs = body.paragraphs();
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        writeParagraph(written, a, look, paragraphs[i], i + 1 == paragraphs.size());
    }
    fitText(shape, written);
    std::ostringstream out;
    written.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

QString runText(const QString& text)
{
    // Protected first, so that the escape written for a vertical tab stays one.
    static const QRegularExpression lookalike(QStringLiteral("_([xX][0-9A-Fa-f]{4}_)"));
    const QString protectedText = QString(text).replace(lookalike, QStringLiteral("_x005f_\\1"));
    QString kept;
    kept.reserve(protectedText.size());
    for (qsizetype i = 0; i < protectedText.size(); ++i) {
        const QChar c = protectedText[i];
        if (c.isHighSurrogate() && i + 1 < protectedText.size() && protectedText[i + 1].isLowSurrogate()) {
            kept += c;
            kept += protectedText[++i];
        } else if (c == QLatin1Char('\v')) {
            kept += QStringLiteral("_x000b_");
        } else if ((c.unicode() >= 0x20 || c == QLatin1Char('\t')) && !c.isSurrogate() &&
                   c.unicode() != 0xFFFE && c.unicode() != 0xFFFF) {
            kept += c;
        }
    }
    return kept;
}

} // namespace deckwright::pptx
