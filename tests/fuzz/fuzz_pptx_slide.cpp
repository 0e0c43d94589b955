#include "generator/ObjectModel.h"
#include "generator/pptx/PptxPackage.h"

#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <zip.h>

using namespace deckwright;

namespace {

// The program's template with its slide 2 replaced by the given bytes.
QByteArray templateWithSlide(const uint8_t* data, size_t size)
{
    static const QByteArray original = [] {
        QFile file(QStringLiteral(DECKWRIGHT_TEMPLATE));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // Written in place, the buffer is libzip's to free, so it comes from malloc.
    void* bytes = std::malloc(size_t(original.size()));
    std::memcpy(bytes, original.constData(), size_t(original.size()));
    zip_source_t* buffer = zip_source_buffer_create(bytes, zip_uint64_t(original.size()), 1, nullptr);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, 0, nullptr);
    zip_source_t* slide = zip_source_buffer(archive, data, size, 0);
    zip_file_replace(archive, zip_uint64_t(zip_name_locate(archive, "ppt/slides/slide2.xml", 0)), slide, 0);
    zip_close(archive);
    QByteArray result;
    zip_stat_t stat;
    zip_source_open(buffer);
    zip_source_stat(buffer, &stat);
    result.resize(qsizetype(stat.size));
    zip_source_read(buffer, result.data(), stat.size);
    zip_source_close(buffer);
    zip_source_free(buffer);
    return result;
}

} // namespace

// Any bytes as a template's slide: if the slide reads, every shape with text takes a point and a
// sub-point, a table of two rows and three columns is added on top, the package is written, and
// the written package must read again with the same shapes and the table's frame, and exactly
// those two paragraphs in each text shape. A slide that is refused is fine; a crash, a
// sanitizer report, a package that does not read back or lost text is a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList written{QStringLiteral("Point one"), QStringLiteral("\t- sub <&> \u2019")};
    QList<int> filled;
    QByteArray saved;
    int shapes = 0;
    try {
        pptx::PptxPackage package(templateWithSlide(data, size));
        shapes = package.shapeCount(2);
        for (int shape = 1; shape <= std::min(shapes, 64); ++shape) {
            if (pptx::TextBody* text = package.text(2, shape)) {
                text->replace(0, text->unitCount(), written.join(QStringLiteral("\r\n")));
                text->setBulletVisible(0, 1, true);
                text->setFontSize(0, 9, 24);
                package.textChanged(2, shape);
                filled.append(shape);
            }
        }
        const int table = package.addTable(2, 2, 3, om::Rectangle{40, 100, 600, 60});
        package.table(2, table)->firstRow = true;
        package.table(2, table)->cell(2, 3).replace(0, 0, written.last());
        saved = package.save();
    } catch (const om::AutomationError&) {
        return 0;
    }
    try {
        pptx::PptxPackage again(saved);
        if (again.shapeCount(2) == shapes + 1 && std::all_of(filled.begin(), filled.end(), [&](int shape) {
                return again.text(2, shape)->paragraphTexts() == written;
            })) {
            return 0;
        }
    } catch (const om::AutomationError&) {
    }
    std::abort();
}
