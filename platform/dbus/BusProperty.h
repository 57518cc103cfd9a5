#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace platform {

// One property of one bus object, read when the object's service appears and then kept by
// its PropertiesChanged signal: nothing is asked per value() call. Invalid while the service
// is not on the bus or cannot answer.
class BusProperty : public QObject {
    Q_OBJECT
public:
    // Subscribes, then reads the value once.
    BusProperty(QDBusConnection bus, const QString& service, const QString& path, const QString& interface,
                const QString& name, QObject* parent = nullptr);

    const QVariant& value() const { return m_value; }

signals:
    void sigValueChanged(const QVariant& value);

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);
    void onServiceOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

private:
    void read();
    void setValue(QVariant value);

    QDBusConnection m_bus;
    QString m_service;
    QString m_path;
    QString m_interface;
    QString m_name;
    QVariant m_value;
};

} // namespace platform
