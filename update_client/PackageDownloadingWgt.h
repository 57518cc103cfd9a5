#pragma once

#include <QWidget>

class QLabel;
class QMovie;
class QPushButton;

namespace update_client {

// Shown while the package the user asked for downloads; its cancel button gives up the update.
class PackageDownloadingWgt : public QWidget {
    Q_OBJECT
public:
    explicit PackageDownloadingWgt(QWidget* parent = nullptr);

    // Shows the window in front with the animation running.
    void showDownloading();

    QPushButton* cancelButton() const { return m_btnCancel; }
    QMovie* animation() const { return m_movie; }

signals:
    void sigCancelDownload();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QMovie* m_movie;
    QPushButton* m_btnCancel;
};

} // namespace update_client
