#include "plan/PlanFile.h"

#include "plan/Audiences.h"
#include "plan/PlanSections.h"
#include "plan/ShownText.h"

#include <QByteArrayList>
#include <QIODevice>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace deckwright {

PlanFileError::PlanFileError(int line, const QString& reason)
    : std::runtime_error(QStringLiteral("line %1: %2").arg(line).arg(reason).toStdString()), m_line(line),
      m_reason(reason)
{
}

QString PlanFileError::message(const QString& source) const
{
    return m_line > 0 ? QStringLiteral("%1:%2: %3").arg(source).arg(m_line).arg(m_reason)
                      : QStringLiteral("%1: %2").arg(source, m_reason);
}

QString PlanFileWarning::message(const QString& source) const
{
    return QStringLiteral("%1:%2: warning: %3").arg(source).arg(line).arg(reason);
}

namespace PlanFile {
namespace {

const QString kTitleLine = QStringLiteral("# Deckwright plan");
const QString kProductLabel = QStringLiteral("Product name:");
const QString kPlanTitleLabel = QStringLiteral("Plan title:");
const QString kHeadingMark = QStringLiteral("##");
const QString kAudienceLabel = QStringLiteral("Audience ");
const QString kNotesHeading = QStringLiteral("### Notes");
const QChar kEscape = QLatin1Char('\\');
const QString kLineBreak = QStringLiteral("\r\n");
const QChar kByteOrderMark(0xFEFF);

// A line the reader would take for something else, or whose characters the file's own line
// ends would swallow, is written in escaped form: a leading backslash, then the text with
// backslash, CR and LF spelled as \\, \r and \n. Markdown shows "\#" as "#", so an escaped
// heading-like line still reads naturally. Every other line is written exactly as it is.
// A line that begins with U+FEFF is escaped too: many editors and decoders drop that character
// where it could be a byte order mark, and dropped it would turn "\uFEFF## x" into a heading.
bool needsEscape(const QString& line)
{
    if (line.startsWith(kEscape) || line.startsWith(kByteOrderMark) || line.contains(QLatin1Char('\r')) ||
        line.contains(QLatin1Char('\n'))) {
        return true;
    }
    for (const QChar c : line) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) {
            return c == QLatin1Char('#');
        }
    }
    return false;
}

