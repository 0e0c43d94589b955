#include "shell/ui/Splash.h"

#include "shell/MainUtilities.h"
#include "shell/MessageSeam.h"
#include "shell/PrivatePaths.h"
#include "shell/SettingsStore.h"
#include "shell/Twips.h"
#include "shell/ui/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QPixmap>
#include <cmath>

namespace deckwright {
namespace {

const QString kShowAgainKey = QStringLiteral("ShowAgain");

// Lengths below are in twips, 1/1440 inch; fifteen make one device-independent pixel.
constexpr int kBandBelowPicture = 300;
constexpr int kCheckLeft = 120;
constexpr int kCheckWidth = 4215;
constexpr int kCheckHeight = 375;
constexpr int kCheckGapToBottom = 20;
constexpr int kLineReach = 10000;
constexpr int kLineInset = 10;

void setBackground(QWidget& widget, const QColor& colour)
{
    QPalette palette = widget.palette();
    palette.setColor(widget.backgroundRole(), colour);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

} // namespace

Splash::Splash(SettingsStore& store, const QString& programFolder, HoldClock* clock, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_store(store), m_programFolder(programFolder),
      m_clock(clock ? *clock : m_steadyClock), m_image(new QLabel(this)), m_check(nullptr)
{
    setObjectName(QStringLiteral("Splash"));
    // Closing the splash must never count as closing the program's last window.
    setAttribute(Qt::WA_QuitOnClose, false);
    setBackground(*this, Qt::white);

    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The frame lines lie below the check box, above the picture.
    const QColor lineColour = QApplication::palette().color(QPalette::WindowText);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        m_lines[i] = new QWidget(this);
        m_lines[i]->setObjectName(QStringLiteral("Line%1").arg(i + 1));
        setBackground(*m_lines[i], lineColour);
    }

    m_check = new QCheckBox(QStringLiteral("Hide this at next startup"), this);
    m_check->setObjectName(QStringLiteral("Check1"));
    m_check->setFont(QFont(QStringLiteral("Arial"), 9, QFont::Bold));
    setBackground(*m_check, Qt::white);
    m_check->setGeometry(twipsToPixels(kCheckLeft), 0, twipsToPixels(kCheckWidth),
                         twipsToPixels(kCheckHeight));
    connect(m_check, &QCheckBox::clicked, this, [this] { Check1_Click(); });
}

bool Splash::userWantsSplash() const
{
    QString stored;
    try {
        stored = m_store.GetSetting(kApplicationName, kProductTitle, kShowAgainKey, QStringLiteral("0"));
    } catch (const StoreError&) {
        // An unreadable store reads like an empty one: the splash shows.
        return true;
    }
    // Only "0" is ever written for showing; anything that is not a number reads as 0 too.
    bool isNumber = false;
    const double value = stored.trimmed().toDouble(&isNumber);
    return !isNumber || std::isnan(value) || value == 0;
}

QString Splash::firstSplashPicture() const
{
    QDirIterator listing(m_programFolder + QStringLiteral("/Splash"), QDir::Files | QDir::NoDotAndDotDot);
    return listing.hasNext() ? listing.next() : QString();
}

void Splash::SplashShow()
{
    if (!userWantsSplash()) {
        return;
    }
    const QString picturePath = firstSplashPicture();
    // A picture that others could have put there, in the splash folder or by changing the
    // program folder, shows nothing rather than their picture under the product's title.
    if (picturePath.isEmpty() || !Main::PathExists(picturePath) ||
        !trustedSideFile(picturePath, m_programFolder)) {
        return;
    }
    // A file that is no picture would give an empty white splash; show nothing instead.
    QPixmap picture;
    if (!picture.load(picturePath) || picture.isNull()) {
        return;
    }

    setWindowTitle(kProductTitle);
    layOut(picture);
    show();
    Main::CenterOnScreen(*this);
    SplashHold(Main::IsDevelopmentRun() ? kDevelopmentHold : kHold);
    hide();
}

void Splash::layOut(const QPixmap& picture)
{
    // The picture keeps its own size; the band below it carries the check box.
    m_image->setPixmap(picture);
    const int width = pixelsToTwips(picture.width());
    const int height = pixelsToTwips(picture.height()) + kBandBelowPicture;
    m_image->setGeometry(0, 0, twipsToPixels(width), twipsToPixels(height));
    setFixedSize(twipsToPixels(width), twipsToPixels(height));

    m_check->move(twipsToPixels(kCheckLeft), twipsToPixels(height - kCheckHeight - kCheckGapToBottom));

    // Each line reaches far past the window, which cuts it at its edge.
    const std::array<QRect, 4> ends{
        QRect(QPoint(0, 0), QPoint(0, kLineReach)),
        QRect(QPoint(0, 0), QPoint(kLineReach, 0)),
        QRect(QPoint(width - kLineInset, 0), QPoint(width - kLineInset, kLineReach)),
        QRect(QPoint(0, height - kLineInset), QPoint(kLineReach, height - kLineInset)),
    };
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const QPoint from(twipsToPixels(ends[i].left()), twipsToPixels(ends[i].top()));
        const QPoint to(twipsToPixels(ends[i].right()), twipsToPixels(ends[i].bottom()));
        m_lines[i]->setGeometry(QRect(from, to));
    }
}

void Splash::SplashHold(double seconds)
{
    if (!(seconds > 0)) {
        return;
    }
    using Duration = HoldClock::Clock::duration;
    const Duration length = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
    const auto start = m_clock.now();
    for (Duration elapsed = m_clock.now() - start; elapsed < length; elapsed = m_clock.now() - start) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        m_clock.nap(std::min<Duration>(kPollInterval, length - elapsed));
    }
}

void Splash::Check1_Click()
{
    const QString value = m_check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    try {
        m_store.SaveSetting(kApplicationName, kProductTitle, kShowAgainKey, value);
    } catch (const StoreError& error) {
        // The box shows a choice that was not kept; say so once rather than at every click.
        if (!m_saveFailureReported) {
            m_saveFailureReported = true;
            showMessage({QStringLiteral("Your choice could not be saved, so the splash may show again at "
                                        "the next start.\r\n\r\n%1")
                             .arg(QString::fromUtf8(error.what())),
                         kProductTitle, MessageButtons::Ok, MessageIcon::Warning});
        }
    }
}

} // namespace deckwright
