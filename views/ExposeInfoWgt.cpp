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
      m_btnNoRemind(makeButton(QStringLiteral("btnNoRemind"), tr("Don't remind me again"), inner()))
{
    auto* title = makeTitleLabel(inner());
    auto* btnClose = makeCloseButton(inner());
    auto* btnOk = makeButton(QStringLiteral("btnOk"), tr("Got it"), inner());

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
    // A silenced kind leaves the notice on screen as it is, so "Don't remind me again" still silences what it
    // shows.
    if (covered ? !m_coveredAllowed : !m_darkAllowed) {
        return;
    }
    bool& shown = covered ? m_coveredShown : m_darkShown;
    if (shown && !(isVisible() && m_covered == covered)) {
        return;
    }
    shown = true;
    m_covered = covered;
    m_message->setText(
        covered ? tr("Please check whether the camera lens is covered or the camera is turned off.")
                : tr("The camera picture is too dark. Please check that there is enough light."));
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

// With the dark-picture notice showing, m_covered is false, so only m_darkAllowed is cleared and
// covered-lens notices still appear.
void ExposeInfoWgt::onBtnNoRemind()
{
    (m_covered ? m_coveredAllowed : m_darkAllowed) = false;
    popDown();
}

} // namespace views
