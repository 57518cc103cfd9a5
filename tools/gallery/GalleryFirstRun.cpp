// Shots of the first run's windows: the start page (first run with the agreement unticked and
// ticked, the splash on the eleventh day), the camera question, the new-user guide's two steps and
// the three agreement viewers.

#include "AppSettings.h"
#include "Gallery.h"
#include "NewGuideWgt.h"
#include "RequestAuthorityWgt.h"
#include "SoftwareLicenseWgt.h"
#include "StartPageWgt.h"
#include "TavrinLumo.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QPushButton>
#include <QSettings>
#include <QVariant>

#include <map>

namespace tools::gallery {

namespace {

// Stored settings changed for one shot and put back afterwards, so the other shots find the
// store as they left it.
class StoredValues {
public:
    // Each old value is kept before the new one is written. The object needs a name: an unnamed
    // temporary would put everything back at the end of its own statement.
    explicit StoredValues(const std::map<QString, QVariant>& values)
    {
        QSettings store(QLatin1String(settings::SettingsStore::organisation()),
                        QLatin1String(settings::SettingsStore::application()));
        for (const auto& [key, value] : values) {
            // A key the store lacks gives an invalid QVariant, which tells the destructor to
            // remove the key rather than write it back.
            m_old[key] = store.value(key);
            store.setValue(key, value);
        }
    }
    ~StoredValues()
    {
        QSettings store(QLatin1String(settings::SettingsStore::organisation()),
                        QLatin1String(settings::SettingsStore::application()));
        for (const auto& [key, value] : m_old) {
            if (value.isValid()) {
                store.setValue(key, value);
            } else {
                store.remove(key);
            }
        }
    }

private:
    std::map<QString, QVariant> m_old;
};

std::unique_ptr<QWidget> firstRunPage(bool ticked)
{
    // In force only until the function returns, so the page must read the flag while it is built
    // and switched to its first-run view; a later read finds the old value.
    const StoredValues values({{settings::SettingsStore::name(settings::Key::EverLaunched), false}});
    auto page = std::make_unique<shell::StartPageWgt>();
    page->setExitOnClose(false);
    page->showFirstRunView();
    // Found by type and object name: this is a QCheckBox although it is named radioButton, and
    // findChild gives null if either stops matching.
    if (ticked)
        page->findChild<QCheckBox*>(QStringLiteral("radioButton"))->setChecked(true);
    return page;
}

std::unique_ptr<QWidget> splash()
{
    // Read once, so the stored first day and the page's own date agree even if midnight passes in
    // between.
    const QDate today = QDate::currentDate();
    // The first day counts as day one, so ten days back makes today the eleventh: started on the
    // 1st, shown on the 11th.
    const StoredValues values({{settings::SettingsStore::name(settings::Key::EverLaunched), true},
                               {settings::SettingsStore::name(settings::Key::FirstDay), today.addDays(-10)}});
    auto page = std::make_unique<shell::StartPageWgt>(today);
    page->setExitOnClose(false);
    page->setProgress(60);
    return page;
}

// The guide over the main window's own home page; the window lives as long as the guide.
std::unique_ptr<QWidget> newGuide(int step)
{
    const StoredValues values({{settings::SettingsStore::name(settings::Key::EverLaunched), true},
                               {settings::SettingsStore::name(settings::Key::CameraEnabled), false},
                               {settings::SettingsStore::name(settings::Key::CanAutoRunHintShow), false}});
    auto window = std::make_unique<shell::TavrinLumo>(nullptr, false);
    std::unique_ptr<shell::NewGuideWgt> guide = window->createNewGuide();
    for (int i = 0; i < step; ++i)
        guide->onBtnNext();
    // The guide now owns the window and deletes it with itself; left in its unique_ptr, the window
    // would be destroyed on return. Qt::Window keeps it a top-level window of its own, so
    // clippedTexts, which compares each widget's window(), passes over its widgets.
    window.release()->setParent(guide.get(), Qt::Window);
    return guide;
}

// The constructors add the shots in this order while the program starts; the lambdas run only when
// a shot is built, as widgets need the QApplication.
const Registration startFirstRun{"start-page", "first-run", [] { return firstRunPage(false); }};
const Registration startTicked{"start-page", "first-run-ticked", [] { return firstRunPage(true); }};
const Registration startHover{"start-page", "first-run-hover", [] {
                                  auto page = firstRunPage(true);
                                  auto* adult = page->findChild<QPushButton*>(QStringLiteral("btnAdult"));
                                  QEvent enter(QEvent::Enter);
                                  // sendEvent delivers at once and does not take ownership, so an
                                  // event on the stack will do.
                                  QApplication::sendEvent(adult, &enter);
                                  return page;
                              }};
const Registration startSplash{"start-page", "splash", splash};
const Registration camera{"camera-permission", "",
                          [] { return std::make_unique<shell::RequestAuthorityWgt>(); }};
// The text is translated when the shot is built, so it follows the language then in use.
const Registration cameraTurnOn{"camera-permission", "turn-on", [] {
                                    auto dialog = std::make_unique<shell::RequestAuthorityWgt>();
                                    // The posture guide's wording, as the main window passes it.
                                    dialog->setAcceptText(
                                        QCoreApplication::translate("shell::TavrinLumo", "Turn on"));
                                    return dialog;
                                }};
const Registration guideCards{"new-user-guide", "step-0", [] { return newGuide(0); }};
const Registration guideTitleBar{"new-user-guide", "step-1", [] { return newGuide(1); }};
const Registration licence{"agreement", "software-licence",
                           [] { return std::make_unique<shell::SoftwareLicenseWgt>(0); }};
const Registration others{"agreement", "other-agreements",
                          [] { return std::make_unique<shell::SoftwareLicenseWgt>(1); }};
const Registration privacy{"agreement", "privacy-policy",
                           [] { return std::make_unique<shell::SoftwareLicenseWgt>(2); }};

} // namespace

} // namespace tools::gallery
