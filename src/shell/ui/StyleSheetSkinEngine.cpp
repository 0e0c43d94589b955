/*
 * Loads a skin file as a Qt style sheet, checks it before keeping it, and sets it on windows or on
 * the whole application. applyWindow remembers each window it dresses; when file changes are
 * followed, a watcher on the kept path reloads the file and dresses the remembered windows again.
 * A failed load or reload keeps the sheet already held.
 */
#include "shell/ui/StyleSheetSkinEngine.h"

#include <QApplication>
#include <QFile>
#include <QFileSystemWatcher>
#include <QStringDecoder>

namespace deckwright {
namespace {

// Braces must pair up outside comments and quoted strings, and there must be at least one
// rule; a sheet that fails this would be dropped by Qt in part or in whole without a word.
bool bracesPairUp(const QString& sheet)
{
    // quote holds the opening quote while inside a string and is null outside, so in QLabel {
    // color: "}" } only the two unquoted braces count.
    int depth = 0;
    bool sawRule = false;
    QChar quote;
    for (qsizetype i = 0; i < sheet.size(); ++i) {
        const QChar c = sheet.at(i);
        if (!quote.isNull()) {
            if (c == u'\\') {
                ++i;
            } else if (c == quote) {
                quote = QChar();
            }
        } else if (c == u'/' && i + 1 < sheet.size() && sheet.at(i + 1) == u'*') {
            // An unclosed comment fails; setting i to the closing slash lets the loop's increment
            // step past it.
            const qsizetype end = sheet.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0) {
                return false;
            }
            i = end + 1;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'{') {
            ++depth;
            sawRule = true;
        } else if (c == u'}' && --depth < 0) {
            return false;
        }
    }
    // An empty or all-blank sheet has no brace, so sawRule stays false.
    return quote.isNull() && depth == 0 && sawRule;
}

bool hasControlCharacters(const QString& text)
{
    for (const QChar c : text) {
        // The NUL bytes of a binary file fall in this range.
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f') {
            return true;
        }
    }
    return false;
}

} // namespace

StyleSheetSkinEngine::StyleSheetSkinEngine() = default;

StyleSheetSkinEngine::~StyleSheetSkinEngine()
{
    delete m_watcher;
}

QString StyleSheetSkinEngine::checkedStyleSheet(const QByteArray& data)
{
    // loadSkin reads one byte past the limit, so a larger file arrives here too long and is
    // refused.
    if (data.size() > kMaximumSkinBytes) {
        return {};
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString sheet = decoder.decode(data);
    if (decoder.hasError() || hasControlCharacters(sheet) || !bracesPairUp(sheet)) {
        return {};
    }
    return sheet;
}

bool StyleSheetSkinEngine::loadSkin(const QString& skinFile, const QString& variantName)
{
    if (!variantName.isEmpty()) {
        return false;
    }
    QFile file(skinFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QString sheet = checkedStyleSheet(file.read(kMaximumSkinBytes + 1));
    if (sheet.isEmpty()) {
        return false;
    }
    // Path and sheet change only after the check passes; a watcher moves from any other file to
    // this one.
    m_skinFile = skinFile;
    m_styleSheet = sheet;
    if (m_watcher && !m_watcher->files().contains(skinFile)) {
        m_watcher->removePaths(m_watcher->files());
        m_watcher->addPath(skinFile);
    }
    return true;
}

void StyleSheetSkinEngine::setFollowFileChanges(bool follow)
{
    if (!follow) {
        delete m_watcher;
        m_watcher = nullptr;
        return;
    }
    // Made once; its connection ends when it is deleted, and a skin loaded later is added by
    // loadSkin.
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher;
        QObject::connect(m_watcher, &QFileSystemWatcher::fileChanged, m_watcher,
                         [this] { reloadChangedFile(); });
        if (!m_skinFile.isEmpty()) {
            m_watcher->addPath(m_skinFile);
        }
    }
}

void StyleSheetSkinEngine::applyWindow(QWidget& window)
{
    if (m_styleSheet.isEmpty() || !(m_options & kApplyColours)) {
        return;
    }
    // A QPointer turns null when its window is destroyed, so reloads skip that window.
    if (!m_dressed.contains(&window)) {
        m_dressed.append(&window);
    }
    dress(window);
}

void StyleSheetSkinEngine::dress(QWidget& window)
{
    if (m_applyToOtherWindows) {
        qApp->setStyleSheet(m_styleSheet);
    } else {
        window.setStyleSheet(m_styleSheet);
    }
}

void StyleSheetSkinEngine::reloadChangedFile()
{
    // Editors often save by replacing the file, which ends the watch on it; watch the new one.
    if (!m_watcher->files().contains(m_skinFile)) {
        m_watcher->addPath(m_skinFile);
    }
    // A half-written or broken edit keeps the skin that is showing.
    if (!loadSkin(m_skinFile, QString())) {
        return;
    }
    for (const QPointer<QWidget>& window : std::as_const(m_dressed)) {
        if (window) {
            dress(*window);
        }
    }
}

} // namespace deckwright
