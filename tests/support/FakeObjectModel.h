#pragma once

// An in-memory stand-in for the presentation program's object model, for tests. Every fake
// object of one fake office writes each call it receives into the office's call log, and the
// office can be told to fail a chosen call. Inspection accessors (paragraphs(), fakeSlide(), ...)
// bypass the log.
//
// A shape's text is kept in a text model of the fake's own (FakeTextBody.h), with the semantics
// that ObjectModel.h documents.

#include "generator/ObjectModel.h"
#include "support/FakeTextBody.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace deckwright::fake {

struct FakeCall
{
    QString object;    // "slide 3", "Rectangle 3", "application", ...
    QString operation; // "Slide.select", "TextRange.setText", ...
    QString argument;  // the arguments as text, "" when there are none
    bool failed = false;
};

// What every fake object of one office shares: the call log, the planned failures and the
// window's current slide.
class FakeOffice
{
public:
    // Records a call; throws AutomationError(description) when a planned failure matches it.
    void record(const QString& object, const QString& operation, const QString& argument = {});

    const QList<FakeCall>& calls() const { return m_calls; }
    // Each call as "operation(argument)", in order.
    QStringList operations() const;
    int count(const QString& operation) const;
    void clearCalls() { m_calls.clear(); }

    // The occurrence-th call of the operation (counted from 1, from now on) fails; occurrence 0
    // makes every call of it fail.
    void failOn(const QString& operation, int occurrence = 1,
                const QString& description = QStringLiteral("The fake office refused the call."));
    // The number-th call of any operation, counted from 1 from now on, fails.
    void failOnCall(int number,
                    const QString& description = QStringLiteral("The fake office refused the call."));
    void clearFailures();

    // The number of the slide selected last, 0 before any; set by Slide.select.
    int selectedSlide() const { return m_selectedSlide; }
    void setSelectedSlide(int number) { m_selectedSlide = number; }

private:
    struct PlannedFailure
    {
        QString operation; // empty: any operation
        int remaining = 0; // calls still to let through before failing; -1: fail every one
        QString description;
    };

    QList<FakeCall> m_calls;
    QList<PlannedFailure> m_failures;
    int m_selectedSlide = 0;
};

class FakeShape;
class FakeSlide;
class FakeTable;
class FakePresentation;
class FakeApplication;

class FakeTextFrame : public om::TextFrame, public std::enable_shared_from_this<FakeTextFrame>
{
public:
    FakeTextFrame(std::shared_ptr<FakeOffice> office, const std::weak_ptr<FakeShape>& shape,
                  QString shapeName, const QString& text);

    std::shared_ptr<om::TextRange> textRange() override;
    std::shared_ptr<om::Shape> parent() override;

    FakeTextBody& body() { return m_body; }
    FakeOffice& office() { return *m_office; }
    const QString& shapeName() const { return m_shapeName; }
    void setShapeName(const QString& name) { m_shapeName = name; }

private:
    std::shared_ptr<FakeOffice> m_office;
    std::weak_ptr<FakeShape> m_shape;
    QString m_shapeName;
    FakeTextBody m_body;
};

class FakeTextRange : public om::TextRange
{
public:
    // The whole text of the frame, whatever it becomes.
    explicit FakeTextRange(std::shared_ptr<FakeTextFrame> frame);
    // A fixed span of units.
    FakeTextRange(std::shared_ptr<FakeTextFrame> frame, int begin, int end);

    QString text() const override;
    void setText(const QString& text) override;
    std::shared_ptr<om::TextRange> characters(int start, int length = -1) override;
    std::shared_ptr<om::TextFrame> parent() override;
    void setBulletVisible(bool visible) override;
    void setBulletType(om::BulletType type) override;
    void setFontSize(float points) override;
    void setParagraphAlignment(om::ParagraphAlignment alignment) override;
    void setBulletStyle(om::BulletStyle style) override;
    void setFontBold(bool bold) override;
    void setFontItalic(bool italic) override;

private:
    std::pair<int, int> currentSpan() const;
    void record(const QString& operation, const QString& argument = {}) const;