QString encodeLine(const QString& line)
{
    if (!needsEscape(line)) {
        return line;
    }
    QString escaped(kEscape);
    escaped.reserve(line.size() + 8);
    for (const QChar c : line) {
        if (c == kEscape) {
            escaped += QStringLiteral("\\\\");
        } else if (c == QLatin1Char('\r')) {
            escaped += QStringLiteral("\\r");
        } else if (c == QLatin1Char('\n')) {
            escaped += QStringLiteral("\\n");
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// The reverse of encodeLine. A backslash before any other character is kept as it stands, so a
// hand-written "\# C:\temp" keeps its path.
QString decodeLine(const QString& line)
{
    if (!line.startsWith(kEscape)) {
        return line;
    }
    QString decoded;
    decoded.reserve(line.size());
    for (qsizetype i = 1; i < line.size(); ++i) {
        const QChar c = line.at(i);
        const QChar next = i + 1 < line.size() ? line.at(i + 1) : QChar();
        if (c == kEscape && (next == kEscape || next == QLatin1Char('r') || next == QLatin1Char('n'))) {
            decoded += next == kEscape ? kEscape : next == QLatin1Char('r') ? QChar('\r') : QChar('\n');
            ++i;
        } else {
            decoded += c;
        }
    }
    return decoded;
}

// "## Caption" (Markdown's level-2 heading); the caption follows the marks and blanks.
std::optional<QString> headingCaption(const QString& line)
{
    if (!line.startsWith(kHeadingMark) || line.size() == kHeadingMark.size() ||
        (line.at(2) != QLatin1Char(' ') && line.at(2) != QLatin1Char('\t'))) {
        return std::nullopt;
    }
    return line.mid(3).trimmed();
}

// Captions are compared as people type them: runs of blanks taken as one, so a hand-written
// "Launch Strategies" finds the section whose tab reads with two spaces, and letters of either
// case, so "## pricing" is the Pricing section.
QString comparable(const QString& caption)
{
    return caption.simplified().toCaseFolded();
}

const PlanSection* sectionByCaption(const QString& caption)
{
    const QString wanted = comparable(caption);
    for (const PlanSection& section : PlanSections::all()) {
        if (comparable(section.caption) == wanted) {
            return &section;
        }
    }
    return nullptr;
}

// How many characters must be typed, dropped or replaced to turn one text into the other.
qsizetype editDistance(const QString& a, const QString& b)
{
    std::vector<qsizetype> previous(size_t(b.size() + 1));
    std::vector<qsizetype> current(previous.size());
    for (qsizetype j = 0; j <= b.size(); ++j) {
        previous[size_t(j)] = j;
    }
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype replace = previous[size_t(j - 1)] + (a.at(i - 1) == b.at(j - 1) ? 0 : 1);
            current[size_t(j)] = std::min({previous[size_t(j)] + 1, current[size_t(j - 1)] + 1, replace});
        }
        std::swap(previous, current);
    }
    return previous[size_t(b.size())];
}

// The caption a mistyped one most likely meant: a few slips away, a quarter of its length at
// most. Anything further off is more likely a different word than a typing mistake.
const PlanSection* nearestSection(const QString& caption)
{
    const QString wanted = comparable(caption);
    const PlanSection* nearest = nullptr;
    qsizetype best = std::max<qsizetype>(2, wanted.size() / 4) + 1;
    for (const PlanSection& section : PlanSections::all()) {
        const QString candidate = comparable(section.caption);
        // The lengths alone set a lower bound; skipping by it keeps a heading of a megabyte from
        // costing a megabyte times every caption.
        if (std::abs(candidate.size() - wanted.size()) >= best) {
            continue;
        }
        if (const qsizetype distance = editDistance(wanted, candidate); distance < best) {
            best = distance;
            nearest = &section;
        }
    }
    return nearest;
}

// A statement's line that a writer most likely meant as the heading of a section: marks of any
// number, with or without the space, before a section's caption in any letter case. Markdown
// allows up to three spaces before a heading. An escaped line is text by intent.
const PlanSection* meantHeading(const QString& line)
{
    qsizetype start = 0;
    while (start < line.size() && start < 3 && line.at(start) == QLatin1Char(' ')) {
        ++start;
    }
    if (start >= line.size() || line.at(start) != QLatin1Char('#')) {
        return nullptr;
    }
    while (start < line.size() && line.at(start) == QLatin1Char('#')) {
        ++start;
    }
    return sectionByCaption(line.mid(start));
}

QString knownCaptions()
{
    QStringList captions;
    for (const PlanSection& section : PlanSections::all()) {
        captions << QStringLiteral("\"%1\"").arg(section.caption);
    }
    return captions.join(QStringLiteral(", "));
}

// "### Notes" (any case, trailing blanks allowed) begins the notes of the section it stands in.
// Written by hand or by us, it is never statement text: a statement line of that form is escaped.
bool isNotesHeading(const QString& line)
{
    if (!line.startsWith(QStringLiteral("###")) || line.startsWith(QStringLiteral("####"))) {
        return false;
    }
    return comparable(line.mid(3)) == comparable(kNotesHeading.mid(3));
}

QString unknownSection(const QString& caption)
{
    const PlanSection* nearest = nearestSection(caption);
    const QString guess =
        nearest ? QStringLiteral("did you mean \"%1\"? The").arg(nearest->caption) : QStringLiteral("the");
    return QStringLiteral("\"%1\" is not a section of the plan; %2 sections are %3")
        .arg(shownText(caption), guess, knownCaptions());
}

const PlanSection* sectionByKey(const QString& key)
{
    for (const PlanSection& section : PlanSections::all()) {
        if (section.key == key) {
            return &section;
        }
    }
    return nullptr;
}

// "Audience Board: Market Summary, Pricing": the name runs to the first colon, then the captions
// of the sections the audience sees, in order, separated by commas.
Audience audienceOf(const QString& line, int number)
{
    const QString rest = line.mid(kAudienceLabel.size());
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        throw PlanFileError(number, QStringLiteral("an audience line needs a colon after the name, as in "
                                                   "\"Audience Board: Market Summary, Pricing\""));
    }
    Audience audience{rest.left(colon).trimmed(), {}};
    if (audience.name.isEmpty()) {
        throw PlanFileError(number, QStringLiteral("the audience has no name before the colon"));
    }
    const QString captions = rest.mid(colon + 1);
    if (captions.trimmed().isEmpty()) {
        throw PlanFileError(
            number, QStringLiteral("the audience \"%1\" names no section").arg(shownText(audience.name)));
    }
    for (const QString& part : captions.split(QLatin1Char(','))) {
        const QString caption = part.trimmed();
        if (caption.isEmpty()) {
            throw PlanFileError(number,
                                QStringLiteral("the audience \"%1\" has an empty section name between "
                                               "commas")
                                    .arg(shownText(audience.name)));
        }
        const PlanSection* section = sectionByCaption(caption);
        if (!section) {
            throw PlanFileError(number, unknownSection(caption));
        }
        if (std::find(audience.sections.begin(), audience.sections.end(), section->key) !=
            audience.sections.end()) {
            throw PlanFileError(number, QStringLiteral("the audience \"%1\" names the section \"%2\" twice")
                                            .arg(shownText(audience.name), section->caption));
        }
        audience.sections.push_back(section->key);
    }
    return audience;
}

