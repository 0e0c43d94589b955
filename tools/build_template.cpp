// Builds Deckwright's presentation templates in a private headless office:
//
//   build_template <output.pptx>            the program's own, marketing_plan.pptx
//   build_template --light <output.pptx>    the light one, marketing_plan_light.pptx
//
// Slide 1 carries the plan title (shape 1) and the product line (shape 2); slides 2 to 17 carry
// one plan section each, with its caption as the title and its guidance text in the named body
// shape the generator fills. The look (colours, bands, footer) lives on two master pages, so the
// slides themselves hold only what the generator and the user work with.
//
// The object model has no way to create slides, shapes or styles, so this tool speaks UNO for
// those; the finished file is then opened again through the object model, exactly as the
// generator will open it, to prove that every shape is found where the generator looks.

#include "generator/ObjectModel.h"
#include "generator/libreoffice/LibreOfficeAutomation.h"
#include "plan/PlanSections.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <com/sun/star/awt/FontDescriptor.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexReplace.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/FillStyle.hpp>
#include <com/sun/star/drawing/LineStyle.hpp>
#include <com/sun/star/drawing/TextFitToSizeType.hpp>
#include <com/sun/star/drawing/TextVerticalAdjust.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XMasterPageTarget.hpp>
#include <com/sun/star/drawing/XMasterPagesSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/style/NumberingType.hpp>
#include <com/sun/star/style/ParagraphAdjust.hpp>
#include <com/sun/star/style/TabAlign.hpp>
#include <com/sun/star/style/TabStop.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cstdio>
#include <cstring>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <zip.h>

using namespace com::sun::star;
using com::sun::star::uno::Any;
using com::sun::star::uno::Reference;
using com::sun::star::uno::Sequence;
using com::sun::star::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

// Sizes and positions in 1/100 mm on a 16:9 slide.
constexpr sal_Int32 kSlideWidth = 28000;
constexpr sal_Int32 kSlideHeight = 15750;
constexpr sal_Int32 kMargin = 1500;
constexpr sal_Int32 kBandHeight = 2700;
constexpr sal_Int32 kFooterTop = 14650;

// The two looks. The program's own: a deep navy band over each slide and a navy cover, one warm
// accent. The light one: paper white throughout, a teal stripe down the left and ink-dark text,
// for rooms and printers that want little ink.
struct Design
{
    sal_Int32 background; // section slides
    sal_Int32 band;       // the band behind the section title; the background when there is none
    sal_Int32 accent;     // the rule under the band, the stripe, the cover's bars
    sal_Int32 label;      // the small "MARKETING PLAN" over the title
    sal_Int32 title;      // the section title
    sal_Int32 ink;        // body text
    sal_Int32 bullet;
    sal_Int32 quiet;      // footer text
    sal_Int32 rule;       // the line over the footer
    sal_Int32 cover;      // the cover's background
    sal_Int32 coverPanel; // the cover's right-hand panel
    sal_Int32 coverTitle; // the product line on the cover
    sal_Int32 coverSubtitle;
    bool light;
};

constexpr Design kStandard{0xFFFFFF, 0x1F3A5F, 0xF2A900, 0xBFD4EA, 0xFFFFFF, 0x2B2F36, 0x2C5282,
                           0x7A8594, 0xD3D9E0, 0x1F3A5F, 0x2C5282, 0xFFFFFF, 0xBFD4EA, false};
constexpr Design kLight{0xFBFAF7, 0xFBFAF7, 0x0F766E, 0x0F766E, 0x1F2933, 0x2B2F36, 0x0F766E,
                        0x8A8F98, 0xDAD6CE, 0xFBFAF7, 0xE6F2F0, 0x1F2933, 0x0F766E, true};

const OUString kFont = OUString("Liberation Sans");

OUString ou(const QString& text)
{
    return OUString(reinterpret_cast<const sal_Unicode*>(text.utf16()), text.size());
}

QString qs(const OUString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getStr()), text.getLength());
}

beans::PropertyValue property(const OUString& name, const Any& value)
{
    beans::PropertyValue result;
    result.Name = name;
    result.Value = value;
    return result;
}

