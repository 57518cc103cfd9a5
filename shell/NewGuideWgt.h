#pragma once

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QRect>

class QLabel;
class QPushButton;

namespace shell {

// The new-user guide of the first run: a picture of the home page with sample content under a
// dark veil, lighting up first the distance and posture cards, then the title bar's posture
// guide and settings buttons, each with a call-out.
class NewGuideWgt : public QDialog {
    Q_OBJECT
public:
    // Where the lit parts lie in the picture, in its logical pixels.
    struct Targets {
        QRect distanceCard;
        QRect postureCard;
        QRect guideButton;
        QRect settingsButton;
        // Free room for the guide's buttons (the tab column under its tabs); none: bottom right.
        QRect buttonArea;
    };

    NewGuideWgt(const QPixmap& homePage, const Targets& targets, QWidget* parent = nullptr);

    int step() const { return m_step; }
    const Targets& targets() const { return m_targets; }

signals:
    void sigNewGuidePageFinished();

public slots:
    void onBtnNext();
    void onBtnSkip();
    // Escape or closing the window skips the guide.
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void finish();
    void showStep();
    QWidget* createCallOut(const QString& text, const QString& icon);
    void placeBelow(QWidget* callOut, const QRect& target, bool alignRight);
    void placeBeside(QWidget* callOut, const QRect& target);
    void placeOn(QWidget* callOut, const QRect& card);
    void placeButtons();

    QPixmap m_homePage;
    Targets m_targets;
    QPixmap m_cover;
    QRect m_coverPlace;
    int m_step = 0;
    bool m_finished = false;
    QList<QWidget*> m_cardCallOuts;
    QList<QWidget*> m_titleCallOuts;
    QPushButton* m_btnNext = nullptr;
    QPushButton* m_btnSkip = nullptr;
};

} // namespace shell
