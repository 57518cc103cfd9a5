#pragma once

#include <QObject>

class QSocketNotifier;

namespace shell {

// SIGTERM and SIGINT as a Qt signal on the GUI thread: the handler only writes to a pipe,
// the event loop reads it. One object per process.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

signals:
    void sigQuitRequested(int signalNumber);

private slots:
    void onReadable();

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace shell
