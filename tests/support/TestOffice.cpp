/*
 * Runs a private LibreOffice process for tests and drives it over UNO through a named pipe. The
 * constructor picks a pipe name unique to the process and fixture. start launches soffice.bin with
 * a profile inside the fixture's temporary folder and retries until connectToPipe succeeds, which
 * fills the shared Connection with the component context and desktop. Every query or action
 * afterwards runs inside officeCall, finds its document through Connection::model by file URL and
 * window index, and fails while no connection exists. stop closes every document and ends the
 * office. Free helpers read a saved .odp's content.xml and turn paragraphs or statements into
 * comparable lines.
 */
#include "support/TestOffice.h"

#include "generator/libreoffice/OfficeConnection.h"
#include "generator/libreoffice/OfficePipe.h"
#include "generator/libreoffice/UnoBoundary.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <QXmlStreamReader>
#include <atomic>
#include <com/sun/star/awt/FontDescriptor.hpp>
#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XDrawView.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/style/NumberingType.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <signal.h>
#include <stdexcept>
#include <sys/prctl.h>

namespace deckwright::test {

namespace uno = css::uno;
using libreoffice::officeCall;
using libreoffice::toOUString;
using libreoffice::toQString;

namespace {

// The same folder supplies soffice.bin for start, soffice for the automation options and the
// program folder for connectToOffice.
const QString kOfficeProgramFolder = QStringLiteral("/usr/lib/libreoffice/program");
// soffice.bin asks to be started again after it has set up a new profile.
constexpr int kRestartExitCode = 81;
// Sixty seconds; the timeout message divides it by 1000 to report seconds.
constexpr int kStartTimeoutMs = 60000;
// The office's name for its Office Open XML presentation filter.
const rtl::OUString kOfficeOpenXmlFilter("Impress MS PowerPoint 2007 XML");

QString fileUrl(const QString& path)
{
    // Relative paths are made absolute first. modelsShowing compares this string literally with a
    // model's URL, so both sides must spell a path the same way, spaces as %20 included.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

// An untitled document's location is empty.
QString urlOf(const QString& file)
{
    return file.isEmpty() ? QString() : fileUrl(file);
}

// The name must be ASCII; the handle is 0 and the value is given directly.
css::beans::PropertyValue property(const char* name, const uno::Any& value)
{
    return css::beans::PropertyValue(rtl::OUString::createFromAscii(name), 0, value,
                                     css::beans::PropertyState_DIRECT_VALUE);
}

// slide counts from 1. The first shape whose name matches wins, and shapes without a name
// interface are skipped. A missing shape raises runtime_error; a slide out of range fails inside
// getByIndex.
uno::Reference<css::drawing::XShape> shapeOf(const uno::Reference<css::frame::XModel>& model, int slide,
                                             const QString& shapeName)
{
    const uno::Reference<css::drawing::XDrawPagesSupplier> supplier(model, uno::UNO_QUERY_THROW);
    const uno::Reference<css::drawing::XDrawPage> page(supplier->getDrawPages()->getByIndex(slide - 1),
                                                       uno::UNO_QUERY_THROW);
    for (sal_Int32 i = 0; i < page->getCount(); ++i) {
        const uno::Reference<css::container::XNamed> named(page->getByIndex(i), uno::UNO_QUERY);
        if (named.is() && toQString(named->getName()) == shapeName) {
            return uno::Reference<css::drawing::XShape>(named, uno::UNO_QUERY_THROW);
        }
    }
    throw std::runtime_error(("no shape named " + shapeName).toStdString());
}

} // namespace

QString singleInstanceSocket(const QString& profileUrl)
{
    // The digest is taken over the raw UTF-16 code units of the profile URL, two bytes per
    // character.
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray(reinterpret_cast<const char*>(profileUrl.utf16()), profileUrl.size() * 2),
        QCryptographicHash::Md5);
    QString hash;
    for (const char byte : digest) {
        // Each byte becomes hex without zero padding, so the bytes 0x0a and 0xff give "aff" rather
        // than "0aff".
        hash += QString::number(quint8(byte), 16);
    }
    return libreoffice::officePipePath(QStringLiteral("SingleOfficeIPC_") + hash);
}

// Streams content.xml out of the archive with unzip and walks it once, keeping style sizes and
// bullet flags as their definitions appear and then collecting the paragraphs of one named shape
// on one slide. If unzip produces nothing, the reader stops at once on its error and the list is
// empty.
QList<OfficeParagraph> savedOdpParagraphs(const QString& odpPath, int slide, const QString& shapeName)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), odpPath, QStringLiteral("content.xml")});
    // Output is read only after the process ends, so at most a minute is waited for.
    unzip.waitForFinished(60000);
    QXmlStreamReader xml(unzip.readAllStandardOutput());
    QMap<QString, bool> bulleted; // list style: whether its first level has a bullet
    QMap<QString, float> heights; // text style: its size
    QString style;
    QString list;
    int page = 0;
    bool inShape = false;
    QList<OfficeParagraph> paragraphs;
    while (!xml.atEnd()) {
        xml.readNext();
        const auto name = xml.name();
        const auto attribute = [&xml](const char* qualified) {
            return xml.attributes().value(QLatin1String(qualified)).toString();
        };
        // Ends and text are handled before the start-element chain below, since that chain skips
        // every event that does not open an element.
        if (xml.isEndElement() && (name == QLatin1String("custom-shape") || name == QLatin1String("frame"))) {
            inShape = false;
        } else if (xml.isEndElement() && name == QLatin1String("list")) {
            // Leaving a list forgets its style, so later paragraphs outside any list count as
            // unbulleted.
            list.clear();
        } else if (xml.isCharacters() && inShape && !paragraphs.isEmpty()) {
            // Character data goes to the newest paragraph only while inside the chosen shape.
            paragraphs.last().text += xml.text();
        }
        if (!xml.isStartElement()) {
            continue;
        }
        if (name == QLatin1String("style") || name == QLatin1String("list-style")) {
            // Later text-properties and level entries attach to whichever style or list style
            // opened last, so they rely on appearing inside it.
            style = attribute("style:name");
        } else if (name == QLatin1String("text-properties") &&
                   attribute("fo:font-size").endsWith(QLatin1String("pt"))) {
            // Only sizes in points are kept: "18pt" becomes 18. Other units leave the style
            // without a size, which later reads as 0.
            heights[style] = attribute("fo:font-size").chopped(2).toFloat();
        } else if (attribute("text:level") == QLatin1String("1")) {
            // Any element with text:level="1" counts here; one without a bullet character, a
            // numbered level for instance, marks the style as unbulleted.
            bulleted[style] = !attribute("text:bullet-char").isEmpty();
        } else if (name == QLatin1String("page")) {
            // Pages count from 1, matching the slide argument.
            ++page;
        } else if (name == QLatin1String("custom-shape") || name == QLatin1String("frame")) {
            // Selection is by slide and draw:name together; any closing shape or frame ends it.
            inShape = page == slide && attribute("draw:name") == shapeName;
        } else if (inShape && name == QLatin1String("list")) {
            list = attribute("text:style-name");
        } else if (inShape && name == QLatin1String("p")) {
            paragraphs.append(OfficeParagraph());
            // Only level 0 or none is recorded: a bulleted list style gives 0, no list or an
            // unbulleted one gives -1.
            paragraphs.last().numberingLevel = bulleted.value(list) ? 0 : -1;
        } else if (inShape && name == QLatin1String("span") && !paragraphs.isEmpty()) {
            // A span adds a portion built from the literal "run" and its text style's size, 0 when
            // that style has none in points.
            paragraphs.last().portions.append(
                {QStringLiteral("run"), heights.value(attribute("text:style-name"))});
        } else if (inShape && name == QLatin1String("tab") && !paragraphs.isEmpty()) {
            paragraphs.last().text += QLatin1Char('\t');
        } else if (inShape && name == QLatin1String("s") && !paragraphs.isEmpty()) {
            // A text:s element stands for text:c spaces, at least one: c="3" gives three spaces, a
            // missing or zero count gives one.
            paragraphs.last().text += QString(qMax(1, attribute("text:c").toInt()), QLatin1Char(' '));
        }
    }
    return paragraphs;
}

