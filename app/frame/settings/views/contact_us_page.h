#pragma once

#include <QWidget>

class QPushButton;
class QToolButton;

namespace kaliro::frame {

struct SettingsPlace;
struct SettingsServices;

// The maker's contact address with a copy button, and buttons to its X profile,
// Telegram group and YouTube channel.
class ContactUsPage final : public QWidget {
    Q_OBJECT
public:
    ContactUsPage(const SettingsServices& services, const SettingsPlace& place, QWidget* parent = nullptr);

    QToolButton* copyButton() const { return m_copy; }
    QPushButton* xButton() const { return m_x; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintXLogo();

    QToolButton* m_copy;
    QPushButton* m_x;
};

}  // namespace kaliro::frame
