/*
 * Builds a frameless, fixed-size window that shows one HTML agreement, picked by mode and
 * interface language. The constructor lays out the controls, sets the title and loads the document
 * once, so a later change of language does not reach a viewer already built. Both buttons and
 * Escape end in onBtnOK, which hides the window and emits sigHide. The viewer does not delete
 * itself; whoever opened it reacts to that signal.
 */
#include "SoftwareLicenseWgt.h"

#include "AppState.h"
#include "KeyboardFocus.h"
#include "MainView.h"
#include "Palette.h"
#include "PopupWindow.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextStream>
#include <QVBoxLayout>

// Q_INIT_RESOURCE declares a global function, so it has to be used outside any namespace.
static void initAgreementResource()
{
    Q_INIT_RESOURCE(tavrinlumo_agreements);
}

namespace shell {

namespace {
constexpr QSize kViewerSize(620, 520);
} // namespace

SoftwareLicenseWgt::SoftwareLicenseWgt(int mode, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_mode(mode)
{
    // The comma expression gives the static a value to hold, so the resource is registered once,
    // at the first construction, and before readDocument opens a ":/" path further down.
    static const bool resourceReady = (initAgreementResource(), true);
    (void)resourceReady;
    setObjectName(QStringLiteral("SoftwareLicenseWgt"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kViewerSize);

    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("widgetInner"));
    frame->setAttribute(Qt::WA_StyledBackground);
    // The frame has no layout above it; rect() is already the final size because setFixedSize ran
    // first.
    frame->setGeometry(rect());
    frame->setStyleSheet(views::palette::styled(
        views::frameStyle(frame->objectName(), QString()) +
        QStringLiteral("QLabel#labelTitle{font-size:16px;font-weight:bold;color:@text;}"
                       "QTextBrowser{border:1px solid @border;border-radius:6px;"
                       "background:@paper;color:@text;font-size:13px;}")));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 16, 24, 20);
    layout->setSpacing(12);

    auto* top = new QHBoxLayout;
    m_title = new QLabel(frame);
    m_title->setObjectName(QStringLiteral("labelTitle"));
    m_title->setMinimumHeight(30);
    top->addWidget(m_title, 1);
    QPushButton* close = views::makeCloseButton(frame);
    top->addWidget(close);
    layout->addLayout(top);
    auto* dragger = new views::WindowDragger(this);
    dragger->watch(m_title);

    m_view = new QTextBrowser(frame);
    m_view->setObjectName(QStringLiteral("textBrowser"));
    m_view->setReadOnly(true);
    // Links in the documents are for reading, not for leaving the viewer.
    m_view->setOpenLinks(false);
    m_view->document()->setDocumentMargin(12);
    layout->addWidget(m_view, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* ok = views::makeButton(QStringLiteral("btnOK"), tr("OK"), frame);
    ok->setMinimumWidth(96);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &SoftwareLicenseWgt::onBtnOK);
    connect(close, &QPushButton::clicked, this, &SoftwareLicenseWgt::onBtnOK);
    close->setAccessibleName(tr("Close", "window button"));
    m_view->setAccessibleName(tr("Agreement text"));
    m_view->setFocusPolicy(Qt::StrongFocus);
    views::enableKeyboard(this);
    m_ok = ok;

    // A mode other than the two named ones gets the software licence, and documentPath falls
    // through the same way, so title and text agree.
    if (mode == OtherAgreements) {
        m_title->setText(tr("Other software licenses"));
    } else if (mode == PrivacyPolicy) {
        m_title->setText(tr("Privacy policy"));
    } else {
        m_title->setText(tr("Software license"));
    }
    setWindowTitle(m_title->text());
    setWindowIcon(views::programIcon());
    // An unreadable document gives an empty string: the viewer still opens, with its title and a
    // blank text area.
    m_view->setHtml(readDocument(documentPath(mode, appState().uiLanguageChinese)));

    // A starting position only: StartPageWgt::openAgreement moves the viewer again after
    // construction.
    move(views::mainView().popupAnchor);
}

void SoftwareLicenseWgt::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    raise();
    activateWindow();
    // Return reads it, Escape closes it, Tab reaches the text to scroll it.
    m_ok->setFocus(Qt::OtherFocusReason);
}

void SoftwareLicenseWgt::keyPressEvent(QKeyEvent* event)
{
    // Escape together with a modifier is not taken here and goes on to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        onBtnOK();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString SoftwareLicenseWgt::documentPath(int mode, bool chinese)
{
    if (mode == OtherAgreements)
        return chinese ? QStringLiteral(":/TavrinLumo/Resources/html/ElseAgreement.html")
                       : QStringLiteral(":/TavrinLumo/Resources/html/ElseAgreement_en.html");
    if (mode == PrivacyPolicy)
        return chinese ? QStringLiteral(":/TavrinLumo/Resources/html/PrivacyAgreement.html")
                       : QStringLiteral(":/TavrinLumo/Resources/html/PrivacyAgreement_en.html");
    return chinese ? QStringLiteral(":/TavrinLumo/Resources/html/SoftwareAgreement_zh_cn.html")
                   : QStringLiteral(":/TavrinLumo/Resources/html/SoftwareAgreement_en.html");
}

QString SoftwareLicenseWgt::readDocument(const QString& path)
{
    // Every document, the privacy policy included, is written in UTF-8.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QTextStream in(&file);
    // Has to precede readAll: the Qt 5 stream otherwise decodes with the locale's codec, which
    // garbles Chinese text where that is not UTF-8.
    in.setCodec("UTF-8");
    return in.readAll();
}

void SoftwareLicenseWgt::onBtnOK()
{
    // Hidden before the signal, so slots meet a viewer that is already off the screen. They run
    // inside this call, so they must not delete the viewer directly; the start page uses
    // deleteLater.
    hide();
    emit sigHide();
}

} // namespace shell