// Created whole by connectToPipe and dropped by stop; connection() hands it to every office call.
struct TestOffice::Connection
{
    uno::Reference<uno::XComponentContext> context;
    uno::Reference<css::frame::XDesktop2> desktop;

    // The models of the windows that show `url`, in the desktop's order of frames; for an empty
    // url, the presentations that have no file.
    QList<uno::Reference<css::frame::XModel>> modelsShowing(const QString& url) const
    {
        QList<uno::Reference<css::frame::XModel>> models;
        // Frames without a controller or a model are skipped. For an empty URL, only models with
        // draw pages count, so an untitled component of another kind is left out.
        const uno::Reference<css::container::XIndexAccess> frames(desktop->getFrames(), uno::UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < frames->getCount(); ++i) {
            const uno::Reference<css::frame::XFrame> frame(frames->getByIndex(i), uno::UNO_QUERY);
            const uno::Reference<css::frame::XController> controller =
                frame.is() ? frame->getController() : uno::Reference<css::frame::XController>();
            const uno::Reference<css::frame::XModel> model =
                controller.is() ? controller->getModel() : uno::Reference<css::frame::XModel>();
            if (model.is() && toQString(model->getURL()) == url &&
                (!url.isEmpty() ||
                 uno::Reference<css::drawing::XDrawPagesSupplier>(model, uno::UNO_QUERY).is())) {
                models.append(model);
            }
        }
        return models;
    }

