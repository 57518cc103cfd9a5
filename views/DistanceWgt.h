#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace views {

class DistanceBar;
class PostureBar;

// A day's detail window in the main window's place: share of good and bad time, the chart and a
// verdict sentence, with a back and a close button.
class DetailWindow : public QWidget {
    Q_OBJECT
public:
    // Drawn at the size of the main window's face, shadow margin included.
    static constexpr int kWidth = 867;
    static constexpr int kHeight = 582;

    QString goodPercentText() const;
    QString badPercentText() const;
    QString verdictText() const;

public slots:
    void onBtnBackClicked();
    void onBtnClose();

protected:
    DetailWindow(const QString& title, const QString& goodCaption, const QString& badCaption, QWidget* chart,
                 QWidget* parent);
    // percent of good time, -1 for no data
    void showPercent(int percent, const QString& verdict);
    void moveToAnchorAndShow();
    // Escape closes the window as its cross does.
    void keyPressEvent(QKeyEvent* event) override;
    virtual void emitBack() = 0;
    virtual void emitClosed() = 0;

private:
    QLabel* m_goodPercent = nullptr;
    QLabel* m_badPercent = nullptr;
    QLabel* m_verdict = nullptr;
};

class DistanceWgt : public DetailWindow {
    Q_OBJECT
public:
    explicit DistanceWgt(QWidget* parent = nullptr);

    void setDataAndShow(int goodSeconds, int badSeconds, bool noData);
    DistanceBar* bar() const { return m_bar; }

signals:
    void sigDistanceWgtClosed();
    void sigBackFromDistanceWgt();

protected:
    void emitBack() override { emit sigBackFromDistanceWgt(); }
    void emitClosed() override { emit sigDistanceWgtClosed(); }

private:
    DistanceBar* m_bar;
};

} // namespace views
