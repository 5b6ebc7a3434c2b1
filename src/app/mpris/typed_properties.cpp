/*
 * Answers D-Bus property calls by looking through the meta-objects of the host's other adaptors.
 * Each call first finds the adaptor with adaptor_of(), then the property on it, and only then
 * reads or writes. What fails a check goes through refuse(), which sends the error itself and
 * keeps Qt from sending the slot's return value. The host's children are searched at every call,
 * so no table of adaptors has to be kept in step.
 */
#include "app/mpris/typed_properties.h"

#include <QMetaClassInfo>
#include <QMetaProperty>

namespace velmo {

namespace {

QString interface_of(const QObject& adaptor) {
  const QMetaObject* meta = adaptor.metaObject();
  const int index = meta->indexOfClassInfo("D-Bus Interface");
  return index < 0 ? QString() : QString::fromLatin1(meta->classInfo(index).value());
}

// The property by its bus name; an invalid one when the adaptor has none,
// or only QObject's own.
QMetaProperty bus_property(const QObject& adaptor, const QString& name) {
  const QMetaObject* meta = adaptor.metaObject();
  const int index = meta->indexOfProperty(name.toUtf8().constData());
  // Inherited properties come first in the numbering, so an index below the base class's count is
  // QObject's own, such as objectName. The -1 for an unknown name falls below it too.
  if (index < QDBusAbstractAdaptor::staticMetaObject.propertyCount()) return {};
  return meta->property(index);
}

// The name used in error texts: "org.mpris.MediaPlayer2.Player.Volume", or just "Volume" when the
// caller named no interface.
QString dotted(const QString& interface_name, const QString& property_name) {
  return interface_name.isEmpty() ? property_name : interface_name + '.' + property_name;
}

}  // namespace

TypedProperties::TypedProperties(QObject* host, QDBusConnection bus)
    : QDBusAbstractAdaptor(host), bus_(std::move(bus)) {}

QObject* TypedProperties::adaptor_of(const QString& interface_name, const QString& property_name) const {
  for (QObject* child : parent()->children()) {
    // This object is itself an adaptor among the host's children and must not answer for itself;
    // children that are not adaptors are skipped as well.
    if (child == this || qobject_cast<QDBusAbstractAdaptor*>(child) == nullptr) continue;
    // With an interface given, only its name is compared: the property may still be missing, so
    // callers check it themselves.
    if (interface_name.isEmpty() ? bus_property(*child, property_name).isValid()
                                 : interface_of(*child) == interface_name) {
      return child;
    }
  }
  return nullptr;
}

void TypedProperties::refuse(const QDBusMessage& call, QDBusError::ErrorType error, const QString& text) {
  // Without this Qt would also send the slot's ordinary reply, and the call would be answered
  // twice.
  call.setDelayedReply(true);
  bus_.send(call.createErrorReply(error, text));
}

QDBusVariant TypedProperties::Get(const QString& interface_name, const QString& property_name,
                                  const QDBusMessage& call) {
  const QObject* adaptor = adaptor_of(interface_name, property_name);
  const QMetaProperty property = adaptor ? bus_property(*adaptor, property_name) : QMetaProperty();
  if (!property.isValid() || !property.isReadable()) {
    refuse(call, QDBusError::UnknownProperty, "No such property " + dotted(interface_name, property_name));
    return {};
  }
  return QDBusVariant(property.read(adaptor));
}

QVariantMap TypedProperties::GetAll(const QString& interface_name, const QDBusMessage& call) {
  QVariantMap all;
  const QObject* adaptor = adaptor_of(interface_name, QString());
  // An empty interface name is allowed for a single property, but here there is no property to
  // find the adaptor by.
  if (adaptor == nullptr || interface_name.isEmpty()) {
    refuse(call, QDBusError::UnknownInterface, "No such interface " + interface_name);
    return all;
  }
  const QMetaObject* meta = adaptor->metaObject();
  // Starts after the inherited properties, so that objectName does not appear on the bus.
  for (int index = QDBusAbstractAdaptor::staticMetaObject.propertyCount(); index < meta->propertyCount();
       ++index) {
    const QMetaProperty property = meta->property(index);
    if (property.isReadable()) all.insert(QString::fromLatin1(property.name()), property.read(adaptor));
  }
  return all;
}

// The checks run from existence to access to type, so the caller hears of the most basic mistake
// first; the setter runs only when all three pass.
void TypedProperties::Set(const QString& interface_name, const QString& property_name,
                          const QDBusVariant& value, const QDBusMessage& call) {
  QObject* adaptor = adaptor_of(interface_name, property_name);
  const QMetaProperty property = adaptor ? bus_property(*adaptor, property_name) : QMetaProperty();
  const QString name = dotted(interface_name, property_name);
  if (!property.isValid()) {
    refuse(call, QDBusError::UnknownProperty, "No such property " + name);
  } else if (!property.isWritable()) {
    refuse(call, QDBusError::PropertyReadOnly, "Property " + name + " is read-only");
  } else if (value.variant().metaType() != property.metaType()) {
    // The types must be identical, with no conversion: an int 1 written to Volume, a double, is
    // refused with "takes double, not int".
    refuse(call, QDBusError::InvalidArgs,
           QString("Property %1 takes %2, not %3")
               .arg(name, property.metaType().name(), value.variant().metaType().name()));
  } else {
    property.write(adaptor, value.variant());
  }
}

}  // namespace velmo
