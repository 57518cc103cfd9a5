#include "VersionManager.h"

#include "ConfirmUpdateWgt.h"
#include "PackageDownloadingWgt.h"
#include "StartUpdateExeThread.h"
#include "UpdateCore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace update_client {
namespace {

// Requests the updater answers at once; a stuck updater must not freeze the window for long.
constexpr std::chrono::milliseconds kSendTimeout{2000};
// The updater's start-up thread reads at most this long; waited for when we go.
constexpr std::chrono::seconds kStarterLimit{20};

} // namespace

VersionManager::VersionManager(QWidget* parent, const QString& updaterProgram, const QString& installFolder)
    : QWidget(parent),
      m_updaterProgram(updaterProgram.isEmpty()
                           ? QCoreApplication::applicationDirPath() + QStringLiteral("/Patchwell")
                           : updaterProgram),
      m_installFolder(installFolder.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/')
                                              : installFolder)
{
    hide();
    // Replies are handled after the updater's send has returned: a request sent back to it
    // from inside its own send would keep both sides waiting.
    m_port = std::make_unique<platform::MessagePortServer>([this](const platform::PortMessage& message) {
        QTimer::singleShot(0, this, [this, message] { onPortMessage(message); });
        return std::int64_t{0};
    });
    std::string error;
    if (!m_port->open(&error)) {
        std::fprintf(stderr, "The update client has no port for the updater's replies: %s\n", error.c_str());
        return;
    }
    m_listenNotifier = new QSocketNotifier(m_port->listenFd(), QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, [this] { m_port->handleReady(); });
    m_wakeNotifier = new QSocketNotifier(m_port->wakeFd(), QSocketNotifier::Read, this);
    connect(m_wakeNotifier, &QSocketNotifier::activated, this, [this] { m_port->handleReady(); });
}

VersionManager::~VersionManager()
{
    // The notifiers watch the port's descriptors: they go before the port closes them.
    delete m_listenNotifier;
    delete m_wakeNotifier;
    letStarterGo();
}

void VersionManager::letStarterGo()
{
    if (!m_starter)
        return;
    StartUpdateExeThread* starter = m_starter;
    m_starter = nullptr;
    starter->abandon();
    disconnect(starter, nullptr, this, nullptr);
    // It ends by itself within its limit and quits the updater it started; at program exit the
    // updater notices that its parent is gone.
    starter->setParent(nullptr);
    connect(starter, &QThread::finished, starter, &QObject::deleteLater);
    if (!starter->isRunning())
        starter->deleteLater(); // safe when finished() did the same meanwhile
}

platform::PortHandle VersionManager::replyPort() const
{
    return m_port ? m_port->handle() : 0;
}

QString VersionManager::packageFolder()
{
    // The updater keeps its downloads in a private folder under the user's cache.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/TavrinLumo/update");
}

void VersionManager::deleteOldPackages(const QString& folder)
{
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral("viduviruviviz*")},
                          QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A link goes, never what it points at.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

void VersionManager::ensureStarter()
{
    if (m_starter)
        return;
    m_starter = new StartUpdateExeThread(m_updaterWindow, m_updaterProgram, m_installFolder, this);
    m_starter->setHandleTimeout(kStarterLimit);
    connect(m_starter, &StartUpdateExeThread::UpdateExeLauchedSucceed, this,
            &VersionManager::UpdateExeLauchedSucceed, Qt::QueuedConnection);
}

void VersionManager::postVersionQuery()
{
    platform::portPost(m_updaterWindow.load(), {kMsgVersionQuery, replyPort(), 0, false, {}});
}

void VersionManager::CheckExistNewVersion()
{
    ensureStarter();
    if (m_updaterWindow.load() == 0) {
        if (!m_starter->isRunning())
            m_starter->start(QThread::InheritPriority);
    } else if (!m_starter->isRunning()) {
        postVersionQuery();
    }
}

void VersionManager::onUpdateBtnClicked()
{
    m_manual = true;
    if (!m_downloading) {
        m_downloading = new PackageDownloadingWgt(this);
        connect(m_downloading, &PackageDownloadingWgt::sigCancelDownload, this,
                &VersionManager::onSigCancelDownload);
    }
    m_downloading->showDownloading();
    // Every manual update talks to an updater of its own.
    quitUpdater();
    ensureStarter();
    m_starter->start(QThread::InheritPriority);
}

void VersionManager::UpdateExeLauchedSucceed(bool ok)
{
    if (ok)
        postVersionQuery();
}

void VersionManager::onPortMessage(const platform::PortMessage& message)
{
    if (message.message == platform::kWmCopyData && message.wParam == kMsgVersionQuery)
        onVersionReply(message.data);
    else if (message.message == kMsgDownload && message.wParam == kMsgDownload)
        onPackageDownloaded();
}

void VersionManager::onVersionReply(const std::string& version)
{
    if (version.empty())
        return;
    if (m_manual) {
        downloadNewVersion();
        return;
    }
    std::string text = version;
    emit sigNewVersionDetected(shoudUpdate(text));
}

bool VersionManager::shoudUpdate(std::string& newVersion)
{
    return update_client::shoudUpdate(newVersion);
}

void VersionManager::downloadNewVersion()
{
    m_finished = false;
    deleteOldPackages();
    platform::portSend(m_updaterWindow.load(), {kMsgDownload, replyPort(), 0, false, {}}, kSendTimeout);
}

void VersionManager::onPackageDownloaded()
{
    if (m_manual) {
        m_manual = false;
        showConfirm(0);
        if (m_downloading && m_downloading->isVisible())
            m_downloading->hide();
        return;
    }
    m_finished = true;
    showConfirm(1);
}

void VersionManager::showConfirm(int mode)
{
    if (!m_confirm) {
        m_confirm = new ConfirmUpdateWgt(this);
        connect(m_confirm, &ConfirmUpdateWgt::sigOK, this, &VersionManager::onConfirmUpdate);
        connect(m_confirm, &ConfirmUpdateWgt::sigCancel, this, &VersionManager::onCancelUpdate);
    }
    m_confirm->showMode(mode);
}

void VersionManager::onConfirmUpdate()
{
    // The updater ends by itself once the installer runs; a quit request at our exit could
    // reach it first and stop the install.
    const platform::PortHandle updater = m_updaterWindow.exchange(0);
    if (!platform::portPost(updater, {kMsgInstall, 0, kInstallParam, false, {}})) {
        std::fprintf(stderr, "The updater is gone: nothing to install\n");
        return;
    }
    emit sigExit();
}

void VersionManager::onCancelUpdate()
{
    emit sigNewVersionDownloded();
}

void VersionManager::onSigCancelDownload()
{
    quitUpdater();
}

void VersionManager::quitUpdater()
{
    // An updater still starting is not waited for: its starter quits it once it can be reached.
    if (m_starter && m_starter->isRunning())
        letStarterGo();
    const platform::PortHandle updater = m_updaterWindow.exchange(0);
    if (updater != 0)
        platform::portSend(updater, {kMsgQuit, 0, 0, false, {}}, kSendTimeout);
}

} // namespace update_client