    std::shared_ptr<FakeTextFrame> m_frame;
    bool m_whole = false;
    int m_begin = 0;
    int m_end = 0;
};

class FakeShape : public om::Shape, public std::enable_shared_from_this<FakeShape>
{
public:
    // Use FakeSlide::addShape.
    FakeShape(std::shared_ptr<FakeOffice> office, const std::weak_ptr<FakeSlide>& slide, QString name);

    QString name() const override;
    std::shared_ptr<om::TextFrame> textFrame() override;
    std::shared_ptr<om::Slide> parent() override;
    om::Rectangle rectangle() override;
    void setRectangle(const om::Rectangle& rectangle) override;
    bool hasTable() override;
    std::shared_ptr<om::Table> table() override;
    std::shared_ptr<om::Shape> duplicate() override;

    // Where the shape lies, without a call being recorded; a new shape lies where the
    // template's section text does.
    const om::Rectangle& fakeRectangle() const { return m_rectangle; }
    void setFakeTable(std::shared_ptr<FakeTable> table) { m_table = std::move(table); }
    const std::shared_ptr<FakeTable>& fakeTable() const { return m_table; }
    // What a shape the slide added is: "chart", "line", "oval", "textbox", "group", or empty for a
    // text shape of the template, a copy or a table.
    const QString& fakeKind() const { return m_kind; }
    // A chart's content as it was handed over; a group's shapes in the order given.
    const std::optional<om::ChartContent>& fakeChart() const { return m_chart; }
    const QList<std::shared_ptr<FakeShape>>& fakeMembers() const { return m_members; }

    // A shape without a text frame (a picture, a line) fails textFrame().
    void giveTextFrame(const QString& text);
    bool hasTextFrame() const { return m_frame != nullptr; }
    void rename(const QString& name);
    const QString& fakeName() const { return m_name; }
    // The shape's text, without a call being recorded; throws when it has no text frame.
    FakeTextBody& body();
    QList<FakeParagraph> paragraphs() { return body().paragraphs(); }

private:
    std::shared_ptr<FakeOffice> m_office;
    std::weak_ptr<FakeSlide> m_slide;
    QString m_name;
    std::shared_ptr<FakeTextFrame> m_frame;
    om::Rectangle m_rectangle{42.5, 99.2, 708.7, 304.7};
    std::shared_ptr<FakeTable> m_table;
    QString m_kind;
    std::optional<om::ChartContent> m_chart;
    QList<std::shared_ptr<FakeShape>> m_members;
    friend class FakeSlide;
};

// A cell is a shape of its own with a text frame, as in the presentation program.
class FakeCell : public om::Cell
{
public:
    explicit FakeCell(std::shared_ptr<FakeShape> shape) : m_shape(std::move(shape)) {}
    std::shared_ptr<om::Shape> shape() override { return m_shape; }
    const std::shared_ptr<FakeShape>& fakeShape() const { return m_shape; }

private:
    std::shared_ptr<FakeShape> m_shape;
};

class FakeTable : public om::Table
{
public:
    FakeTable(std::shared_ptr<FakeOffice> office, QString name,
              QList<QList<std::shared_ptr<FakeCell>>> cells);

    int rowCount() override;
    int columnCount() override;
    void setColumnWidth(int column, double points) override;
    void setRowHeight(int row, double points) override;
    void setFirstRow(bool header) override;
    std::shared_ptr<om::Cell> cell(int row, int column) override;

