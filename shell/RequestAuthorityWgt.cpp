#include "RequestAuthorityWgt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

RequestAuthorityWgt::RequestAuthorityWgt(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RequestAuthorityWgt"));
    // The title names the question for window lists and for tests that answer it.
    setWindowTitle(tr("Camera"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(
        QString::fromUtf8("摄像头开启时，摄像头旁边的灯会被打开。摄像头获取的图像仅在您电脑本地进行"
                          "处理，塔文不会收集和使用它们。"),
        this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    m_accept = new QPushButton(QString::fromUtf8("同意使用"), this);
    m_accept->setObjectName(QStringLiteral("btnOK"));
    m_reject = new QPushButton(QString::fromUtf8("以后再说"), this);
    m_reject->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(m_accept);
    buttons->addWidget(m_reject);
    layout->addLayout(buttons);
    connect(m_accept, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_reject, &QPushButton::clicked, this, &QDialog::reject);
}

void RequestAuthorityWgt::setAcceptText(const QString& text)
{
    m_accept->setText(text);
}

bool RequestAuthorityWgt::ask(QWidget* parent, const QString& acceptText)
{
    RequestAuthorityWgt dialog(parent);
    if (!acceptText.isEmpty())
        dialog.setAcceptText(acceptText);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace shell
