import QtQuick 2.15

// The wizard's short patient form.
RegistryForm {
    kind: "patient"
    mode: "new2"
    title: qsTr("Add a new patient")
}
