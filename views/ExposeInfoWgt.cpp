#include "ExposeInfoWgt.h"

#include "Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace views {

// Wide enough for each notice on one line of Chinese.
const QSize ExposeInfoWgt::kSize(380, 195);

ExposeInfoWgt::ExposeInfoWgt(QWidget* parent, monitor::Clock& clock)
    : PopupWindow(kSize, imagePath(QStringLiteral("remindFrame")), kHideMs, Qt::Tool, clock, parent),
      m_message(new QLabel(inner())),
      m_btnNoRemind(makeButton(QStringLiteral("btnNoRemind"), QStringLiteral("不再提醒"), inner()))
{
    auto* title = makeTitleLabel(inner());
    auto* btnClose = makeCloseButton(inner());
    auto* btnOk = makeButton(QStringLiteral("btnOk"), QStringLiteral("知道了"), inner());

    m_message->setObjectName(QStringLiteral("labelMessage"));
    m_message->setWordWrap(true);
    m_message->setStyleSheet(
        palette::styled(QStringLiteral("font-size:16px;font-family:@bodyFont;color:@text;")));

    auto* header = new QHBoxLayout;
    header->addWidget(title);
    header->addStretch();
    header->addWidget(btnClose);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    buttons->addWidget(m_btnNoRemind);
    buttons->addWidget(btnOk);
    auto* layout = new QVBoxLayout(inner());
    layout->setContentsMargins(26, 20, 26, 26);
    layout->addLayout(header);
    layout->addWidget(m_message, 1);
    layout->addLayout(buttons);

    // Closing it leaves the episode running: the same trouble does not bring it back.
    connect(btnClose, &QPushButton::clicked, this, &PopupWindow::popDown);
    connect(btnOk, &QPushButton::clicked, this, &PopupWindow::popDown);
    connect(m_btnNoRemind, &QPushButton::clicked, this, &ExposeInfoWgt::onBtnNoRemind);
}

void ExposeInfoWgt::showNotice(bool covered)
{
    // A silenced kind leaves the notice on screen as it is, so "不再提醒" still silences what it shows.
    if (covered ? !m_coveredAllowed : !m_darkAllowed) {
        return;
    }
    bool& shown = covered ? m_coveredShown : m_darkShown;
    if (shown && !(isVisible() && m_covered == covered)) {
        return;
    }
    shown = true;
    m_covered = covered;
    m_message->setText(covered ? tr("Please check if the camera lens is covered or disabled.")
                               : tr("Captured picture too dark. Please check for proper light."));
    // Placed at each showing: the panels may have moved since the last one.
    move(primaryScreenBottomRight(size()));
    popUp();
}

void ExposeInfoWgt::hideNotice()
{
    m_coveredShown = false;
    m_darkShown = false;
    popDown();
}

void ExposeInfoWgt::onBtnNoRemind()
{
    (m_covered ? m_coveredAllowed : m_darkAllowed) = false;
    popDown();
}

} // namespace views