    // Inspection without a call being recorded: the cells' texts row by row, the first row's
    // header mark, the columns' widths.
    QList<QStringList> texts() const;
    bool firstRow() const { return m_firstRow; }
    const QList<double>& columnWidths() const { return m_widths; }
    const std::shared_ptr<FakeShape>& cellShape(int row, int column) const;

private:
    std::shared_ptr<FakeOffice> m_office;
    QString m_name;
    QList<QList<std::shared_ptr<FakeCell>>> m_cells;
    QList<double> m_widths;
    QList<double> m_heights;
    bool m_firstRow = false;
};

class FakeSlide : public om::Slide, public std::enable_shared_from_this<FakeSlide>
{
public:
    static std::shared_ptr<FakeSlide> create(std::shared_ptr<FakeOffice> office, int number);
    FakeSlide(std::shared_ptr<FakeOffice> office, int number);

    std::shared_ptr<om::Shape> shape(int position) override;
    std::shared_ptr<om::Shape> shape(const QString& name) override;
    void select() override;
    std::shared_ptr<om::Shape> addTable(int rows, int columns, const om::Rectangle& rectangle) override;
    // Charts and the timeline's shapes are kept as they were asked for (fakeKind, fakeChart); a
    // group takes its shapes off the slide into one shape, as the presentation program does.
    std::shared_ptr<om::Shape> addChart(const om::ChartContent& content,
                                        const om::Rectangle& rectangle) override;
    std::shared_ptr<om::Shape> addLine(double beginX, double beginY, double endX, double endY) override;
    std::shared_ptr<om::Shape> addOval(const om::Rectangle& rectangle) override;
    std::shared_ptr<om::Shape> addTextbox(const om::Rectangle& rectangle) override;
    std::shared_ptr<om::Shape> group(const QList<std::shared_ptr<om::Shape>>& shapes) override;
    std::shared_ptr<om::NotesPage> notesPage() override;
    void remove() override;
    void moveTo(int number) override;

    // Appends a shape with a text frame holding the given template text.
    std::shared_ptr<FakeShape> addShape(const QString& name, const QString& text = {});
    std::shared_ptr<FakeShape> addShapeWithoutText(const QString& name);
    std::shared_ptr<FakeShape> fakeShape(int position) const;
    std::shared_ptr<FakeShape> fakeShape(const QString& name) const;
    int number() const { return m_number; }
    int shapeCount() const { return int(m_shapes.size()); }
    // The tables on the slide, in the order they were added.
    QList<std::shared_ptr<FakeTable>> fakeTables() const;
    void setNumber(int number) { m_number = number; }
    // The body placeholder of the notes page, made (empty) when first asked for.
    std::shared_ptr<FakeShape> fakeNotesBody();
    bool hasNotesPage() const { return m_notesBody != nullptr; }
    // Set by the presentation that holds the slide: how Delete and MoveTo reach its slide list.
    std::function<void(FakeSlide&)> removeFromPresentation;
    std::function<void(FakeSlide&, int)> moveInPresentation;

private:
    std::shared_ptr<FakeShape> addDrawn(const QString& kind, const QString& name,
                                        const om::Rectangle& rectangle);

    std::shared_ptr<FakeOffice> m_office;
    int m_number;
    QList<std::shared_ptr<FakeShape>> m_shapes;
    std::shared_ptr<FakeShape> m_notesBody;
};

// How the decks that FakeApplication::open produces look.
struct FakeShapeTemplate
{
    QString name;
    QString text;
    bool hasTextFrame = true;
};
using FakeSlideTemplate = QList<FakeShapeTemplate>;
using FakeDeckTemplate = QList<FakeSlideTemplate>;

// Seventeen slides as the generator expects them: slide 1 with a title (position 1) and a
// subtitle (position 2); each section slide with a title and the section's named text shape,
// as the sections catalogue places them.
FakeDeckTemplate fakeMarketingPlanDeck();
// The template text of a section slide's named shape.
QString fakeSectionTemplateText(int slideNumber);

class FakePresentation : public om::Presentation
{
public:
    FakePresentation(std::shared_ptr<FakeOffice> office, QString fileName, QByteArray fileContent,
                     const FakeDeckTemplate& deck);

