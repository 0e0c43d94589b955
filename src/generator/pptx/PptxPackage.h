#pragma once

#include "generator/ObjectModel.h"
#include "generator/pptx/TableXml.h"
#include "generator/pptx/TextBody.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <vector>

struct zip;
struct zip_error;

namespace deckwright::pptx {

// A presentation file (Office Open XML, .pptx) held in memory: its slides in presentation order
// and each slide's shapes in the order of its shape tree, which is the order the office counts
// them in. Only the text bodies of shapes whose text was changed are written anew when the
// package is saved; every other part, and every other byte of a changed slide, stays as read.
class PptxPackage
{
public:
    // Reads the package from bytes, or from a file that must stay in place until the package is
    // saved (its unchanged parts are copied from there then). Throws om::AutomationError saying
    // what is missing or broken.
    explicit PptxPackage(const QByteArray& bytes);
    explicit PptxPackage(const QString& fileName);
    ~PptxPackage();
    PptxPackage(const PptxPackage&) = delete;
    PptxPackage& operator=(const PptxPackage&) = delete;

    int slideCount() const;
    // The number of shapes on a slide (1-based slide number); throws for a slide not there.
    int shapeCount(int slide);
    // 0 when the slide has no shape of that name; the first one when several share it.
    int shapePosition(int slide, const QString& name);
    QString shapeName(int slide, int position);
    // The shape's text, read from the file on first use; nullptr for a shape without text.
    // Whoever changes it marks the shape with textChanged().
    TextBody* text(int slide, int position);
    void textChanged(int slide, int position);

    // The shape's place from its own transform; throws when it has none (its layout places it).
    om::Rectangle rectangle(int slide, int position);
    void setRectangle(int slide, int position, const om::Rectangle& rectangle);
    // A copy of the shape with an id of its own, added on top of the slide's shapes; its
    // position is returned. Its text is the original's as it reads now.
    int duplicate(int slide, int position);
    // A new table shape of empty cells on top of the slide's shapes; its position is returned.
    int addTable(int slide, int rows, int columns, const om::Rectangle& rectangle);
    // The table a shape added by addTable() holds, else nullptr.
    TableData* table(int slide, int position);
    // A new chart on top of the slide's shapes: a graphic frame pointing at a chart part of its
    // own, which points at the workbook holding its data; content types and relationships are
    // added with them. Its position is returned.
    int addChart(int slide, const om::ChartContent& content, const om::Rectangle& rectangle);
    // A line, an ellipse and an empty text box on top of the slide's shapes, in the theme's
    // colours; their positions are returned.
    int addLine(int slide, double beginX, double beginY, double endX, double endY);
    int addOval(int slide, const om::Rectangle& rectangle);
    int addTextbox(int slide, const om::Rectangle& rectangle);
    // Puts the shapes at the positions into one new group shape, where the first of them lies;
    // they keep their positions, and the group's is returned.
    int group(int slide, const std::vector<int>& positions);
    // The text of the body placeholder on a slide's notes page: the template's notes slide when
    // the slide has one, else one made now, with a notes master when the template has none.
    // Throws when the slide's notes page has no body placeholder.
    TextBody& notesText(int slide);
    void notesTextChanged(int slide);

    // A custom slide show of the slides given by number, in that order, written to the
    // presentation part when the package is saved.
    void addCustomShow(const QString& name, const std::vector<int>& slides);
    // The template's custom shows and those added, slides by number; slides the presentation
    // does not show are left out.
    std::vector<std::pair<QString, std::vector<int>>> customShows();

    // The whole package as a zip, entries in the template's order with the template's times, so
    // the same template and the same texts always give the same bytes. Throws om::AutomationError.
    QByteArray save();
    // The same, written to a file (through a temporary file beside it, renamed when complete),
    // so that large parts such as pictures never need to be held in memory.
    void saveAs(const QString& fileName);

    struct Slide;

private:
    void opened(zip_error* error);
    Slide& slide(int number);
    void load(Slide& slide);
    std::map<QString, QByteArray> notesParts(std::map<QString, QByteArray>& replaced);
    QString unusedPartName(const QString& pattern, const std::map<QString, QByteArray>& taken) const;
    QByteArray rewrittenSlide(Slide& slide);
    std::map<QString, QByteArray> rewrittenSlides();
    unsigned freeShapeId(Slide& slide);
    pugi::xml_node addedShapeNode(Slide& slide, const char* kind);
    QString tableStyleId();
    int addedShape(Slide& on, pugi::xml_node node, const QString& name);
    QString addRelationship(const QString& part, const QString& type, const QString& target);
    void addContentType(const QString& part, const QString& type, const QString& extension = {});
    std::map<QString, QByteArray> packageChanges();
    QString freePartName(const QString& folder, const QString& stem, const QString& extension);
    QString addEntries(zip* out, const std::map<QString, QByteArray>& replaced,
                       const std::map<QString, QByteArray>& added);

    struct Archive;
    std::unique_ptr<Archive> m_archive;
    std::vector<std::unique_ptr<Slide>> m_slides;
    QString m_presentationPart;
    std::optional<QString> m_tableStyleId;
    // Parts this program adds (charts and their workbooks) and the relationship and content
    // type parts it changes for them, parsed when first changed.
    std::map<QString, QByteArray> m_newParts;
    std::map<QString, std::unique_ptr<pugi::xml_document>> m_changedXml;
    // Custom shows added by addCustomShow, slides by their relationship ids.
    std::vector<std::pair<QString, std::vector<QString>>> m_addedShows;
};

} // namespace deckwright::pptx
