#pragma once

#include <QDialog>

class QLabel;

namespace views {

// A modal message with one "OK" button. Owners create it, set the text, exec() it and delete it.
class InfomationWgt : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 354;
    static constexpr int kHeight = 195; // the least; a long message makes it taller

    explicit InfomationWgt(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;

private:
    QLabel* m_message;
};

} // namespace views
