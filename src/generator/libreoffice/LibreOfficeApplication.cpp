#include "generator/libreoffice/LibreOfficeApplication.h"

#include "generator/libreoffice/LibreOfficePresentation.h"
#include "generator/libreoffice/OfficeDocument.h"
#include "generator/libreoffice/UnoBoundary.h"

#include <QFileInfo>
#include <QUrl>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XFrames.hpp>
#include <com/sun/star/frame/XFramesSupplier.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <utility>
#include <vector>

namespace deckwright::libreoffice {

namespace uno = css::uno;

LibreOfficeApplication::LibreOfficeApplication(uno::Reference<uno::XComponentContext> context,
                                               std::shared_ptr<OpenedWindow> openedWindow)
    : m_context(std::move(context)), m_openedWindow(std::move(openedWindow))
{
    officeCall([&] { m_desktop = css::frame::Desktop::create(m_context); });
}

QString LibreOfficeApplication::name() const
{
    return officeCall([&] {
        const auto provider = css::configuration::theDefaultProvider::get(m_context);
        css::beans::NamedValue path(rtl::OUString("nodepath"),
                                    uno::Any(rtl::OUString("/org.openoffice.Setup/Product")));
        uno::Sequence<uno::Any> arguments(1);
        arguments.getArray()[0] <<= path;
        const uno::Reference<css::container::XNameAccess> product(
            provider->createInstanceWithArguments("com.sun.star.configuration.ConfigurationAccess",
                                                  arguments),
            uno::UNO_QUERY_THROW);
        rtl::OUString name;
        product->getByName("ooName") >>= name;
        return toQString(name);
    });
}

void LibreOfficeApplication::setVisible(bool visible)
{
    officeCall([&] {
        const uno::Reference<css::container::XIndexAccess> frames(m_desktop->getFrames(),
                                                                  uno::UNO_QUERY_THROW);
        for (sal_Int32 i = 0, count = frames->getCount(); i < count; ++i) {
            const uno::Reference<css::frame::XFrame> frame(frames->getByIndex(i), uno::UNO_QUERY);
            const uno::Reference<css::awt::XWindow> window =
                frame.is() ? frame->getContainerWindow() : nullptr;
            if (window.is()) {
                window->setVisible(visible);
            }
        }
    });
    m_visible = visible;
}

std::shared_ptr<om::Presentation> LibreOfficeApplication::open(const QString& fileName)
{
    return load(fileName, false);
}

std::shared_ptr<om::Presentation> LibreOfficeApplication::openUntitled(const QString& fileName)
{
    return load(fileName, true);
}

std::shared_ptr<om::Presentation> LibreOfficeApplication::load(const QString& fileName, bool asTemplate)
{
    const QFileInfo file(fileName);
    // The office answers a missing file with a puzzling "unsupported URL"; say what is wrong.
    if (!file.isFile()) {
        throw om::AutomationError(QStringLiteral("The file %1 does not exist.").arg(fileName));
    }
    const QString url = QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded);
    return officeCall([&] {
        // Without a handler of our own, a visible office asks its questions in dialogs of its own:
        // given a file that is no presentation, it asks the user to pick a file format and keeps
        // this call, and with it our window, waiting until someone answers. An empty handler makes
        // every such question fail the call instead, which the caller reports.
        std::vector<css::beans::PropertyValue> arguments{css::beans::PropertyValue(
            "InteractionHandler", 0, uno::Any(uno::Reference<css::task::XInteractionHandler>()),
            css::beans::PropertyState_DIRECT_VALUE)};
        // A template is a file from someone else: none of its macros run, and nothing it links
        // to is brought up to date from outside.
        arguments.emplace_back("MacroExecutionMode", 0, uno::Any(css::document::MacroExecMode::NEVER_EXECUTE),
                               css::beans::PropertyState_DIRECT_VALUE);
        arguments.emplace_back("UpdateDocMode", 0, uno::Any(css::document::UpdateDocMode::NO_UPDATE),
                               css::beans::PropertyState_DIRECT_VALUE);
        if (asTemplate) {
            arguments.emplace_back("AsTemplate", 0, uno::Any(true), css::beans::PropertyState_DIRECT_VALUE);
        }
        if (!m_visible) {
            arguments.emplace_back("Hidden", 0, uno::Any(true), css::beans::PropertyState_DIRECT_VALUE);
        }
        const uno::Reference<css::lang::XComponent> component = m_desktop->loadComponentFromURL(
            toOUString(url), "_blank", 0,
            uno::Sequence<css::beans::PropertyValue>(arguments.data(), sal_Int32(arguments.size())));
        const uno::Reference<css::frame::XModel> model(component, uno::UNO_QUERY);
        const uno::Reference<css::drawing::XDrawPagesSupplier> pages(component, uno::UNO_QUERY);
        if (!model.is() || !pages.is()) {
            throw om::AutomationError(
                QStringLiteral("LibreOffice could not open %1 as a presentation.").arg(fileName));
        }
        const uno::Reference<css::frame::XController> controller = model->getCurrentController();
        m_openedWindow->frame = controller.is() ? controller->getFrame() : nullptr;
        return std::make_shared<LibreOfficePresentation>(std::make_shared<OfficeDocument>(model));
    });
}

void LibreOfficeApplication::unselectActiveWindowSelection()
{
    officeCall([&] {
        // The office's current window is the one that last had the focus, which is anybody's:
        // while a run fills its new presentation, the user may click our window, another
        // presentation or a text document, and closing our Yes/No box hands the focus back to our
        // window just as the office opens the new one. The selection to clear is the one the run
        // left in the presentation it opened, so that window is asked first.
        uno::Reference<css::frame::XFrame> frame = m_openedWindow->frame;
        try {
            if (!frame.is() || !frame->getController().is() || frame->getCreator() != m_desktop) {
                frame.clear();
            }
        } catch (const css::lang::DisposedException&) {
            frame.clear(); // the user closed that presentation
        }
        if (!frame.is()) {
            frame = m_desktop->getCurrentFrame();
        }
        const uno::Reference<css::view::XSelectionSupplier> selection(
            frame.is() ? frame->getController() : nullptr, uno::UNO_QUERY);
        if (!selection.is()) {
            throw om::AutomationError(QStringLiteral("LibreOffice has no active window."));
        }
        selection->select(uno::Any());
    });
}

void LibreOfficeApplication::quit()
{
    officeCall([&] {
        const uno::Reference<css::frame::XFramesSupplier> frames(m_desktop, uno::UNO_QUERY_THROW);
        if (frames->getFrames()->getCount() > 0) {
            return;
        }
        try {
            m_desktop->terminate();
        } catch (const css::lang::DisposedException&) {
            // The office went down before it answered, taking the connection with it.
        }
    });
}

} // namespace deckwright::libreoffice