// The file's lines as text, each without its line end, decoded one at a time: a file of
// millions of short lines would take gigabytes if every line were held, once as bytes and once
// as text. A line that is not valid UTF-8 is refused with its number rather than read with
// replacement characters, which would change the plan without anyone noticing. Only the file's
// very first bytes may be a byte order mark; at the start of any later line U+FEFF is text and
// is kept.
class TextLines
{
public:
    explicit TextLines(const QByteArray& contents) : m_bytes(contents)
    {
        if (m_bytes.startsWith("\xEF\xBB\xBF")) {
            m_at = 3;
        }
    }

    // The next line into *line; false at the end. The line end of the last line starts no new
    // line.
    bool next(QString* line)
    {
        if (m_at >= m_bytes.size()) {
            return false;
        }
        qsizetype end = m_bytes.indexOf('\n', m_at);
        if (end < 0) {
            end = m_bytes.size();
        }
        QByteArrayView bytes(m_bytes.constData() + m_at, end - m_at);
        if (bytes.endsWith('\r')) {
            bytes.chop(1);
        }
        m_at = end + 1;
        ++m_number;
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        *line = decoder.decode(bytes);
        if (decoder.hasError()) {
            throw PlanFileError(m_number, QStringLiteral("the text is not valid UTF-8"));
        }
        return true;
    }

    // Of the line last given, counted from 1; 0 before the first.
    int number() const { return m_number; }

private:
    const QByteArray& m_bytes;
    qsizetype m_at = 0;
    int m_number = 0;
};

// One section's text as its lines come: decoded and joined with CR LF, less the one empty line
// the writer puts after every statement to keep the sections apart.
class StatementText
{
public:
    void add(const QString& line)
    {
        if (m_lines > 0) {
            m_text += kLineBreak;
        }
        m_text += decodeLine(line);
        ++m_lines;
        m_lastEmpty = line.isEmpty();
    }

    QString take()
    {
        if (m_lastEmpty && m_lines > 1) {
            m_text.chop(kLineBreak.size());
        }
        QString text = std::move(m_text);
        m_text.clear();
        m_lines = 0;
        m_lastEmpty = false;
        return text;
    }

private:
    QString m_text;
    qsizetype m_lines = 0;
    bool m_lastEmpty = false;
};

