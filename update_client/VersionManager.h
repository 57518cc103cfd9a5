#pragma once

#include "MessagePort.h"

#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>
#include <string>

class QSocketNotifier;

namespace update_client {

class ConfirmUpdateWgt;
class PackageDownloadingWgt;
class StartUpdateExeThread;

// Requests the client sends to the updater, and the updater's replies.
enum UpdaterMessage : std::uint32_t {
    kMsgVersionQuery = platform::kWmUser + 11,
    kMsgDownload = platform::kWmUser + 12,
    kMsgInstall = platform::kWmUser + 13,
    kMsgQuit = platform::kWmUser + 15,
};
inline constexpr std::int64_t kInstallParam = 10;

// The update client: starts the updater, drives it through its message port and receives its
// replies on a port of its own, served by the event loop. Asks the user to install what the
// updater downloaded.
class VersionManager : public QWidget {
    Q_OBJECT
public:
    // `updaterProgram` and `installFolder` default to the updater beside this program and this
    // program's folder.
    explicit VersionManager(QWidget* parent = nullptr, const QString& updaterProgram = {},
                            const QString& installFolder = {});
    ~VersionManager() override;

    // Where replies go; 0 when the port could not be opened.
    platform::PortHandle replyPort() const;
    // The updater's port, 0 while none is known.
    platform::PortHandle updaterWindow() const { return m_updaterWindow.load(); }
    bool finished() const { return m_finished; }
    bool manual() const { return m_manual; }
    ConfirmUpdateWgt* confirmWindow() const { return m_confirm; }
    PackageDownloadingWgt* downloadingWindow() const { return m_downloading; }

    // Asks the updater for the package of the new version; old packages go first.
    void downloadNewVersion();
    // Tells the updater to quit and forgets it, without waiting: one still starting is quit by
    // its start-up as soon as it answers. At application quit too.
    void quitUpdater();

    // The updater's private work folder, where its packages and unpack folders are.
    static QString packageFolder();
    // Removes the updater's earlier downloads ("viduviruviviz*") from `folder`.
    static void deleteOldPackages(const QString& folder = packageFolder());

signals:
    void sigNewVersionDetected(bool newer);
    void sigNewVersionDownloded();
    void sigExit();

public slots:
    void CheckExistNewVersion();
    void onUpdateBtnClicked();
    void UpdateExeLauchedSucceed(bool ok);
    void onConfirmUpdate();
    void onCancelUpdate();
    bool shoudUpdate(std::string& newVersion);
    void onSigCancelDownload();

private:
    void onPortMessage(const platform::PortMessage& message);
    void onVersionReply(const std::string& version);
    void onPackageDownloaded();
    void ensureStarter();
    // Hands a running start-up over to itself (it quits the updater it started) and forgets it.
    void letStarterGo();
    void postVersionQuery();
    void showConfirm(int mode);

    const QString m_updaterProgram;
    const QString m_installFolder;
    std::unique_ptr<platform::MessagePortServer> m_port;
    QSocketNotifier* m_listenNotifier = nullptr;
    QSocketNotifier* m_wakeNotifier = nullptr;
    std::atomic<platform::PortHandle> m_updaterWindow{0};
    StartUpdateExeThread* m_starter = nullptr;
    bool m_finished = false;
    bool m_manual = false;
    ConfirmUpdateWgt* m_confirm = nullptr;
    PackageDownloadingWgt* m_downloading = nullptr;
};

} // namespace update_client