// ---- Office process and connection ---------------------------------------------------------

class PrivateOffice
{
public:
    explicit PrivateOffice(const QString& profile)
        : m_pipe(QStringLiteral("deckwright_template_%1").arg(QCoreApplication::applicationPid()))
    {
        m_process.setProgram(QStringLiteral("/usr/lib/libreoffice/program/soffice"));
        m_process.setArguments(
            {QStringLiteral("--headless"), QStringLiteral("--invisible"), QStringLiteral("--norestore"),
             QStringLiteral("--nologo"), QStringLiteral("--nodefault"),
             QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
             QStringLiteral("--accept=pipe,name=%1;urp;").arg(m_pipe)});
        m_process.start();
        if (!m_process.waitForStarted()) {
            throw std::runtime_error("the office could not be started");
        }
    }

    ~PrivateOffice()
    {
        // A terminated desktop ends the office; if it does not, only our own child is killed.
        try {
            if (m_desktop.is()) {
                m_desktop->terminate();
            }
        } catch (const uno::Exception&) {
        }
        if (!m_process.waitForFinished(20000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    QString pipe() const { return m_pipe; }

    Reference<uno::XComponentContext> connect()
    {
        const Reference<uno::XComponentContext> local = cppu::defaultBootstrap_InitialComponentContext();
        const Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(local);
        const OUString url =
            ou(QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(m_pipe));
        for (int attempt = 0; attempt < 300; ++attempt) {
            try {
                m_context.set(resolver->resolve(url), UNO_QUERY_THROW);
                m_desktop = frame::Desktop::create(m_context);
                return m_context;
            } catch (const uno::Exception&) {
                QThread::msleep(100);
            }
        }
        throw std::runtime_error("the office did not accept a connection");
    }

    Reference<frame::XDesktop2> desktop() const { return m_desktop; }

private:
    QString m_pipe;
    QProcess m_process;
    Reference<uno::XComponentContext> m_context;
    Reference<frame::XDesktop2> m_desktop;
};

// ---- Drawing helpers -----------------------------------------------------------------------

struct Box
{
    sal_Int32 x;
    sal_Int32 y;
    sal_Int32 width;
    sal_Int32 height;
};

struct TextLook
{
    float points;
    sal_Int32 colour;
    bool bold = false;
    drawing::TextVerticalAdjust anchor = drawing::TextVerticalAdjust_TOP;
    style::ParagraphAdjust adjust = style::ParagraphAdjust_LEFT;
};

class TemplateBuilder
{
public:
    TemplateBuilder(const Reference<lang::XComponent>& document, const Design& design)
        : m_document(document), m_factory(document, UNO_QUERY_THROW), m_design(design)
    {
    }

    void build();

private:
    Reference<drawing::XShape> addShape(const Reference<drawing::XShapes>& page, const OUString& kind,
                                        sal_Int32 x, sal_Int32 y, sal_Int32 width, sal_Int32 height)
    {
        Reference<drawing::XShape> shape(m_factory->createInstance(kind), UNO_QUERY_THROW);
        // A shape takes its size and place only once it is on a page.
        page->add(shape);
        shape->setPosition(awt::Point(x, y));
        shape->setSize(awt::Size(width, height));
        return shape;
    }

    Reference<drawing::XShape> addBlock(const Reference<drawing::XShapes>& page, sal_Int32 colour,
                                        sal_Int32 x, sal_Int32 y, sal_Int32 width, sal_Int32 height)
    {
        Reference<drawing::XShape> shape =
            addShape(page, OUString("com.sun.star.drawing.RectangleShape"), x, y, width, height);
        Reference<beans::XPropertySet> properties(shape, UNO_QUERY_THROW);
        properties->setPropertyValue(OUString("FillStyle"), Any(drawing::FillStyle_SOLID));
        properties->setPropertyValue(OUString("FillColor"), Any(colour));
        properties->setPropertyValue(OUString("LineStyle"), Any(drawing::LineStyle_NONE));
        return shape;
    }

    // A plain text shape: not a layout placeholder, so its name survives a save. The look is
    // given to the text itself after it is written, since the office keeps character and
    // paragraph attributes with the text, not with the shape, when it saves.
    Reference<drawing::XShape> addText(const Reference<drawing::XShapes>& page, const QString& name,
                                       const Box& box, const QString& content, const TextLook& look)
    {
        Reference<drawing::XShape> shape =
            addShape(page, OUString("com.sun.star.drawing.TextShape"), box.x, box.y, box.width, box.height);
        Reference<beans::XPropertySet> properties(shape, UNO_QUERY_THROW);
        properties->setPropertyValue(OUString("TextAutoGrowHeight"), Any(false));
        properties->setPropertyValue(OUString("TextAutoGrowWidth"), Any(false));
        properties->setPropertyValue(OUString("TextWordWrap"), Any(true));
        properties->setPropertyValue(OUString("TextVerticalAdjust"), Any(look.anchor));
        for (const char* distance :
             {"TextLeftDistance", "TextRightDistance", "TextUpperDistance", "TextLowerDistance"}) {
            properties->setPropertyValue(OUString::createFromAscii(distance), Any(sal_Int32(0)));
        }
        if (!name.isEmpty()) {
            Reference<container::XNamed>(shape, UNO_QUERY_THROW)->setName(ou(name));
        }
        Reference<text::XText> text(shape, UNO_QUERY_THROW);
        text->setString(ou(content));
        applyLook(text, look);
        return shape;
    }

    static void applyLook(const Reference<text::XText>& text, const TextLook& look)
    {
        Reference<text::XTextCursor> cursor = text->createTextCursor();
        cursor->gotoStart(false);
        cursor->gotoEnd(true);
        Reference<beans::XPropertySet> all(cursor, UNO_QUERY_THROW);
        all->setPropertyValue(OUString("CharFontName"), Any(kFont));
        all->setPropertyValue(OUString("CharHeight"), Any(look.points));
        all->setPropertyValue(OUString("CharColor"), Any(look.colour));
        all->setPropertyValue(OUString("CharWeight"),
                              Any(look.bold ? awt::FontWeight::BOLD : awt::FontWeight::NORMAL));
        all->setPropertyValue(OUString("ParaAdjust"), Any(sal_Int16(look.adjust)));
    }

    Reference<drawing::XDrawPage> addMaster(sal_Int32 index);
    void dressSectionMaster(const Reference<drawing::XDrawPage>& master);
    void dressTitleMaster(const Reference<drawing::XDrawPage>& master);
    void fillTitleSlide(const Reference<drawing::XDrawPage>& slide);
    void fillSectionSlide(const Reference<drawing::XDrawPage>& slide, int section);
    void writeGuidance(const Reference<drawing::XShape>& body, const QString& guidance);
    void styleList(const Reference<beans::XPropertySet>& paragraph, bool subPoint) const;
    void setBackground(const Reference<drawing::XDrawPage>& page, sal_Int32 colour);

    Reference<lang::XComponent> m_document;
    Reference<lang::XMultiServiceFactory> m_factory;
    const Design& m_design;
};

void TemplateBuilder::setBackground(const Reference<drawing::XDrawPage>& page, sal_Int32 colour)
{
    Reference<beans::XPropertySet> background(
        m_factory->createInstance(OUString("com.sun.star.drawing.Background")), UNO_QUERY_THROW);
    background->setPropertyValue(OUString("FillStyle"), Any(drawing::FillStyle_SOLID));
    background->setPropertyValue(OUString("FillColor"), Any(colour));
    Reference<beans::XPropertySet>(page, UNO_QUERY_THROW)
        ->setPropertyValue(OUString("Background"), Any(background));
}

void TemplateBuilder::dressSectionMaster(const Reference<drawing::XDrawPage>& master)
{
    const Design& d = m_design;
    Reference<container::XNamed>(master, UNO_QUERY_THROW)->setName(OUString("Deckwright Section"));
    setBackground(master, d.background);
    const Reference<drawing::XShapes> shapes(master, UNO_QUERY_THROW);
    if (d.light) {
        // A stripe down the left edge and a hairline under the title instead of a band.
        addBlock(shapes, d.accent, 0, 0, 320, kSlideHeight);
        addBlock(shapes, d.rule, kMargin, kBandHeight, kSlideWidth - 2 * kMargin, 25);
    } else {
        addBlock(shapes, d.band, 0, 0, kSlideWidth, kBandHeight);
        addBlock(shapes, d.accent, 0, kBandHeight, kSlideWidth, 110);
    }
    addBlock(shapes, d.rule, kMargin, kFooterTop - 250, kSlideWidth - 2 * kMargin, 25);

    addText(shapes, QString(), {kMargin, kFooterTop, 15000, 600}, QStringLiteral("Marketing Plan"),
            {10, d.quiet, false, drawing::TextVerticalAdjust_CENTER});

    // The slide's only number, and a field: it stays right when the user adds, moves or deletes
    // slides, which a number written into the slide would not.
    const TextLook numberLook{10, d.quiet, true, drawing::TextVerticalAdjust_CENTER,
                              style::ParagraphAdjust_RIGHT};
    Reference<drawing::XShape> number = addText(
        shapes, QString(), {kSlideWidth - kMargin - 3000, kFooterTop, 3000, 600}, QString(), numberLook);
    Reference<text::XText> text(number, UNO_QUERY_THROW);
    Reference<text::XTextContent> field(
        m_factory->createInstance(OUString("com.sun.star.text.TextField.PageNumber")), UNO_QUERY_THROW);
    text->insertTextContent(text->getEnd(), field, false);
    applyLook(text, numberLook);
}

void TemplateBuilder::dressTitleMaster(const Reference<drawing::XDrawPage>& master)
{
    const Design& d = m_design;
    Reference<container::XNamed>(master, UNO_QUERY_THROW)->setName(OUString("Deckwright Title"));
    setBackground(master, d.cover);
    const Reference<drawing::XShapes> shapes(master, UNO_QUERY_THROW);
    // A panel on the right gives the cover some depth without a picture.
    addBlock(shapes, d.coverPanel, 20500, 0, kSlideWidth - 20500, kSlideHeight);
    addBlock(shapes, d.accent, 20500, 0, 160, kSlideHeight);
    if (d.light) {
        addBlock(shapes, d.accent, 0, 0, 320, kSlideHeight);
    } else {
        addBlock(shapes, d.accent, 0, kSlideHeight - 500, kSlideWidth, 500);
    }
}

void TemplateBuilder::fillTitleSlide(const Reference<drawing::XDrawPage>& slide)
{
    const Design& d = m_design;
    const Reference<drawing::XShapes> shapes(slide, UNO_QUERY_THROW);
    // Order matters: the generator finds the plan title at position 1 and the product line at 2.
    addText(shapes, QStringLiteral("Plan Title"), {1800, 9300, 17600, 2600}, QStringLiteral("Plan title"),
            {24, d.coverSubtitle});
    Reference<drawing::XShape> productLine =
        addText(shapes, QStringLiteral("Product Line"), {1800, 2400, 17600, 6200},
                QStringLiteral("Product Name\nMarketing Plan"),
                {44, d.coverTitle, true, drawing::TextVerticalAdjust_BOTTOM});
    // A long product name shrinks to fit rather than running into the accent bar.
    Reference<beans::XPropertySet>(productLine, UNO_QUERY_THROW)
        ->setPropertyValue(OUString("TextFitToSize"), Any(drawing::TextFitToSizeType_AUTOFIT));
    addBlock(shapes, d.accent, 1800, 8850, 2600, 140);
}

void TemplateBuilder::styleList(const Reference<beans::XPropertySet>& paragraph, bool subPoint) const
{
    // The generator switches bullets on and off with the paragraph's own numbering settings and
    // only changes the bullet character, and every paragraph it writes takes the settings of the
    // first one. So what is set here is how every generated line sits: a point's bullet at the
    // left edge with its text 9 mm in, wrapped lines under the text; a sub-point on the same
    // level without a bullet, so its wrapped lines also start 9 mm in.
    Reference<container::XIndexReplace> rules(paragraph->getPropertyValue(OUString("NumberingRules")),
                                              UNO_QUERY_THROW);
    Sequence<beans::PropertyValue> level;
    rules->getByIndex(0) >>= level;
    beans::PropertyValue* settings = level.getArray();
    for (sal_Int32 i = 0; i < level.getLength(); ++i) {
        const OUString& name = settings[i].Name;
        if (name == "NumberingType") {
            settings[i].Value <<=
                subPoint ? style::NumberingType::NUMBER_NONE : style::NumberingType::CHAR_SPECIAL;
        } else if (name == "BulletChar") {
            settings[i].Value <<= OUString(u'\u2022');
        } else if (name == "BulletFont") {
            // A bullet in the office's own symbol font is saved as a private character of a
            // font other programs lack; in an ordinary font it stays a plain bullet.
            awt::FontDescriptor font;
            settings[i].Value >>= font;
            font.Name = kFont;
            settings[i].Value <<= font;
        } else if (name == "BulletRelSize") {
            settings[i].Value <<= sal_Int16(100);
        } else if (name == "BulletColor") {
            settings[i].Value <<= m_design.bullet;
        } else if (name == "LeftMargin") {
            settings[i].Value <<= sal_Int32(900);
        } else if (name == "FirstLineOffset") {
            settings[i].Value <<= sal_Int32(-900);
        }
    }
    rules->replaceByIndex(0, Any(level));
    paragraph->setPropertyValue(OUString("NumberingRules"), Any(rules));
    paragraph->setPropertyValue(OUString("NumberingIsNumber"), Any(true));
    paragraph->setPropertyValue(OUString("NumberingLevel"), Any(sal_Int16(0)));
    // A sub-point starts with a TAB at the hanging first line. Tab positions count from the
    // indent, so a stop just past it (0.01 mm) sends the TAB to the indent: the dash then stands
    // where the points' text starts, and the sub-point's wrapped lines continue under it.
    style::TabStop stop;
    stop.Position = 1;
    stop.Alignment = style::TabAlign_LEFT;
    stop.DecimalChar = u'.';
    stop.FillChar = u' ';
    paragraph->setPropertyValue(OUString("ParaTabStops"), Any(Sequence<style::TabStop>(&stop, 1)));
}

void TemplateBuilder::writeGuidance(const Reference<drawing::XShape>& body, const QString& guidance)
{
    // Laid out as the generator lays out a statement: headings as bulleted points, "- " lines as
    // tab-indented sub-points, so an unwritten section still reads as a tidy outline.
    QStringList lines = guidance.split(QStringLiteral("\r\n"));
    for (QString& line : lines) {
        if (line.trimmed().startsWith(QLatin1Char('-'))) {
            line.prepend(QLatin1Char('\t'));
        }
    }
    Reference<text::XText> text(body, UNO_QUERY_THROW);
    text->setString(ou(lines.join(QLatin1Char('\n'))));
    // Each paragraph as a whole takes its kind's bullet and size.
    Reference<container::XEnumeration> paragraphs =
        Reference<container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration();
    while (paragraphs->hasMoreElements()) {
        Reference<beans::XPropertySet> paragraph(paragraphs->nextElement(), UNO_QUERY_THROW);
        const bool subPoint = qs(Reference<text::XTextRange>(paragraph, UNO_QUERY_THROW)->getString())
                                  .startsWith(QLatin1Char('\t'));
        styleList(paragraph, subPoint);
        paragraph->setPropertyValue(OUString("ParaBottomMargin"), Any(sal_Int32(120)));
        // Set on the characters rather than the paragraph: a size held by the paragraph alone
        // is not what the office writes into the saved file.
        Reference<beans::XPropertySet> characters(
            text->createTextCursorByRange(Reference<text::XTextRange>(paragraph, UNO_QUERY_THROW)),
            UNO_QUERY_THROW);
        characters->setPropertyValue(OUString("CharFontName"), Any(kFont));
        characters->setPropertyValue(OUString("CharColor"), Any(m_design.ink));
        characters->setPropertyValue(OUString("CharHeight"), Any(subPoint ? 22.0F : 24.0F));
    }
}

void TemplateBuilder::fillSectionSlide(const Reference<drawing::XDrawPage>& slide, int section)
{
    const deckwright::PlanSection& plan = deckwright::PlanSections::all()[section];
    const Reference<drawing::XShapes> shapes(slide, UNO_QUERY_THROW);

    // The slide's number is the footer's field alone: a second count here ("01 / 16") would
    // go wrong as soon as slides are added or moved.
    addText(shapes, QStringLiteral("Section"), {kMargin, 420, 20000, 520}, QStringLiteral("MARKETING PLAN"),
            {11, m_design.label, true});
    // A caption's doubled space is a quirk of the tab, not something a slide title should show.
    addText(shapes, QStringLiteral("Title"), {kMargin, 950, kSlideWidth - 2 * kMargin, 1450},
            plan.caption.simplified(), {30, m_design.title, true, drawing::TextVerticalAdjust_CENTER});

    const sal_Int32 bodyTop = kBandHeight + 800;
    Reference<drawing::XShape> body = addText(
        shapes, plan.shapeName, {kMargin, bodyTop, kSlideWidth - 2 * kMargin, kFooterTop - 400 - bodyTop},
        QString(), {24, m_design.ink});
    // A long statement shrinks to fit instead of running over the footer.
    Reference<beans::XPropertySet>(body, UNO_QUERY_THROW)
        ->setPropertyValue(OUString("TextFitToSize"), Any(drawing::TextFitToSizeType_AUTOFIT));
    writeGuidance(body, plan.guidanceText);
}

Reference<drawing::XDrawPage> TemplateBuilder::addMaster(sal_Int32 index)
{
    Reference<drawing::XDrawPages> masters(
        Reference<drawing::XMasterPagesSupplier>(m_document, UNO_QUERY_THROW)->getMasterPages(),
        UNO_QUERY_THROW);
    if (index < masters->getCount()) {
        return Reference<drawing::XDrawPage>(masters->getByIndex(index), UNO_QUERY_THROW);
    }
    return masters->insertNewByIndex(index);
}

void TemplateBuilder::build()
{
    Reference<drawing::XDrawPages> slides(
        Reference<drawing::XDrawPagesSupplier>(m_document, UNO_QUERY_THROW)->getDrawPages(), UNO_QUERY_THROW);
    Reference<drawing::XDrawPage> first(slides->getByIndex(0), UNO_QUERY_THROW);
    Reference<beans::XPropertySet> size(first, UNO_QUERY_THROW);
    size->setPropertyValue(OUString("Width"), Any(kSlideWidth));
    size->setPropertyValue(OUString("Height"), Any(kSlideHeight));

    const Reference<drawing::XDrawPage> sectionMaster = addMaster(0);
    const Reference<drawing::XDrawPage> titleMaster = addMaster(1);
    dressSectionMaster(sectionMaster);
    dressTitleMaster(titleMaster);

    // Blank layouts: the slides hold our own shapes only, none of the office's placeholders.
    constexpr sal_Int16 kBlankLayout = 20;
    Reference<beans::XPropertySet>(first, UNO_QUERY_THROW)
        ->setPropertyValue(OUString("Layout"), Any(kBlankLayout));
    Reference<drawing::XMasterPageTarget>(first, UNO_QUERY_THROW)->setMasterPage(titleMaster);
    fillTitleSlide(first);

    for (int section = 0; section < deckwright::PlanSections::kSectionCount; ++section) {
        Reference<drawing::XDrawPage> slide = slides->insertNewByIndex(section);
        Reference<beans::XPropertySet>(slide, UNO_QUERY_THROW)
            ->setPropertyValue(OUString("Layout"), Any(kBlankLayout));
        Reference<drawing::XMasterPageTarget>(slide, UNO_QUERY_THROW)->setMasterPage(sectionMaster);
        fillSectionSlide(slide, section);
    }
}

// ---- Mending what the office's export leaves behind --------------------------------------

// The office numbers a master's placeholders from 0 and gives its shape tree the id 1 too, names
// its symbol fonts as the bullet font of the masters' outline levels (which this machine, and any
// without them, draws with another font), and writes its background blocks without a word for a
// screen reader. Every deck inherits the masters, so they are mended in the saved file: ids made
// unique within each part, bullets in the template's own font, and the blocks, which carry no
// meaning, marked decorative. The office keeps none of this when it saves a deck itself; the
// direct writer copies the masters as they are.
const char* const kDecorativeExtension =
    "<a:extLst><a:ext uri=\"{C183D7F6-B498-43B3-948B-1728B52AA6E4}\"><adec:decorative "
    "xmlns:adec=\"http://schemas.microsoft.com/office/drawing/2017/decorative\" "
    "val=\"1\"/></a:ext></a:extLst>";

bool named(const pugi::xml_node& node, const char* local)
{
    const char* colon = std::strchr(node.name(), ':');
    return std::strcmp(colon ? colon + 1 : node.name(), local) == 0;
}

std::string mendPart(const std::string& xml, bool master)
{
    pugi::xml_document document;
    if (!document.load_buffer(xml.data(), xml.size(), pugi::parse_full | pugi::parse_ws_pcdata)) {
        throw std::runtime_error("a saved part is not well-formed");
    }
    std::vector<pugi::xml_node> nonVisual;
    std::vector<pugi::xml_node> bulletFonts;
    std::vector<pugi::xml_node> blocks;
    for (pugi::xpath_node found : document.select_nodes("//*")) {
        const pugi::xml_node node = found.node();
        if (named(node, "cNvPr")) {
            nonVisual.push_back(node);
        } else if (named(node, "buFont")) {
            bulletFonts.push_back(node);
        } else if (master && named(node, "sp") && !node.select_node(".//a:t") &&
                   !node.select_node("p:nvSpPr/p:nvPr/p:ph")) {
            blocks.push_back(node);
        }
    }
    unsigned next = 1;
    for (const pugi::xml_node& node : nonVisual) {
        next = std::max(next, node.attribute("id").as_uint() + 1);
    }
    std::set<unsigned> seen;
    for (pugi::xml_node node : nonVisual) {
        const unsigned id = node.attribute("id").as_uint();
        if (id == 0 || !seen.insert(id).second) {
            node.attribute("id").set_value(next);
            seen.insert(next++);
        }
    }
    for (pugi::xml_node font : bulletFonts) {
        const std::string face = font.attribute("typeface").value();
        if (face == "Wingdings" || face == "Symbol") {
            font.attribute("typeface").set_value(qs(kFont).toUtf8().constData());
            font.remove_attribute("charset");
            // The symbol fonts' private code points mean nothing in an ordinary font.
            pugi::xml_node character = font.next_sibling();
            if (named(character, "buChar")) {
                character.attribute("char").set_value("\xE2\x80\xA2");
            }
        }
    }
    for (pugi::xml_node block : blocks) {
        pugi::xml_node properties = block.child("p:nvSpPr").child("p:cNvPr");
        pugi::xml_document extension;
        extension.load_string((std::string("<r xmlns:a=\"x\">") + kDecorativeExtension + "</r>").c_str());
        properties.remove_children();
        properties.append_copy(extension.first_child().first_child());
    }
    std::ostringstream out;
    // The part's own declaration was read with it and is written back as it was.
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

void mendPackage(const QString& file)
{
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(file).constData(), 0, &code);
    if (!zip) {
        throw std::runtime_error("the saved template cannot be opened as a zip");
    }
    std::vector<std::string> kept; // libzip reads the new contents when the archive is closed
    kept.reserve(size_t(zip_get_num_entries(zip, 0)));
    for (zip_int64_t index = 0; index < zip_get_num_entries(zip, 0); ++index) {
        const std::string name = zip_get_name(zip, zip_uint64_t(index), 0);
        const bool master = name.rfind("ppt/slideMasters/slideMaster", 0) == 0;
        const bool shapes = master || name.rfind("ppt/slideLayouts/slideLayout", 0) == 0 ||
                            name.rfind("ppt/slides/slide", 0) == 0;
        if (!shapes || name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0) {
            continue;
        }
        zip_stat_t stat;
        zip_stat_index(zip, zip_uint64_t(index), 0, &stat);
        std::string content(stat.size, '\0');
        zip_file_t* part = zip_fopen_index(zip, zip_uint64_t(index), 0);
        zip_fread(part, content.data(), stat.size);
        zip_fclose(part);
        kept.push_back(mendPart(content, master));
        zip_source_t* source = zip_source_buffer(zip, kept.back().data(), kept.back().size(), 0);
        if (zip_file_replace(zip, zip_uint64_t(index), source, 0) != 0) {
            zip_source_free(source);
            throw std::runtime_error("a part of the saved template cannot be replaced");
        }
        zip_file_set_mtime(zip, zip_uint64_t(index), stat.mtime, 0);
    }
    if (zip_close(zip) != 0) {
        throw std::runtime_error("the mended template cannot be written");
    }
}

// ---- Verification through the object model -------------------------------------------------

void verify(deckwright::om::Automation& automation, const QString& file)
{
    using namespace deckwright;
    const std::shared_ptr<om::Presentation> presentation = automation.attach()->open(file);
    const auto textOf = [](const std::shared_ptr<om::Shape>& shape) {
        return shape->textFrame()->textRange()->text();
    };
    if (textOf(presentation->slide(1)->shape(1)) != QStringLiteral("Plan title") ||
        !textOf(presentation->slide(1)->shape(2)).startsWith(QStringLiteral("Product Name"))) {
        throw std::runtime_error(
            "slide 1 does not hold the plan title and product line at positions 1 and 2");
    }
    for (const PlanSection& section : PlanSections::all()) {
        const std::shared_ptr<om::Shape> body = presentation->slide(section.slide)->shape(section.shapeName);
        if (body->name() != section.shapeName || textOf(body).isEmpty()) {
            throw std::runtime_error(QStringLiteral("slide %1 lost its shape \"%2\"")
                                         .arg(section.slide)
                                         .arg(section.shapeName)
                                         .toStdString());
        }
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const bool light = argc == 3 && std::strcmp(argv[1], "--light") == 0;
    if (argc != 2 && !light) {
        std::fprintf(stderr, "usage: build_template [--light] <output.pptx>\n");
        return 2;
    }
    const QString output = QFileInfo(QString::fromLocal8Bit(argv[argc - 1])).absoluteFilePath();
    // The local side of the bridge needs the office's type libraries to talk to it at all.
    if (qEnvironmentVariableIsEmpty("URE_BOOTSTRAP")) {
        qputenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc");
    }
    try {
        QTemporaryDir profile;
        PrivateOffice office(profile.path());
        const Reference<uno::XComponentContext> context = office.connect();

        const beans::PropertyValue hiddenArguments[] = {property(OUString("Hidden"), Any(true))};
        const Sequence<beans::PropertyValue> hidden(hiddenArguments, 1);
        Reference<lang::XComponent> document = office.desktop()->loadComponentFromURL(
            OUString("private:factory/simpress"), OUString("_blank"), 0, hidden);
        TemplateBuilder(document, light ? kLight : kStandard).build();

        const beans::PropertyValue pptxArguments[] = {
            property(OUString("FilterName"), Any(OUString("Impress MS PowerPoint 2007 XML"))),
            property(OUString("Overwrite"), Any(true))};
        const Sequence<beans::PropertyValue> pptx(pptxArguments, 2);
        Reference<frame::XStorable>(document, UNO_QUERY_THROW)
            ->storeToURL(ou(QUrl::fromLocalFile(output).toString()), pptx);
        Reference<util::XCloseable>(document, UNO_QUERY_THROW)->close(true);
        mendPackage(output);

        deckwright::LibreOfficeAutomation::Options options;
        options.pipeName = office.pipe();
        deckwright::LibreOfficeAutomation automation(options);
        verify(automation, output);
        std::printf("%s: 17 slides, shape names verified\n", qPrintable(output));
        return 0;
    } catch (const uno::Exception& error) {
        std::fprintf(stderr, "build_template: %s\n", qPrintable(qs(error.Message)));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "build_template: %s\n", error.what());
    }
    return 1;
}
