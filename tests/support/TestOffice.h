#pragma once

#include "generator/libreoffice/LibreOfficeAutomation.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <com/sun/star/lang/XComponent.hpp>
#include <functional>
#include <memory>

namespace deckwright::test {

// The socket in /tmp by which an office finds another one running on the profile at profileUrl:
// the office names it after the MD5 of the URL in UTF-16, each byte in hex without a leading
// zero (measured with LibreOffice 7.4).
QString singleInstanceSocket(const QString& profileUrl);

struct OfficeParagraph;
// The paragraphs of the shape named `shapeName` on slide `slide` of a presentation the office
// saved in its own format (.odp), as the office held them: read as a user's file is, for texts
// too long to read back one call at a time.
QList<OfficeParagraph> savedOdpParagraphs(const QString& odpPath, int slide, const QString& shapeName);

// One text portion of a paragraph: a run of characters with the same formatting.
struct OfficePortion
{
    QString text;
    float height = 0; // points
    bool bold = false;
    bool italic = false;
};

// A paragraph of a shape's text as the office holds it.
struct OfficeParagraph
{
    QString text;
    int numberingLevel = -1; // -1: not in a list, no bullet
    bool isNumber = false;
    // Of the numbering rules' first level; NUMBER_NONE (5) draws no bullet.
    int numberingType = -1;
    QString bulletChar; // of the numbering rules' first level
    QString bulletFont;
    QString numberSuffix; // of the numbering rules' first level: "." for "1.", ")" for "1)"
    int adjust = 0;       // ParaAdjust: left 0, right 1, block 2, centre 3
    QList<OfficePortion> portions;

    bool bulleted() const { return numberingLevel >= 0 && numberingType != kNoNumbering; }
    static constexpr int kNoNumbering = 5;
};

// The paragraphs' texts, in order.
QStringList texts(const QList<OfficeParagraph>& paragraphs);

// A statement's lines as the text placement should leave them in a shape, one entry a paragraph:
// "bullet 24 text" for a point (a leading "* " is not shown), "plain 22 \ttext" for a sub-point
// (a dash after nothing but spaces), "plain 24 " and its spaces for an empty line, and "end" for
// the empty paragraph that the line end after the last line leaves.
QStringList placedStatement(const QString& statement);
// The paragraphs as the office holds them, in that form: "bullet" for the round bullet, "odd
// bullet" for another, "plain" for none; the size its characters share (-1 when they differ, 24
// for an empty paragraph, which has none); the last paragraph "end" when it is empty, else
// "last: " and its text.
QStringList placedParagraphs(const QList<OfficeParagraph>& paragraphs);

// An office of the test's own: soffice.bin started directly, so that the process we hold is
// the office, with a profile in a temporary folder and a pipe name no other test uses. It ends
// with the fixture: the office is told to terminate, and killed by its process id only when it
// does not. Helpers read the office's state over a connection of their own, independent of the
// object model under test.
class TestOffice
{
public:
    explicit TestOffice(bool headless = true);
    ~TestOffice();
    TestOffice(const TestOffice&) = delete;
    TestOffice& operator=(const TestOffice&) = delete;

    // Starts the office and waits until it accepts connections. False, with error(), when it
    // does not within a minute.
    bool start();
    // Looks into an office that was started otherwise (by the program under test, say) and
    // listens on `pipeName`, instead of starting one. stop() then asks it to terminate but has
    // no process of its own to end. False, with error(), when nobody listens there.
    bool attach(const QString& pipeName);
    void stop();
    QString error() const { return m_error; }

    QString pipeName() const { return m_pipeName; }
    qint64 processId() const { return m_process.processId(); }
    // Arguments that give another office the same kind of private profile (in a folder of its
    // own below this fixture's temporary folder) and, when headless, no windows.
    QStringList privateProfileArguments(const QString& name) const;

    // Options that reach this office.
    LibreOfficeAutomation::Options automationOptions() const;
    std::unique_ptr<LibreOfficeAutomation> automation() const;

    // A new presentation of `slides` slides, each with a text shape "Rectangle 3" holding
    // two bulleted template paragraphs, saved as Office Open XML.
    void createPresentation(const QString& pptxPath, int slides = 2);

    // In the helpers below, `file` names the documents open in the office showing that file, as
    // loaded from it; kUntitled names the untitled presentations (no file behind them), in the
    // order they were opened.
    static inline const QString kUntitled;
    int windowCount(const QString& file);
    // The window's title as the office shows it ("Untitled 2", "plan.pptx").
    QString title(const QString& file, int window = 0);
    bool isModified(const QString& file, int window = 0);
    // What a save does to the flag, without writing the file.
    void setModified(const QString& file, bool modified, int window = 0);
    // The slide number the window of `file` shows.
    int currentSlide(const QString& file, int window = 0);
    // Whether anything is selected in the window of `file`; selectShape selects a shape there.
    bool hasSelection(const QString& file, int window = 0);
    void selectShape(const QString& file, int slide, const QString& shapeName, int window = 0);
    // Makes the window of `file` the office's current window, as a click into it would.
    void activateWindow(const QString& file, int window = 0);
    // Closes the document shown in that window without saving it.
    void closeWindow(const QString& file, int window = 0);
    QList<OfficeParagraph> paragraphs(const QString& file, int slide, const QString& shapeName,
                                      int window = 0);
    // Stores the document shown for `file` as a copy in Office Open XML at `pptxPath` (in the
    // office's own format when the name ends in .odp).
    void saveCopy(const QString& file, const QString& pptxPath, int window = 0);
    // Save As: the document is stored at `pptxPath` in Office Open XML and shows that file from then on.
    void saveAs(const QString& file, const QString& pptxPath, int window = 0);
    // Loads the presentation `source` hidden, lets `alter` change it, stores it at `target` as
    // Office Open XML and closes it.
    void saveAlteredCopy(const QString& source, const QString& target,
                         const std::function<void(const css::uno::Reference<css::lang::XComponent>&)>& alter);
    // Closes every document without saving.
    void closeAllDocuments();

    // Changes for saveAlteredCopy, as a person editing a template might make them.
    using Document = css::uno::Reference<css::lang::XComponent>;
    static void renameShape(const Document& document, int slide, const QString& from, const QString& to);
    static void setShapeText(const Document& document, int slide, const QString& shapeName,
                             const QString& text);
    static void keepFirstSlides(const Document& document, int slides);
    static void keepFirstShapes(const Document& document, int slide, int shapes);

    // The paragraphs in a readable form, for failure messages.
    static QString describe(const QList<OfficeParagraph>& paragraphs);

private:
    struct Connection;
    Connection& connection();
    // storeAsURL when relocating (the document shows the stored file from then on), else storeToURL.
    void storeAsOfficeOpenXml(const QString& file, const QString& pptxPath, int window, bool relocate);
    // Connects to the office on m_pipeName; throws what the connection throws.
    void connectToPipe();

    QTemporaryDir m_folder;
    std::unique_ptr<Connection> m_connection;
    QString m_pipeName;
    bool m_headless;
    QProcess m_process;
    QString m_error;
};

} // namespace deckwright::test
