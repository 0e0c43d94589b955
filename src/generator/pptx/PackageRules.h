#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace deckwright::pptx {

// The rules of a presentation package that a strict presentation program enforces beyond the
// schemas, and refuses or "repairs" a file for: every part has a content type, every
// relationship points at a part that is there (or outside the package), every part is reached
// from the package's relationships, every relationship id a part names (r:id, r:embed...) is one
// of its own relationships and of the kind its element needs, shape ids are unique within a part,
// and no zip entry appears twice.
//
// One line per broken rule, naming the part ("ppt/slides/slide3.xml: ..."); empty when the
// package keeps them all. A file that is not a readable zip gives one line saying so.
QStringList packageRuleFaults(const QString& fileName);
QStringList packageRuleFaults(const QByteArray& bytes);

} // namespace deckwright::pptx