    std::shared_ptr<om::Slide> slide(int number) override;
    // Not logged: tests read it too.
    int slideCount() const override { return int(m_slides.size()); }
    void addNamedSlideShow(const QString& name, const std::vector<int>& slides) override;
    std::vector<om::NamedSlideShow> namedSlideShows() override;

    std::shared_ptr<FakeSlide> fakeSlide(int number) const;
    const QString& fileName() const { return m_fileName; }
    // The file's bytes when it was opened (empty when it did not exist).
    const QByteArray& fileContent() const { return m_fileContent; }

private:
    std::shared_ptr<FakeOffice> m_office;
    QString m_fileName;
    QByteArray m_fileContent;
    QList<std::shared_ptr<FakeSlide>> m_slides;
    // A show keeps its slides, not their numbers, as an office does when slides move.
    std::vector<std::pair<QString, QList<std::weak_ptr<FakeSlide>>>> m_shows;
    void renumber();
};

class FakeApplication : public om::Application
{
public:
    explicit FakeApplication(std::shared_ptr<FakeOffice> office);

    QString name() const override;
    void setVisible(bool visible) override;
    std::shared_ptr<om::Presentation> open(const QString& fileName) override;
    // As open(), logged as its own operation.
    std::shared_ptr<om::Presentation> openUntitled(const QString& fileName) override;
    // Fails while no presentation is open: there is no active window then.
    void unselectActiveWindowSelection() override;
    void quit() override;

    bool hasQuit() const { return m_quit; }
    void setName(const QString& name) { m_name = name; }
    bool isVisible() const { return m_visible; }
    // open() fails for a file that does not exist.
    void setOpenRequiresFile(bool required) { m_openRequiresFile = required; }
    void setDeck(const FakeDeckTemplate& deck) { m_deck = deck; }
    FakeDeckTemplate& deck() { return m_deck; }
    const QList<std::shared_ptr<FakePresentation>>& presentations() const { return m_presentations; }

private:
    std::shared_ptr<FakeOffice> m_office;
    QString m_name = QStringLiteral("LibreOffice");
    bool m_visible = false;
    bool m_openRequiresFile = false;
    bool m_quit = false;
    FakeDeckTemplate m_deck;

    std::shared_ptr<om::Presentation> load(const QString& operation, const QString& fileName);
    QList<std::shared_ptr<FakePresentation>> m_presentations;
};

// Created and attached applications are the same one, as with a real office.
class FakeAutomation : public om::Automation
{
public:
    explicit FakeAutomation(std::shared_ptr<FakeOffice> office);

    std::shared_ptr<om::Application> create() override;
    std::shared_ptr<om::Application> attach() override;
    bool isInstalled() const override;
    bool isRunningForUser() const override;
    QString displayName() const override;
    QString runningName() const override { return QStringLiteral("LibreOffice"); }
    bool startedByLastCreate() const override { return m_startedByLastCreate; }

    // A process of the program runs for the user that attach() does not reach (an office started
    // the ordinary way); independent of setRunning.
    void setRunningForUser(bool running) { m_runningForUser = running; }
    // Not installed: create() and attach() fail, isInstalled() is false.
    void setInstalled(bool installed) { m_installed = installed; }
    // Running: attach() succeeds. create() makes the office run.
    void setRunning(bool running) { m_running = running; }
    bool isRunning() const { return m_running; }
    void setDisplayName(const QString& name) { m_displayName = name; }
    const std::shared_ptr<FakeApplication>& application() const { return m_application; }

private:
    std::shared_ptr<FakeOffice> m_office;
    std::shared_ptr<FakeApplication> m_application;
    bool m_installed = true;
    bool m_running = false;
    bool m_runningForUser = false;
    bool m_startedByLastCreate = false;
    QString m_displayName = QStringLiteral("LibreOffice Impress");
};

} // namespace deckwright::fake
