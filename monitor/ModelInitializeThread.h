#pragma once

#include "AnalysisContext.h"

#include <QString>
#include <QThread>

namespace monitor {

// Creates the three estimator handles once, off the user-interface thread, and reports the
// outcome with SigModelInit. The handles go into the analysis context, where the capture
// thread reads them.
class ModelInitializeThread : public QThread {
    Q_OBJECT

public:
    // `applicationDirectory` holds the program; the networks are in its "model" folder.
    explicit ModelInitializeThread(AnalysisContext& context, QString applicationDirectory,
                                   QObject* parent = nullptr);
    // The process-wide context and the directory of the running program.
    explicit ModelInitializeThread(QObject* parent = nullptr);

    // The work of run(), callable on any thread: true when all three handles were created.
    // A failure stops at that estimator; the handles created before it stay valid.
    static bool initializeModels(AnalysisContext& context, const std::string& applicationDirectory);

signals:
    void SigModelInit(bool ok);

protected:
    void run() override;

private:
    AnalysisContext& m_context;
    const QString m_applicationDirectory;
};

} // namespace monitor