    // window indexes the matches in frame order. Out of range it throws, for example "deck.pptx is
    // open in 1 windows, not in window 1".
    uno::Reference<css::frame::XModel> model(const QString& file, int window) const
    {
        const auto models = modelsShowing(urlOf(file));
        if (window < 0 || window >= models.size()) {
            throw std::runtime_error(QStringLiteral("%1 is open in %2 windows, not in window %3")
                                         .arg(file)
                                         .arg(models.size())
                                         .arg(window)
                                         .toStdString());
        }
        return models[window];
    }
};

TestOffice::TestOffice(bool headless) : m_headless(headless)
{
    // QTest installs a handler for SIGPIPE that ends the test run; the program's own handling
    // (ignore it, so a write to an office that went away fails as a call) only applies where no
    // handler exists. Tests that end offices on purpose need the program's behaviour.
    signal(SIGPIPE, SIG_IGN);
    // Pid plus a per-process counter keeps pipe names apart between fixtures and test processes,
    // e.g. deckwright_test_4242_2 for the third fixture of process 4242.
    static std::atomic<int> counter{0};
    m_pipeName =
        QStringLiteral("deckwright_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter++);
}

TestOffice::~TestOffice()
{
    // stop does nothing for a fixture that never connected or started, so destroying an unused
    // fixture is harmless.
    stop();
}

QStringList TestOffice::privateProfileArguments(const QString& name) const
{
    // The profile lives in the fixture's temporary folder, given as a file URL. start and
    // automationOptions both pass "profile", so both use the same profile.
    QStringList arguments{QStringLiteral("-env:UserInstallation=") + fileUrl(m_folder.filePath(name))};
    if (m_headless) {
        arguments << QStringLiteral("--headless");
    }
    return arguments;
}

bool TestOffice::start()
{
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder for the office's profile");
        return false;
    }
    // The office listens on this fixture's pipe with the URP protocol and skips document recovery
    // and the splash screen.
    QStringList arguments = privateProfileArguments(QStringLiteral("profile"));
    arguments << QStringLiteral("--accept=pipe,name=%1;urp;").arg(m_pipeName) << QStringLiteral("--norestore")
              << QStringLiteral("--nologo");
    // The office's output goes straight to the test's own standard output and error.
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    // Should the test be killed (a timeout, say), its office goes with it instead of staying.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });

    const QDeadlineTimer deadline(kStartTimeoutMs);
    int refusals = 0;
    while (!deadline.hasExpired()) {
        // The process is (re)started here on the first pass and after any ending the checks below
        // let through, such as the restart exit code.
        if (m_process.state() == QProcess::NotRunning) {
            m_process.start(kOfficeProgramFolder + QStringLiteral("/soffice.bin"), arguments);
            if (!m_process.waitForStarted()) {
                m_error = QStringLiteral("soffice.bin did not start: ") + m_process.errorString();
                return false;
            }
        }
        try {
            // Only UNO exceptions mean "not yet"; anything else leaves start. While the office
            // runs, the 100 ms wait below paces the attempts.
            connectToPipe();
            return true;
        } catch (const uno::Exception&) {
            // Not listening yet.
        }
        // A visible office that Xvfb turned away (it refuses about one new client in 400) ends
        // at once; it is started again, twice at most.
        if (m_process.waitForFinished(100) && m_process.exitCode() != kRestartExitCode &&
            (m_headless || ++refusals > 2)) {
            m_error = QStringLiteral("the office ended with exit code %1 before accepting connections")
                          .arg(m_process.exitCode());
            return false;
        }
    }
    m_error = QStringLiteral("the office did not accept connections within %1 s").arg(kStartTimeoutMs / 1000);
    // Kills what was started so a later start begins from nothing.
    stop();
    return false;
}

void TestOffice::connectToPipe()
{
    // Built aside and moved in only when both context and desktop exist, so a failed attempt
    // leaves any earlier connection in place.
    auto connection = std::make_unique<Connection>();
    connection->context = libreoffice::connectToOffice(m_pipeName, kOfficeProgramFolder);
    connection->desktop = css::frame::Desktop::create(connection->context);
    m_connection = std::move(connection);
}

