// org.freedesktop.DBus.Properties for the MPRIS object, in place of Qt's own:
// Qt converts a written value to the property's type before the setter sees
// it, so that the string "yes" or the number 2 would turn the shuffle on. A
// value of another type than the property's is refused here with
// InvalidArgs, as a D-Bus property must be; reads are as Qt's.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>

namespace velmo {

class TypedProperties : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.Properties")
  // Qt describes the standard interface itself, once.
  Q_CLASSINFO("D-Bus Introspection", "")

 public:
  // Serves the properties of the other adaptors of `host`, which owns this
  // one; replies go out on `bus`.
  TypedProperties(QObject* host, QDBusConnection bus);

 public slots:
  QDBusVariant Get(const QString& interface_name, const QString& property_name, const QDBusMessage& call);
  QVariantMap GetAll(const QString& interface_name, const QDBusMessage& call);
  void Set(const QString& interface_name, const QString& property_name, const QDBusVariant& value,
           const QDBusMessage& call);

 private:
  // The adaptor of `interface_name`, or with an empty name the first that
  // has `property_name`; nullptr when there is none.
  QObject* adaptor_of(const QString& interface_name, const QString& property_name) const;
  void refuse(const QDBusMessage& call, QDBusError::ErrorType error, const QString& text);

  QDBusConnection bus_;
};

}  // namespace velmo