// A labelled line of the file's head: the text after the label and one space, decoded.
std::optional<QString> labelledValue(const QString& line, const QString& label)
{
    if (!line.startsWith(label)) {
        return std::nullopt;
    }
    QString value = line.mid(label.size());
    if (value.startsWith(QLatin1Char(' '))) {
        value.remove(0, 1);
    }
    return decodeLine(value);
}

} // namespace

QByteArray write(const Plan& plan)
{
    QString text = kTitleLine + QStringLiteral("\n\n");
    if (plan.productName) {
        text += kProductLabel + QLatin1Char(' ') + encodeLine(*plan.productName) + QStringLiteral("\n\n");
    }
    if (plan.planTitle) {
        text += kPlanTitleLabel + QLatin1Char(' ') + encodeLine(*plan.planTitle) + QStringLiteral("\n\n");
    }
    for (const Audience& audience : plan.audiences) {
        QStringList captions;
        for (const QString& key : audience.sections) {
            if (const PlanSection* section = sectionByKey(key)) {
                captions << section->caption;
            }
        }
        text += kAudienceLabel + audience.name + QStringLiteral(": ") + captions.join(QStringLiteral(", ")) +
                QLatin1Char('\n');
    }
    if (!plan.audiences.empty()) {
        text += QLatin1Char('\n');
    }
    // Split at CR LF only: a lone CR or LF belongs to its line and is escaped there.
    const auto writeLines = [&text](const QString& lines) {
        for (const QString& line : lines.split(kLineBreak)) {
            if (!line.isEmpty() || lines.size() > 0) {
                text += encodeLine(line) + QLatin1Char('\n');
            }
        }
        text += QLatin1Char('\n');
    };
    for (const PlanSection& section : PlanSections::all()) {
        const auto statement = plan.statements.find(section.key);
        const auto notes = plan.notes.find(section.notesKey);
        if (statement == plan.statements.end() && notes == plan.notes.end()) {
            continue;
        }
        text += kHeadingMark + QLatin1Char(' ') + section.caption + QLatin1Char('\n');
        // Notes of a section whose statement was never stored follow its heading directly; any
        // line between them, even an empty one, is a statement.
        if (statement != plan.statements.end()) {
            writeLines(statement->second);
        }
        if (notes != plan.notes.end()) {
            text += kNotesHeading + QLatin1Char('\n');
            writeLines(notes->second);
        }
    }
    return text.toUtf8();
}

