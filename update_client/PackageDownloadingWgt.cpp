#include "PackageDownloadingWgt.h"

#include "PopupWindow.h"
#include "UpdateWindowFrame.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace update_client {

namespace {
constexpr int kWidth = 360;
const char* const kTextStyle = "font-size:14px;font-family:FZLanTingHeiS-R-GB;color:rgb(48, 49, 51);";
} // namespace

PackageDownloadingWgt::PackageDownloadingWgt(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_movie(new QMovie(QStringLiteral(":/TavrinLumo/Resources/Img/loading.gif"), QByteArray(), this)),
      m_btnCancel(views::makeButton(QStringLiteral("btnCancel"), tr("Cancel"), nullptr))
{
    setObjectName(QStringLiteral("PackageDownloadingWgt"));
    setWindowTitle(tr("Downloading the update"));
    QWidget* inner = makeFramedWindow(this, kWidth);

    QWidget* titleBar = makeTitleBar(this, QStringLiteral("Tavrin Lumo"));

    auto* animation = new QLabel;
    animation->setObjectName(QStringLiteral("labelLoading"));
    animation->setMovie(m_movie);
    // The window keeps one size whether or not the animation has started.
    m_movie->jumpToFrame(0);
    if (!m_movie->frameRect().isEmpty())
        animation->setFixedSize(m_movie->frameRect().size());
    auto* text = new QLabel(tr("Downloading the update…"));
    text->setObjectName(QStringLiteral("labelMessage"));
    text->setStyleSheet(QLatin1String(kTextStyle));
    auto* middle = new QHBoxLayout;
    middle->setSpacing(12);
    middle->addWidget(animation);
    middle->addWidget(text);
    middle->addStretch();

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_btnCancel);

    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(26, 20, 26, 24);
    layout->setSpacing(14);
    layout->addWidget(titleBar);
    layout->addLayout(middle);
    layout->addLayout(bottom);

    connect(m_btnCancel, &QPushButton::clicked, this, [this] {
        hide();
        emit sigCancelDownload();
    });
    adjustSize();
}

void PackageDownloadingWgt::showDownloading()
{
    m_movie->start();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
}

void PackageDownloadingWgt::hideEvent(QHideEvent* event)
{
    // Stopping here covers hiding by the caller as well as by the button, and spares the decoding
    // of frames nobody sees. The next start() begins again at the first frame.
    m_movie->stop();
    QWidget::hideEvent(event);
}

} // namespace update_client
