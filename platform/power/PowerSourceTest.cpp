/*
 * Checks both PowerSource implementations and the factory that picks between them. The sysfs tests
 * write small supply trees into a temporary folder and read them back, so the outcome does not
 * depend on the machine's own power supply. The UPower tests run a mock service on a private
 * system bus shared by the suite, change its property and wait for the source to follow. They also
 * count property reads in the mock's log to show that state() asks nothing over the bus.
 */
#include "PowerSource.h"

#include "PrivateBus.h"
#include "SysfsPowerSource.h"
#include "UPowerSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace platform::test {

namespace {

const QString kUPower = QStringLiteral("org.freedesktop.UPower");

// Handles pending Qt events before each check: bus signals reach the source through this thread's
// event loop, so a plain wait would not see the state change.
bool waitWithEvents(const std::function<bool()>& condition)
{
    return waitUntil([&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

// A fake /sys/class/power_supply: one folder per supply with its attribute files.
class SupplyTree {
public:
    // Adding a supply a second time rewrites just the files named and leaves the rest: after type
    // "Mains" and online "1", adding only online "0" gives an unplugged charger that is still a
    // "Mains" supply. An empty map makes the folder without any files.
    void add(const QString& name, const std::map<QString, QString>& attributes)
    {
        QDir(root()).mkpath(name);
        for (const auto& [key, value] : attributes) {
            QFile file(root() + QLatin1Char('/') + name + QLatin1Char('/') + key);
            // A failed assertion leaves only this helper; the calling test is marked as failed but
            // runs on.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(value.toUtf8() + '\n');
        }
    }
    QString root() const { return QString::fromStdString(m_dir.path()); }

private:
    TempDir m_dir{"lumo-power"};
};

struct SupplyCase {
    const char* what;
    std::vector<std::pair<QString, std::map<QString, QString>>> supplies;
    PowerState expected;
};

TEST(SysfsPowerSourceTest, ReadsTheStateFromLineSuppliesAndBatteries)
{
    const std::map<QString, QString> acOnline{{"type", "Mains"}, {"online", "1"}};
    const std::map<QString, QString> acOffline{{"type", "Mains"}, {"online", "0"}};
    const std::map<QString, QString> discharging{{"type", "Battery"}, {"status", "Discharging"}};
    const std::map<QString, QString> full{{"type", "Battery"}, {"status", "Full"}};
    const std::map<QString, QString> mouse{
        {"type", "Battery"}, {"scope", "Device"}, {"status", "Discharging"}};
    const std::map<QString, QString> usbCharger{{"type", "USB"}, {"online", "1"}};
    // The offline charger settles "charger unplugged": BAT0 says Full, yet a line supply that is
    // not online is enough for OnBattery. In the USB-C case the online charger wins although BAT0
    // reports Discharging.
    const SupplyCase cases[] = {
        {"charger plugged in", {{"AC", acOnline}, {"BAT0", full}}, PowerState::OnMains},
        {"charger unplugged", {{"AC", acOffline}, {"BAT0", full}}, PowerState::OnBattery},
        {"battery discharging, no charger entry", {{"BAT0", discharging}}, PowerState::OnBattery},
        {"battery full, no charger entry", {{"BAT0", full}}, PowerState::OnMains},
        {"USB-C charger", {{"ucsi-source-psy-1", usbCharger}, {"BAT0", discharging}}, PowerState::OnMains},
        {"only a mouse battery", {{"hid-mouse-battery", mouse}}, PowerState::Unknown},
        {"desktop without entries", {}, PowerState::Unknown},
        {"unreadable entries", {{"AC", {}}, {"BAT0", {}}}, PowerState::Unknown},
    };
    for (const SupplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree for each case, so no supply is left over from the case before.
        SupplyTree tree;
        for (const auto& [name, attributes] : c.supplies)
            tree.add(name, attributes);
        EXPECT_EQ(SysfsPowerSource(tree.root()).state(), c.expected);
    }
    // A missing root lists no entries and so ends like the desktop without any.
    EXPECT_EQ(SysfsPowerSource(QStringLiteral("/nonexistent/power_supply")).state(), PowerState::Unknown);
}

TEST(SysfsPowerSourceTest, RefreshReportsEachChangeOnce)
{
    SupplyTree tree;
    tree.add("AC", {{"type", "Mains"}, {"online", "1"}});
    tree.add("BAT0", {{"type", "Battery"}, {"status", "Charging"}});
    SysfsPowerSource source(tree.root());
    std::vector<PowerState> seen;
    QObject::connect(&source, &PowerSource::sigPowerStateChanged, [&](PowerState s) { seen.push_back(s); });

    // Nothing has changed since the constructor read the tree, so this call must not emit.
    source.refresh();
    tree.add("AC", {{"online", "0"}});
    tree.add("BAT0", {{"status", "Discharging"}});
    source.refresh();
    // The tree is the same as at the call before, so OnBattery must not be reported twice.
    source.refresh();
    // BAT0 still says Discharging here; the online charger alone brings the state back to OnMains.
    tree.add("AC", {{"online", "1"}});
    source.refresh();
    EXPECT_EQ(seen, (std::vector<PowerState>{PowerState::OnBattery, PowerState::OnMains}));
}

class UPowerSourceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ensureCoreApplication();
        systemBus = std::make_unique<PrivateSystemBus>();
    }
    static void TearDownTestSuite() { systemBus.reset(); }
    // A fatal failure here makes gtest skip the test body, so no test goes on without a bus.
    void SetUp() override { ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon"; }

    std::unique_ptr<ServiceProcess> startUPower(bool onBattery)
    {
        // The log file given with -l is the one onBatteryReads() counts in. With true, the last
        // argument becomes {"OnBattery": true}, the value the mock starts with.
        return bus.startMock({QStringLiteral("--template"), QStringLiteral("upower"), QStringLiteral("-l"),
                              log, QStringLiteral("-p"),
                              QStringLiteral("{\"OnBattery\": %1}").arg(onBattery ? "true" : "false")},
                             kUPower);
    }

    void setOnBattery(bool onBattery)
    {
        const QString error = bus.updateMockProperties(kUPower, QStringLiteral("/org/freedesktop/UPower"),
                                                       kUPower, {{QStringLiteral("OnBattery"), onBattery}});
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    // Property reads UPower answered, from its log.
    int onBatteryReads()
    {
        // A log that cannot be opened counts as no reads.
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return file.readAll().count("Get /org/freedesktop/UPower org.freedesktop.UPower.OnBattery");
    }

    static inline std::unique_ptr<PrivateSystemBus> systemBus;
    // Bound when the fixture object is made, which gtest does after SetUpTestSuite() and undoes
    // before TearDownTestSuite(), so the bus outlives the reference.
    PrivateBus& bus = *systemBus;
    const QString log = bus.file(QStringLiteral("upower.log"));
};

TEST_F(UPowerSourceTest, FollowsOnBatteryBySignalsAndRereadsWhenUPowerComesBack)
{
    auto upower = startUPower(false);
    ASSERT_TRUE(upower);
    UPowerSource source;
    EXPECT_EQ(source.state(), PowerState::OnMains);
    std::vector<PowerState> seen;
    QObject::connect(&source, &PowerSource::sigPowerStateChanged, [&](PowerState s) { seen.push_back(s); });

    setOnBattery(true);
    ASSERT_TRUE(waitWithEvents([&] { return source.state() == PowerState::OnBattery; }));
    setOnBattery(false);
    ASSERT_TRUE(waitWithEvents([&] { return source.state() == PowerState::OnMains; }));
    // Fifty calls and the two changes above must leave the count at the single read made at
    // construction.
    for (int i = 0; i < 50; ++i)
        source.state();
    EXPECT_EQ(onBatteryReads(), 1) << "read once at start, then kept by the signal";

    upower.reset();
    // Waiting for Unknown before the restart makes the loss of the service a step of its own in
    // the list of seen states.
    ASSERT_TRUE(waitWithEvents([&] { return source.state() == PowerState::Unknown; }));
    // The new mock starts on battery and sends no update afterwards, so the source has to read the
    // property again to get from Unknown to OnBattery.
    upower = startUPower(true);
    ASSERT_TRUE(upower);
    ASSERT_TRUE(waitWithEvents([&] { return source.state() == PowerState::OnBattery; }));
    EXPECT_EQ(seen, (std::vector<PowerState>{PowerState::OnBattery, PowerState::OnMains, PowerState::Unknown,
                                             PowerState::OnBattery}));
}

TEST_F(UPowerSourceTest, TheFactoryTakesUPowerWhereItRunsElseTheSupplyTree)
{
    // The tree says battery while the mock started below says mains, so the state shows which
    // source answered, in addition to the type.
    SupplyTree tree;
    tree.add("AC", {{"type", "Mains"}, {"online", "0"}});
    tree.add("BAT0", {{"type", "Battery"}, {"status", "Discharging"}});

    // Has to come before the mock starts, since the factory chooses by what is on the bus when it
    // is called.
    auto fallback = createPowerSource(tree.root());
    EXPECT_TRUE(dynamic_cast<SysfsPowerSource*>(fallback.get()));
    EXPECT_EQ(fallback->state(), PowerState::OnBattery);

    auto upower = startUPower(false);
    ASSERT_TRUE(upower);
    auto source = createPowerSource(tree.root());
    EXPECT_TRUE(dynamic_cast<UPowerSource*>(source.get()));
    EXPECT_EQ(source->state(), PowerState::OnMains);
}

} // namespace

} // namespace platform::test