Plan read(const QByteArray& contents, QList<PlanFileWarning>* warnings)
{
    TextLines lines(contents);
    Plan plan;
    std::map<QString, int> headingLines;  // key -> line of its heading, for duplicates
    std::map<QString, int> audienceLines; // case-folded name -> line, for duplicates
    const PlanSection* current = nullptr;
    QString currentKey;
    QString currentCaption;
    StatementText currentText;
    int notesLine = 0; // of the current section's "### Notes", 0 before it
    const auto finishSection = [&] {
        if (current && notesLine > 0) {
            plan.notes[current->notesKey] = currentText.take();
        } else if (!currentKey.isEmpty()) {
            plan.statements[currentKey] = currentText.take();
        }
        currentText.take();
        notesLine = 0;
    };

    QString line;
    while (lines.next(&line)) {
        const int number = lines.number();
        if (const std::optional<QString> caption = headingCaption(line)) {
            const PlanSection* section = sectionByCaption(*caption);
            if (!section) {
                throw PlanFileError(number, unknownSection(*caption));
            }
            if (const auto earlier = headingLines.find(section->key); earlier != headingLines.end()) {
                throw PlanFileError(number, QStringLiteral("the section \"%1\" was already given on line %2")
                                                .arg(section->caption)
                                                .arg(earlier->second));
            }
            finishSection();
            headingLines[section->key] = number;
            current = section;
            currentKey = section->key;
            currentCaption = section->caption;
            continue;
        }
        if (current && isNotesHeading(line)) {
            if (notesLine > 0) {
                throw PlanFileError(number,
                                    QStringLiteral("the section \"%1\" already has notes, from line %2")
                                        .arg(current->caption)
                                        .arg(notesLine));
            }
            // Not a single line between heading and notes: the statement is not stored.
            if (number == headingLines[current->key] + 1) {
                currentKey.clear();
            }
            finishSection();
            notesLine = number;
            continue;
        }
        if (current) {
            if (const PlanSection* meant = warnings ? meantHeading(line) : nullptr) {
                warnings->append({number, QStringLiteral("\"%1\" is read as text of the section \"%2\"; "
                                                         "a heading is written \"%3 %4\"")
                                              .arg(shownText(line.trimmed()), currentCaption, kHeadingMark,
                                                   meant->caption)});
            }
            currentText.add(line);
            continue;
        }
        // The head of the file: blank lines, a title, and the two labelled lines.
        if (line.trimmed().isEmpty() ||
            (line.startsWith(QLatin1Char('#')) && !line.startsWith(kHeadingMark))) {
            continue;
        }
        if (line.startsWith(kAudienceLabel)) {
            Audience audience = audienceOf(line, number);
            const QString name = audience.name.simplified().toCaseFolded();
            if (const auto earlier = audienceLines.find(name); earlier != audienceLines.end()) {
                throw PlanFileError(number, QStringLiteral("the audience \"%1\" was already given on line %2")
                                                .arg(shownText(audience.name))
                                                .arg(earlier->second));
            }
            audienceLines[name] = number;
            plan.audiences.push_back(std::move(audience));
            continue;
        }
        std::optional<QString>* field = nullptr;
        std::optional<QString> value;
        if ((value = labelledValue(line, kProductLabel))) {
            field = &plan.productName;
        } else if ((value = labelledValue(line, kPlanTitleLabel))) {
            field = &plan.planTitle;
        } else if (const PlanSection* meant = line.startsWith(kHeadingMark)
                                                  ? sectionByCaption(line.mid(kHeadingMark.size()))
                                                  : nullptr) {
            throw PlanFileError(number,
                                QStringLiteral("a section heading needs a space after \"%1\": \"%1 %2\"")
                                    .arg(kHeadingMark, meant->caption));
        } else {
            throw PlanFileError(number, QStringLiteral("text before the first section heading must be "
                                                       "\"%1\", \"%2\" or \"%3\"")
                                            .arg(kProductLabel, kPlanTitleLabel, kAudienceLabel.trimmed()));
        }
        if (field->has_value()) {
            throw PlanFileError(number,
                                QStringLiteral("\"%1\" is given twice")
                                    .arg(field == &plan.productName ? kProductLabel : kPlanTitleLabel));
        }
        *field = value;
    }
    finishSection();
    // Such a file would wipe every section of the stored plan: far more likely the wrong file,
    // or one emptied by accident, than a wish to start over.
    if (headingLines.empty()) {
        throw PlanFileError(std::max(1, lines.number()),
                            lines.number() == 0 ? QStringLiteral("the file is empty, so it holds no plan")
                                                : QStringLiteral("the file has no section heading such as "
                                                                 "\"## Pricing\", so it holds no plan"));
    }
    return plan;
}

Plan read(QIODevice& device, QList<PlanFileWarning>* warnings)
{
    QByteArray contents;
    char buffer[65536];
    for (;;) {
        const qint64 got = device.read(buffer, sizeof buffer);
        if (got < 0) {
            throw PlanFileError(0,
                                QStringLiteral("the file could not be read: %1").arg(device.errorString()));
        }
        if (got == 0 && !device.waitForReadyRead(-1)) {
            break; // a file's end; a pipe or socket is waited for until its writer closes it
        }
        if (contents.size() + got > kMaxFileSize) {
            throw PlanFileError(0, QStringLiteral("the file is larger than %1 MB, more than any plan holds; "
                                                  "is it the right file?")
                                       .arg(kMaxFileSize / (1024 * 1024)));
        }
        contents.append(buffer, got);
    }
    return read(contents, warnings);
}

} // namespace PlanFile
} // namespace deckwright
