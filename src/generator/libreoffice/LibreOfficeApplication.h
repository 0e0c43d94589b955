#pragma once

#include "generator/ObjectModel.h"

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <memory>

namespace deckwright::libreoffice {

// The window of the presentation that open() loaded last. A run opens its presentation through
// one application object and clears the selection through another, so the application objects
// of one run share it; it goes with the last of them, so no window is held after the run.
struct OpenedWindow
{
    css::uno::Reference<css::frame::XFrame> frame;
};

// A running office reached over a connection. Dropping the last reference to it and to
// everything reached through it closes the connection; the office itself keeps running.
class LibreOfficeApplication : public om::Application
{
public:
    LibreOfficeApplication(css::uno::Reference<css::uno::XComponentContext> context,
                           std::shared_ptr<OpenedWindow> openedWindow);

    // The product name from the office's own configuration, "LibreOffice".
    QString name() const override;
    // The office shows its windows from the start. Setting it visible shows every window of
    // the office's documents that is hidden; either way, presentations that open() loads later
    // are shown (or, after setVisible(false), loaded hidden).
    void setVisible(bool visible) override;
    // Loads the file into a new window, also when the same file is open already: the new
    // window then shows the file as it is on disk.
    std::shared_ptr<om::Presentation> open(const QString& fileName) override;
    // Loads the file as a template: the office names the new presentation "Untitled N" and
    // gives it no location, and every slide and shape name of the file is kept.
    std::shared_ptr<om::Presentation> openUntitled(const QString& fileName) override;
    // Clears the selection in the window of the presentation open() loaded last, while it is
    // still open in this office; otherwise in the office's current window.
    void unselectActiveWindowSelection() override;
    // Ends the office, unless a document is open in it after all (the user may have opened one
    // in the office's own window since it started): that office is the user's now.
    void quit() override;

private:
    std::shared_ptr<om::Presentation> load(const QString& fileName, bool asTemplate);

    css::uno::Reference<css::uno::XComponentContext> m_context;
    std::shared_ptr<OpenedWindow> m_openedWindow;
    css::uno::Reference<css::frame::XDesktop2> m_desktop;
    bool m_visible = true;
};

} // namespace deckwright::libreoffice