// Connects to an office that something else started on pipeName. m_pipeName changes even on
// failure, and stop will still terminate that office through the desktop but never kills its
// process.
bool TestOffice::attach(const QString& pipeName)
{
    m_pipeName = pipeName;
    try {
        connectToPipe();
        return true;
    } catch (const uno::Exception&) {
        m_error = QStringLiteral("nothing listens on the pipe %1").arg(pipeName);
        return false;
    }
}

void TestOffice::stop()
{
    // Documents are closed before terminate so no save prompt blocks it; any failure is swallowed
    // and the connection is dropped regardless.
    if (m_connection) {
        try {
            closeAllDocuments();
            m_connection->desktop->terminate();
        } catch (...) {
            // The office may drop the connection while it terminates.
        }
        m_connection.reset();
    }
    // Waits up to 30 s for the office to end by itself, then kills it and waits up to 10 s more. A
    // second call finds nothing to do.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(30000)) {
        // Last resort, and only the process this fixture started.
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

TestOffice::Connection& TestOffice::connection()
{
    if (!m_connection) {
        // Every office call goes through here, so using the fixture before start or after stop
        // fails with this message.
        throw std::runtime_error("the test office is not running");
    }
    return *m_connection;
}

LibreOfficeAutomation::Options TestOffice::automationOptions() const
{
    LibreOfficeAutomation::Options options;
    // The automation under test gets this fixture's pipe name and profile, and starts soffice
    // rather than soffice.bin.
    options.pipeName = m_pipeName;
    options.officeProgram = kOfficeProgramFolder + QStringLiteral("/soffice");
    options.extraArguments = privateProfileArguments(QStringLiteral("profile"));
    // Never the user's own remembered pipe: that could lead to an office outside the test.
    options.privatePipeFile = m_folder.filePath(QStringLiteral("office-pipe"));
    return options;
}

std::unique_ptr<LibreOfficeAutomation> TestOffice::automation() const
{
    // Each call builds a new automation object from the same options.
    return std::make_unique<LibreOfficeAutomation>(automationOptions());
}

// Saves a new presentation of at least `slides` slides, each with a text shape named "Rectangle 3"
// holding two template lines at level 0 and size 18. The document is loaded hidden, stored as
// Office Open XML and closed, so no window remains. Pages are only ever added.
void TestOffice::createPresentation(const QString& pptxPath, int slides)
{
    officeCall([&] {
        uno::Sequence<css::beans::PropertyValue> hidden(1);
        hidden.getArray()[0] = property("Hidden", uno::Any(true));
        const uno::Reference<css::lang::XComponent> component =
            connection().desktop->loadComponentFromURL("private:factory/simpress", "_blank", 0, hidden);
        const uno::Reference<css::drawing::XDrawPagesSupplier> supplier(component, uno::UNO_QUERY_THROW);
        const uno::Reference<css::lang::XMultiServiceFactory> factory(component, uno::UNO_QUERY_THROW);
        const uno::Reference<css::drawing::XDrawPages> pages = supplier->getDrawPages();
        while (pages->getCount() < slides) {
            // Insertion continues until the count is reached.
            pages->insertNewByIndex(pages->getCount() - 1);
        }
        for (int i = 0; i < slides; ++i) {
            const uno::Reference<css::drawing::XDrawPage> page(pages->getByIndex(i), uno::UNO_QUERY_THROW);
            const uno::Reference<css::drawing::XShape> shape(
                factory->createInstance("com.sun.star.drawing.TextShape"), uno::UNO_QUERY_THROW);
            // Drawing coordinates are in hundredths of a millimetre: 15 mm by 30 mm from the
            // corner, 240 by 120 mm in size.
            shape->setPosition(css::awt::Point(1500, 3000));
            shape->setSize(css::awt::Size(24000, 12000));
            page->add(shape);
            uno::Reference<css::container::XNamed>(shape, uno::UNO_QUERY_THROW)->setName("Rectangle 3");
            const uno::Reference<css::text::XText> text(shape, uno::UNO_QUERY_THROW);
            text->setString(
                toOUString(QStringLiteral("Template text of slide %1\nSecond template line").arg(i + 1)));
            const uno::Reference<css::beans::XPropertySet> all(text->createTextCursor(),
                                                               uno::UNO_QUERY_THROW);
            all->setPropertyValue("NumberingLevel", uno::Any(sal_Int16(0)));
            all->setPropertyValue("CharHeight", uno::Any(float(18)));
        }
        uno::Sequence<css::beans::PropertyValue> store(2);
        store.getArray()[0] = property("FilterName", uno::Any(kOfficeOpenXmlFilter));
        store.getArray()[1] = property("Overwrite", uno::Any(true));
        uno::Reference<css::frame::XStorable>(component, uno::UNO_QUERY_THROW)
            ->storeToURL(toOUString(fileUrl(pptxPath)), store);
        // After storeToURL the model's URL stays empty, so left open it would count as an untitled
        // presentation in windowCount("").
        uno::Reference<css::util::XCloseable>(component, uno::UNO_QUERY_THROW)->close(true);
    });
}

int TestOffice::windowCount(const QString& file)
{
    // An empty file counts the open presentations that have no file.
    return officeCall([&] { return int(connection().modelsShowing(urlOf(file)).size()); });
}

QString TestOffice::title(const QString& file, int window)
{
    return officeCall([&] {
        return toQString(
            uno::Reference<css::frame::XTitle>(connection().model(file, window), uno::UNO_QUERY_THROW)
                ->getTitle());
    });
}

bool TestOffice::isModified(const QString& file, int window)
{
    return officeCall([&] {
        return bool(
            uno::Reference<css::util::XModifiable>(connection().model(file, window), uno::UNO_QUERY_THROW)
                ->isModified());
    });
}

void TestOffice::setModified(const QString& file, bool modified, int window)
{
    officeCall([&] {
        uno::Reference<css::util::XModifiable>(connection().model(file, window), uno::UNO_QUERY_THROW)
            ->setModified(modified);
        return true;
    });
}

int TestOffice::currentSlide(const QString& file, int window)
{
    return officeCall([&] {
        const auto model = connection().model(file, window);
        // A controller that is not a draw view throws on the query.
        const uno::Reference<css::drawing::XDrawView> view(model->getCurrentController(),
                                                           uno::UNO_QUERY_THROW);
        const uno::Reference<css::drawing::XDrawPage> current = view->getCurrentPage();
        const uno::Reference<css::drawing::XDrawPagesSupplier> supplier(model, uno::UNO_QUERY_THROW);
        const uno::Reference<css::drawing::XDrawPages> pages = supplier->getDrawPages();
        for (sal_Int32 i = 0; i < pages->getCount(); ++i) {
            // The page the view shows is matched by reference identity, and its index is turned
            // into a 1-based slide number; 0 means no page matched.
            if (uno::Reference<css::drawing::XDrawPage>(pages->getByIndex(i), uno::UNO_QUERY) == current) {
                return int(i + 1);
            }
        }
        return 0;
    });
}

bool TestOffice::hasSelection(const QString& file, int window)
{
    return officeCall([&] {
        const auto model = connection().model(file, window);
        const uno::Reference<css::view::XSelectionSupplier> selection(model->getCurrentController(),
                                                                      uno::UNO_QUERY_THROW);
        const uno::Any selected = selection->getSelection();
        const uno::Reference<css::container::XIndexAccess> shapes(selected, uno::UNO_QUERY);
        // A selection may come as a collection of shapes, which counts only when non-empty, or as
        // a single value, which counts whenever it is not void.
        return shapes.is() ? shapes->getCount() > 0 : selected.hasValue();
    });
}

void TestOffice::selectShape(const QString& file, int slide, const QString& shapeName, int window)
{
    officeCall([&] {
        const auto model = connection().model(file, window);
        const uno::Reference<css::view::XSelectionSupplier> selection(model->getCurrentController(),
                                                                      uno::UNO_QUERY_THROW);
        // shapeOf throws if the slide has no shape with that name, and then nothing is selected.
        selection->select(uno::Any(shapeOf(model, slide, shapeName)));
    });
}

void TestOffice::activateWindow(const QString& file, int window)
{
    officeCall([&] {
        const auto model = connection().model(file, window);
        model->getCurrentController()->getFrame()->activate();
    });
}

void TestOffice::closeWindow(const QString& file, int window)
{
    officeCall([&] {
        const auto model = connection().model(file, window);
        // Cleared first so the close cannot stop on a save prompt, for the same reason
        // closeAllDocuments gives.
        uno::Reference<css::util::XModifiable>(model, uno::UNO_QUERY_THROW)->setModified(false);
        uno::Reference<css::util::XCloseable>(model, uno::UNO_QUERY_THROW)->close(true);
    });
}

// Reads every paragraph of the shape's text, and for each its numbering, alignment, first-level
// bullet settings and text portions with size, weight and slant. Properties that come back void
// keep their defaults: level -1, alignment 0.
QList<OfficeParagraph> TestOffice::paragraphs(const QString& file, int slide, const QString& shapeName,
                                              int window)
{
    return officeCall([&] {
        const uno::Reference<css::text::XText> text(
            shapeOf(connection().model(file, window), slide, shapeName), uno::UNO_QUERY_THROW);
        QList<OfficeParagraph> result;
        const uno::Reference<css::container::XEnumerationAccess> access(text, uno::UNO_QUERY_THROW);
        const auto paragraphs = access->createEnumeration();
        while (paragraphs->hasMoreElements()) {
            const uno::Reference<css::text::XTextRange> range(paragraphs->nextElement(),
                                                              uno::UNO_QUERY_THROW);
            const uno::Reference<css::beans::XPropertySet> properties(range, uno::UNO_QUERY_THROW);
            OfficeParagraph paragraph;
            paragraph.text = toQString(range->getString());
            sal_Int16 level = -1;
            properties->getPropertyValue("NumberingLevel") >>= level; // void when not in a list
            paragraph.numberingLevel = level;
            properties->getPropertyValue("NumberingIsNumber") >>= paragraph.isNumber;
            sal_Int16 adjust = 0;
            properties->getPropertyValue("ParaAdjust") >>= adjust;
            paragraph.adjust = adjust;
            const uno::Reference<css::container::XIndexAccess> rules(
                properties->getPropertyValue("NumberingRules"), uno::UNO_QUERY);
            // Only the first entry of the numbering rules is read, so bullet font, type, suffix
            // and character describe level 0 whatever the paragraph's own level.
            if (rules.is() && rules->getCount() > 0) {
                uno::Sequence<css::beans::PropertyValue> first;
                rules->getByIndex(0) >>= first;
                for (const auto& setting : std::as_const(first)) {
                    css::awt::FontDescriptor font;
                    if (setting.Name == "BulletFont" && (setting.Value >>= font)) {
                        paragraph.bulletFont = toQString(font.Name);
                    }
                    if (setting.Name == "NumberingType") {
                        sal_Int16 type = -1;
                        setting.Value >>= type;
                        paragraph.numberingType = type;
                    }
                    if (setting.Name == "Suffix") {
                        rtl::OUString suffix;
                        setting.Value >>= suffix;
                        paragraph.numberSuffix = toQString(suffix);
                    }
                    if (setting.Name == "BulletChar") {
                        rtl::OUString bullet;
                        setting.Value >>= bullet;
                        paragraph.bulletChar = toQString(bullet);
                    }
                }
            }
            const uno::Reference<css::container::XEnumerationAccess> portionAccess(range,
                                                                                   uno::UNO_QUERY_THROW);
            const auto portions = portionAccess->createEnumeration();
            while (portions->hasMoreElements()) {
                const uno::Reference<css::text::XTextRange> portion(portions->nextElement(),
                                                                    uno::UNO_QUERY_THROW);
                OfficePortion part;
                part.text = toQString(portion->getString());
                const uno::Reference<css::beans::XPropertySet> look(portion, uno::UNO_QUERY_THROW);
                // The portion's height stays at its default when the value cannot be extracted as
                // a float.
                look->getPropertyValue("CharHeight") >>= part.height;
                float weight = 0;
                look->getPropertyValue("CharWeight") >>= weight;
                // CharWeight uses the font weight scale where normal is 100, so any heavier
                // weight, semibold included, counts as bold.
                part.bold = weight > 100;
                css::awt::FontSlant slant = css::awt::FontSlant_NONE;
                look->getPropertyValue("CharPosture") >>= slant;
                part.italic = slant != css::awt::FontSlant_NONE;
                paragraph.portions.append(part);
            }
            result.append(paragraph);
        }
        return result;
    });
}

void TestOffice::saveCopy(const QString& file, const QString& pptxPath, int window)
{
    // storeToURL writes the copy while the window keeps its own location, so lookups by `file`
    // still work afterwards.
    storeAsOfficeOpenXml(file, pptxPath, window, false);
}

void TestOffice::saveAs(const QString& file, const QString& pptxPath, int window)
{
    // storeAsURL moves the document to pptxPath, so later lookups must pass pptxPath instead of
    // `file`.
    storeAsOfficeOpenXml(file, pptxPath, window, true);
}

void TestOffice::storeAsOfficeOpenXml(const QString& file, const QString& pptxPath, int window, bool relocate)
{
    officeCall([&] {
        uno::Sequence<css::beans::PropertyValue> store(2);
        // Thousands of paragraphs take the Office Open XML filter many minutes; the office's own
        // format, seconds.
        const bool odp = pptxPath.endsWith(QStringLiteral(".odp"));
        store.getArray()[0] =
            property("FilterName", uno::Any(odp ? rtl::OUString("impress8") : kOfficeOpenXmlFilter));
        store.getArray()[1] = property("Overwrite", uno::Any(true));
        const uno::Reference<css::frame::XStorable> storable(connection().model(file, window),
                                                             uno::UNO_QUERY_THROW);
        const rtl::OUString url = toOUString(fileUrl(pptxPath));
        relocate ? storable->storeAsURL(url, store) : storable->storeToURL(url, store);
    });
}

// Loads source hidden, lets alter change the document, then always stores it to target with the
// Office Open XML filter, whatever target's extension, and closes it.
void TestOffice::saveAlteredCopy(
    const QString& source, const QString& target,
    const std::function<void(const uno::Reference<css::lang::XComponent>&)>& alter)
{
    officeCall([&] {
        uno::Sequence<css::beans::PropertyValue> hidden(1);
        hidden.getArray()[0] = property("Hidden", uno::Any(true));
        const uno::Reference<css::lang::XComponent> document =
            connection().desktop->loadComponentFromURL(toOUString(fileUrl(source)), "_blank", 0, hidden);
        alter(document);
        uno::Sequence<css::beans::PropertyValue> store(2);
        store.getArray()[0] = property("FilterName", uno::Any(kOfficeOpenXmlFilter));
        store.getArray()[1] = property("Overwrite", uno::Any(true));
        uno::Reference<css::frame::XStorable>(document, uno::UNO_QUERY_THROW)
            ->storeToURL(toOUString(fileUrl(target)), store);
        uno::Reference<css::util::XCloseable>(document, uno::UNO_QUERY_THROW)->close(true);
    });
}

namespace {

// slide counts from 1; an index past the end fails inside getByIndex.
uno::Reference<css::drawing::XDrawPage> pageOf(const TestOffice::Document& document, int slide)
{
    const uno::Reference<css::drawing::XDrawPagesSupplier> supplier(document, uno::UNO_QUERY_THROW);
    return uno::Reference<css::drawing::XDrawPage>(supplier->getDrawPages()->getByIndex(slide - 1),
                                                   uno::UNO_QUERY_THROW);
}

} // namespace

// Renames the first shape whose name is `from`; shapeOf throws when none has it.
void TestOffice::renameShape(const Document& document, int slide, const QString& from, const QString& to)
{
    const uno::Reference<css::frame::XModel> model(document, uno::UNO_QUERY_THROW);
    uno::Reference<css::container::XNamed>(shapeOf(model, slide, from), uno::UNO_QUERY_THROW)
        ->setName(toOUString(to));
}

void TestOffice::setShapeText(const Document& document, int slide, const QString& shapeName,
                              const QString& text)
{
    const uno::Reference<css::frame::XModel> model(document, uno::UNO_QUERY_THROW);
    uno::Reference<css::text::XText>(shapeOf(model, slide, shapeName), uno::UNO_QUERY_THROW)
        ->setString(toOUString(text));
}

// Removes slides from the end until `slides` remain; a count at or above the current one changes
// nothing.
void TestOffice::keepFirstSlides(const Document& document, int slides)
{
    const uno::Reference<css::drawing::XDrawPages> pages =
        uno::Reference<css::drawing::XDrawPagesSupplier>(document, uno::UNO_QUERY_THROW)->getDrawPages();
    while (pages->getCount() > slides) {
        pages->remove(uno::Reference<css::drawing::XDrawPage>(pages->getByIndex(pages->getCount() - 1),
                                                              uno::UNO_QUERY_THROW));
    }
}

// Removes shapes from the end of the page's index order until `shapes` remain.
void TestOffice::keepFirstShapes(const Document& document, int slide, int shapes)
{
    const uno::Reference<css::drawing::XDrawPage> page = pageOf(document, slide);
    while (page->getCount() > shapes) {
        page->remove(uno::Reference<css::drawing::XShape>(page->getByIndex(page->getCount() - 1),
                                                          uno::UNO_QUERY_THROW));
    }
}

void TestOffice::closeAllDocuments()
{
    // The office still draws what a test gave it last (a chart, a table) on its own thread for a
    // moment; a document closed from here while that work waits has been seen to abort the
    // office inside its disposal, about one close in eight. Its queue runs empty meanwhile.
    QThread::msleep(300);
    officeCall([&] {
        const uno::Reference<css::container::XEnumerationAccess> components(
            connection().desktop->getComponents(), uno::UNO_QUERY_THROW);
        const auto all = components->createEnumeration();
        // All components are gathered before any is closed, so closing never changes the
        // enumeration being walked. Components that cannot be closed are skipped.
        QList<uno::Reference<css::util::XCloseable>> documents;
        while (all->hasMoreElements()) {
            documents.append(uno::Reference<css::util::XCloseable>(all->nextElement(), uno::UNO_QUERY));
        }
        for (const auto& document : documents) {
            if (!document.is()) {
                continue;
            }
            // A modified document would ask whether to save it, and nobody answers in a test.
            const uno::Reference<css::util::XModifiable> modifiable(document, uno::UNO_QUERY);
            if (modifiable.is()) {
                modifiable->setModified(false);
            }
            document->close(true);
        }
    });
}

// Renders paragraphs one per line for failure messages. A bulleted level-0 paragraph with bullet
// U+2022 in font F and one portion "A<tab>B" at 18 gives: level 0 bullet U+2022 in F: "A\tB"@18.
// An empty bullet character prints as U+0000.
QString TestOffice::describe(const QList<OfficeParagraph>& paragraphs)
{
    QStringList lines;
    for (const OfficeParagraph& paragraph : paragraphs) {
        QStringList portions;
        for (const OfficePortion& portion : paragraph.portions) {
            QString shown = portion.text;
            // Tabs are shown escaped so each paragraph stays on a single line.
            shown.replace(QLatin1Char('\t'), QLatin1String("\\t"));
            portions << QStringLiteral("\"%1\"@%2").arg(shown).arg(portion.height);
        }
        const QString bullet =
            paragraph.bulleted()
                ? QStringLiteral(" bullet U+%1 in %2")
                      .arg(paragraph.bulletChar.isEmpty() ? 0 : paragraph.bulletChar[0].unicode(), 4, 16,
                           QLatin1Char('0'))
                      .arg(paragraph.bulletFont)
                : QString();
        lines << QStringLiteral("level %1%2: %3")
                     .arg(paragraph.numberingLevel)
                     .arg(bullet, portions.join(QLatin1Char(' ')));
    }
    return lines.join(QLatin1Char('\n'));
}

QStringList texts(const QList<OfficeParagraph>& paragraphs)
{
    QStringList result;
    for (const OfficeParagraph& paragraph : paragraphs) {
        result << paragraph.text;
    }
    return result;
}

// Turns a CRLF-separated statement into the lines placedParagraphs is compared with, ending in
// "end". "* Goal\r\n  - detail\r\n" gives "bullet 24 Goal", "plain 22 \t  - detail", "plain 24 "
// for the empty piece after the last break, then "end".
QStringList placedStatement(const QString& statement)
{
    QStringList described;
    for (QString line : statement.split(QStringLiteral("\r\n"))) {
        // Only spaces count as padding before a sub-point's dash.
        const qsizetype first = line.indexOf(QRegularExpression(QStringLiteral("[^ ]")));
        if (first >= 0 && line.at(first) == QLatin1Char('-')) {
            // The whole line is kept after the tab, leading spaces and dash included.
            described << QStringLiteral("plain 22 \t") + line;
        } else if (line.trimmed().isEmpty()) {
            // Blank and whitespace-only lines stay plain at size 24.
            described << QStringLiteral("plain 24 ") + line;
        } else {
            // A point typed as a Markdown list item is drawn without its star.
            described << QStringLiteral("bullet 24 ") +
                             (line.startsWith(QStringLiteral("* ")) ? line.mid(2) : line);
        }
    }
    return described << QStringLiteral("end");
}

// Describes every paragraph but the last as "<kind> <size> <text>"; the last becomes "end" when
// empty, otherwise "last: " and its text. An empty list gives just "last: none".
QStringList placedParagraphs(const QList<OfficeParagraph>& paragraphs)
{
    QStringList described;
    for (qsizetype i = 0; i + 1 < paragraphs.size(); ++i) {
        const OfficeParagraph& paragraph = paragraphs[i];
        // An empty paragraph reports 24. Otherwise the size is the height shared by all portions
        // with text, -1 when they differ, and 0 when none has text; portions "a"@24 and "b"@22
        // give -1.
        float size = paragraph.text.isEmpty() ? 24 : 0;
        for (const OfficePortion& portion : paragraph.portions) {
            if (!portion.text.isEmpty()) {
                size = (size == 0 || size == portion.height) ? portion.height : -1;
            }
        }
        // A paragraph read from a saved .odp names no bullet character; only a known other one is odd.
        const bool round = paragraph.bulletChar.isEmpty() || paragraph.bulletChar == QStringLiteral("\u2022");
        const QString bullet = !paragraph.bulleted() ? QStringLiteral("plain")
                               : round               ? QStringLiteral("bullet")
                                                     : QStringLiteral("odd bullet");
        described << QStringLiteral("%1 %2 %3").arg(bullet).arg(size).arg(paragraph.text);
    }
    const QString last = paragraphs.isEmpty() ? QStringLiteral("none") : paragraphs.last().text;
    return described << (last.isEmpty() ? QStringLiteral("end") : QStringLiteral("last: ") + last);
}

} // namespace deckwright::test
