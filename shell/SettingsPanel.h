#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;
class QVBoxLayout;

namespace shell {

// The list box of the settings page and its panels, as a style sheet in palette tokens.
extern const char* const kListBoxStyle;

// What the two panels of the settings page share: a frameless tool window drawn as a small
// white card, which goes away when the user turns to something else.
class SettingsPanel : public QWidget {
    Q_OBJECT
protected:
    SettingsPanel(const QString& objectName, QWidget* parent);

    QVBoxLayout* body() const { return m_body; }
    QCheckBox* addCheckBox(const QString& objectName, const QString& text, bool checked);
    QPushButton* addLink(const QString& objectName, const QString& text);

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QVBoxLayout* m_body = nullptr;
};

} // namespace shell
