#pragma once

#include "generator/ObjectModel.h"

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>

namespace deckwright::libreoffice {

// A running office reached over a connection. Dropping the last reference to it and to
// everything reached through it closes the connection; the office itself keeps running.
class LibreOfficeApplication : public om::Application
{
public:
    explicit LibreOfficeApplication(css::uno::Reference<css::uno::XComponentContext> context);

    // The product name from the office's own configuration, "LibreOffice".
    QString name() const override;
    // The office shows its windows from the start. Setting it visible shows every window of
    // the office's documents that is hidden; either way, presentations that open() loads later
    // are shown (or, after setVisible(false), loaded hidden).
    void setVisible(bool visible) override;
    // Loads the file into a new window, also when the same file is open already: the new
    // window then shows the file as it is on disk.
    std::shared_ptr<om::Presentation> open(const QString& fileName) override;
    // Clears the selection in the window of the presentation open() loaded last, while it is
    // still open in this office; otherwise in the office's current window.
    void unselectActiveWindowSelection() override;

private:
    css::uno::Reference<css::uno::XComponentContext> m_context;
    css::uno::Reference<css::frame::XDesktop2> m_desktop;
    bool m_visible = true;
};

} // namespace deckwright::libreoffice
